#pragma once

// Ce que le catalogue et le registre ont en commun avec leurs fichiers : des
// enregistrements lus jusqu'au bout du fichier, un champ par colonne.

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <span>

#include "app/stockage/lecture.hpp"
#include "app/stockage/suivi.hpp"

namespace stockage {

// Une colonne à remplir : des entiers, lus comme "%d", ou des réels, comme "%f".
class Colonne {
 public:
  Colonne(std::span<int> entiers) : entiers_(entiers) {}  // NOLINT(google-explicit-constructor)
  Colonne(std::span<float> reels) : reels_(reels) {}      // NOLINT(google-explicit-constructor)

  std::size_t taille() const { return entiers_.empty() ? reels_.size() : entiers_.size(); }
  bool entiere() const { return !entiers_.empty(); }
  void ranger(std::size_t ligne, int entier, float reel) const {
    if (entiere()) {
      entiers_[ligne] = entier;
    } else {
      reels_[ligne] = reel;
    }
  }

 private:
  std::span<int> entiers_;
  std::span<float> reels_;
};

// Ce qu'une lecture d'enregistrements a trouvé.
struct Lus {
  int lignes = 0;
  bool jusquAuBout = false;
  std::int64_t arret = 0;  // ligne où commence ce qui n'a pas été chargé
  bool pleine = false;     // arrêt sur un enregistrement de trop
};

// Lit au plus `place` enregistrements de `source`, un champ par colonne dans
// leur ordre, chacun après ses blancs ; un enregistrement n'est rangé que s'il
// est entier.
Lus lireEnregistrements(Source& source, int place, std::span<const Colonne> colonnes);

// Ce qu'un chargement a trouvé, pour qu'on le dise : il n'affiche rien.
struct Charge {
  int lignes = -1;         // -1 : le fichier ne s'ouvre pas
  int erreur = 0;          // pourquoi (ENOENT : il n'existe pas)
  bool tropGrand = false;  // plus grand que permis : pas lu du tout
  Lus lus;
  int place = 0;  // les lignes que les colonnes pouvaient tenir
};

// Charge le fichier `chemin` dans les colonnes, au plus `capacite` lignes, sans
// le lire s'il dépasse `tailleMax` octets. `suivi` reçoit ce qui a été lu, pour
// la sauvegarde.
Charge chargerColonnes(const char* chemin, int capacite, std::initializer_list<Colonne> colonnes,
                       Suivi& suivi, std::uint64_t tailleMax);

}  // namespace stockage
