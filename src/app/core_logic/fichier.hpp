#pragma once

// Les fichiers de donnee/ au plus près du système : ouverture en lecture qui
// ne bloque jamais, lecture caractère par caractère, et remplacement d'un
// fichier sans jamais laisser de fichier tronqué (on écrit un temporaire à
// côté, on le force sur le disque, puis on le renomme par-dessus l'ancien).

#include <cstddef>
#include <cstdint>
#include <cstdio>

namespace fichier {

inline constexpr std::size_t kChemin = 4096;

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

// Suit les liens symboliques jusqu'au fichier désigné, qui peut ne pas encore
// exister. Faux (ELOOP, ENAMETOOLONG…) quand il n'y a pas de fin.
bool suivreLiens(const char* chemin, char (&cible)[kChemin], int& erreur);

// Ce que le chargement a pu lire de son fichier. La sauvegarde ne réécrit
// qu'un fichier absent ou lu jusqu'au bout : sinon elle perdrait ce qu'elle
// n'a pas lu.
enum class Lecture { entiere, absente, partielle };

// Le contenu lu, résumé : la sauvegarde relit le fichier et compare, pour ne
// pas écraser ce qu'un autre programme y a écrit pendant la session. Juger
// par le contenu et non par stat : un touch ne change rien.
struct Empreinte {
  std::uint64_t hachage = 14695981039346656037ULL;  // FNV-1a 64 bits
  std::uint64_t taille = 0;

  void ajouter(unsigned char octet) {
    hachage = (hachage ^ octet) * 1099511628211ULL;
    ++taille;
  }
  bool operator==(const Empreinte&) const = default;
};

// Le verdict d'un chargement, qui accompagne sa table jusqu'à la sauvegarde.
struct Chargement {
  Lecture lecture = Lecture::absente;
  Empreinte empreinte;
};

// Vrai quand le fichier n'est plus celui que le chargement a lu : présent
// alors qu'il manquait, illisible, ou d'un autre contenu.
bool changeDepuis(const char* chemin, const Chargement& chargement);

// Vrai quand le fichier manque ou que l'utilisateur peut l'écrire. Root peut
// tout écrire : pour lui, un fichier sans aucun droit d'écriture est laissé.
bool ecriturePermise(const char* chemin);

// Les caractères d'un fichier ouvert, pour la grammaire des nombres ; compte
// les lignes (la première est la ligne 1) et résume ce qui est lu.
class Source {
 public:
  explicit Source(std::FILE* flux) : Source(flux, 1) {}
  // Pour les essais du compteur : une source qui commence à la ligne donnée.
  Source(std::FILE* flux, std::int64_t premiereLigne) : flux_(flux), ligne_(premiereLigne) {}

  int regarder() {
    if (courant_ == kNonLu) {
      courant_ = std::getc(flux_);
      if (courant_ != EOF) empreinte_.ajouter(static_cast<unsigned char>(courant_));
    }
    return courant_ == EOF ? -1 : courant_;
  }
  void avancer() {
    if (courant_ == '\n') ++ligne_;
    courant_ = kNonLu;
  }
  std::int64_t ligne() const { return ligne_; }
  bool enErreur() const { return std::ferror(flux_) != 0; }
  const Empreinte& empreinte() const { return empreinte_; }

 private:
  static constexpr int kNonLu = -2;
  std::FILE* flux_;
  int courant_ = kNonLu;
  std::int64_t ligne_;
  Empreinte empreinte_;
};

enum class Droits {
  conserver,     // ceux de l'ancien fichier (ou ceux d'un fopen s'il n'existait pas)
  proprietaire,  // lecture et écriture pour le seul propriétaire (0600)
};

// Vrai quand `nom` est celui d'un temporaire qu'un Remplacement du fichier
// `fichier` (nom sans dossier) a pu laisser : ".client.txt.sauvegarde-magasin-Ab3xYz".
bool estTemporaireDe(const char* nom, const char* fichier);

// Ce que devient le nouveau contenu.
enum class Issue {
  remplace,     // en place, et le disque l'a confirmé
  echec,        // rien n'a changé : l'ancien fichier reste entier
  nonConfirme,  // en place, mais la synchronisation du dossier a échoué
};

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

  // Termine l'écriture du temporaire et le force sur le disque. `ecritOk` dit
  // si toutes les écritures ont réussi. Faux, temporaire effacé, en cas d'échec.
  bool terminer(bool ecritOk);
  // Après terminer : met le temporaire à la place du fichier.
  Issue installer();
  // Après terminer : garde le temporaire à côté du fichier sous un nom de
  // copie en conflit qui n'écrase rien (`copie` le reçoit), le fichier restant
  // tel quel.
  Issue mettreDeCote(char (&copie)[kChemin]);
  // terminer puis installer.
  Issue valider(bool ecritOk);

  int erreur() const { return erreur_; }

 private:
  void abandonner();
  Issue synchroniser();

  char cible_[kChemin];
  char temporaire_[kChemin];
  std::FILE* flux_ = nullptr;
  int erreur_ = 0;
};

}  // namespace fichier
