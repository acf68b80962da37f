#pragma once

// La lecture des fichiers de donnee/ au plus près du système : une ouverture
// qui n'attend jamais, les octets par blocs de read(2), et la relecture qui dit
// si un fichier est encore celui que la session connaît.

#include <sys/stat.h>

#include <array>
#include <cstddef>
#include <cstdint>
#include <limits>

#include "app/stockage/empreinte.hpp"
#include "app/stockage/suivi.hpp"

namespace stockage {

// À côté des errno : ce qui n'est ni un fichier ordinaire ni un dossier (tube
// nommé, périphérique, socket).
inline constexpr int kPasUnFichierOrdinaire = -1;

// Ouvre un fichier ordinaire en lecture (relatif à `dossier`, AT_FDCWD ou un
// descripteur), sans attendre sur un tube nommé. Un dossier est refusé
// (EISDIR) au lieu de se lire comme un fichier vide, tout autre fichier spécial
// aussi (kPasUnFichierOrdinaire). Le descripteur, ou -1 et `erreur`.
int ouvrirLecture(int dossier, const char* chemin, int& erreur);

// Ceux que donne stat, et ceux du fichier ouvert (inconnus si fstat échoue).
Attributs attributsDe(const struct stat& etat);
Attributs attributsDe(int descripteur);

// La taille du fichier ouvert, ou -1.
std::int64_t tailleDe(int descripteur);

// Les octets d'un fichier ouvert, un à un, pour la grammaire des nombres ;
// compte les lignes (la première est la ligne 1) et résume ce qui est lu.
class Source {
 public:
  explicit Source(int descripteur) : Source(descripteur, 1) {}
  // Pour les essais du compteur : une source qui commence à la ligne donnée.
  Source(int descripteur, std::int64_t premiereLigne)
      : descripteur_(descripteur), ligne_(premiereLigne) {}

  int regarder() {
    if (debut_ == fin_ && !remplir()) return -1;
    return static_cast<unsigned char>(tampon_[debut_]);
  }
  void avancer() {
    if (tampon_[debut_] == '\n') ++ligne_;
    ++debut_;
  }
  std::int64_t ligne() const { return ligne_; }
  bool enErreur() const { return enErreur_; }
  const Empreinte& empreinte() const { return empreinte_; }

 private:
  bool remplir();

  int descripteur_;
  std::array<char, 8192> tampon_;  // écrit avant d'être lu
  std::size_t debut_ = 0;
  std::size_t fin_ = 0;
  bool finie_ = false;
  bool enErreur_ = false;
  std::int64_t ligne_;
  Empreinte empreinte_;
};

inline constexpr std::uint64_t kSansLimite = std::numeric_limits<std::uint64_t>::max();

// L'empreinte de tout le fichier ouvert, lu jusqu'au bout. Faux en cas
// d'erreur de lecture, ou dès que le fichier dépasse `tailleMax` octets : ce
// qui est plus grand n'est pas lu.
bool empreinteDe(int descripteur, std::uint64_t tailleMax, Empreinte& empreinte);

// Vrai quand le fichier `chemin` n'est plus ce que `lecture` et `connue`
// décrivent : présent alors qu'il manquait, disparu, illisible, autre chose
// qu'un fichier, ou d'un autre contenu. La taille est comparée d'abord.
bool changeDepuis(const char* chemin, Lecture lecture, const Empreinte& connue);

}  // namespace stockage
