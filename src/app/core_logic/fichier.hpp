#pragma once

// Les fichiers de donnee/ au plus près du système : ouverture en lecture qui
// ne bloque jamais, lecture caractère par caractère, et remplacement d'un
// fichier sans jamais laisser de fichier tronqué (on écrit un temporaire à
// côté, on le force sur le disque, puis on le renomme par-dessus l'ancien).

#include <cstdio>

namespace fichier {

// À côté des errno : ce qui n'est ni un fichier ordinaire ni un dossier
// (tube nommé, périphérique, socket).
inline constexpr int kPasUnFichierOrdinaire = -1;

// La description d'une erreur, comme strerror.
const char* raison(int erreur);

// Ouvre un fichier ordinaire en lecture, sans bloquer sur un tube nommé. Un
// dossier est refusé (EISDIR) au lieu de se lire comme un fichier vide, tout
// autre fichier spécial aussi (kPasUnFichierOrdinaire). nullptr et `erreur`
// en cas d'échec.
std::FILE* ouvrirLecture(const char* chemin, int& erreur);

// Ce que le chargement a pu lire de son fichier. La sauvegarde ne réécrit
// qu'un fichier absent ou lu jusqu'au bout : sinon elle perdrait ce qu'elle
// n'a pas lu.
enum class Lecture { entiere, absente, partielle };

// Les caractères d'un fichier ouvert, pour la grammaire des nombres ; compte
// les lignes (la première est la ligne 1).
class Source {
 public:
  explicit Source(std::FILE* flux) : flux_(flux) {}

  int regarder() {
    if (courant_ == kNonLu) courant_ = std::getc(flux_);
    return courant_ == EOF ? -1 : courant_;
  }
  void avancer() {
    if (courant_ == '\n') ++ligne_;
    courant_ = kNonLu;
  }
  int ligne() const { return ligne_; }
  bool enErreur() const { return std::ferror(flux_) != 0; }

 private:
  static constexpr int kNonLu = -2;
  std::FILE* flux_;
  int courant_ = kNonLu;
  int ligne_ = 1;
};

enum class Droits {
  conserver,     // ceux de l'ancien fichier (ou ceux d'un fopen s'il n'existait pas)
  proprietaire,  // lecture et écriture pour le seul propriétaire (0600)
};

// Vrai quand `nom` est celui d'un temporaire qu'un Remplacement du fichier
// `fichier` (nom sans dossier) a pu laisser : ".client.txt.Ab3xYz".
bool estTemporaireDe(const char* nom, const char* fichier);

class Remplacement {
 public:
  // Un lien symbolique est suivi : c'est sa cible qui est remplacée, dans son
  // propre dossier, et le lien reste. L'ancien fichier donne aussi son
  // propriétaire et son groupe, quand le système le permet (en root).
  Remplacement(const char* chemin, Droits droits);
  ~Remplacement();
  Remplacement(const Remplacement&) = delete;
  Remplacement& operator=(const Remplacement&) = delete;

  // Le flux du temporaire, ou nullptr s'il n'a pas pu être créé (voir erreur()).
  std::FILE* flux() const { return flux_; }

  // Termine l'écriture et met le nouveau fichier en place. `ecritOk` dit si
  // toutes les écritures ont réussi. Vrai si le fichier est remplacé ; sinon
  // l'ancien reste entier, le temporaire est effacé et erreur() dit pourquoi.
  bool valider(bool ecritOk);

  int erreur() const { return erreur_; }

 private:
  void abandonner();

  char cible_[4096];
  char temporaire_[4096];
  std::FILE* flux_ = nullptr;
  int erreur_ = 0;
};

}  // namespace fichier
