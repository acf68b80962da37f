#pragma once

// Remplacement d'un fichier de données sans jamais laisser de fichier tronqué :
// on écrit un temporaire à côté, on le force sur le disque, puis on le renomme
// par-dessus l'ancien. Une panne laisse l'ancien ou le nouveau, jamais un morceau.

#include <cstdio>

namespace fichier {

// fopen en lecture, mais un dossier compte comme un fichier qu'on ne peut pas
// ouvrir (EISDIR) au lieu de se lire comme un fichier vide. nullptr et errno
// positionné en cas d'échec.
std::FILE* ouvrirLecture(const char* chemin);

enum class Droits {
  conserver,     // ceux de l'ancien fichier (ou ceux d'un fopen s'il n'existait pas)
  proprietaire,  // lecture et écriture pour le seul propriétaire (0600)
};

class Remplacement {
 public:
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

  const char* chemin_;
  char temporaire_[256];
  std::FILE* flux_ = nullptr;
  int erreur_ = 0;
};

}  // namespace fichier
