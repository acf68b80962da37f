#pragma once

// Ce que le catalogue et le registre ont en commun avec leurs fichiers : des
// enregistrements lus jusqu'au bout du fichier, et un fichier qui n'est
// réécrit que si rien de ce qu'il contient ne peut être perdu.

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <span>

#include "app/core_logic/fichier.hpp"

namespace enregistrements {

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
Lus lireEnregistrements(fichier::Source& source, int place, std::span<const Colonne> colonnes);

// Si le chargement parle : la relecture d'une visite se tait.
enum class Messages { afficher, taire };

// Charge le fichier dans les colonnes, au plus `capacite` lignes. Rend le
// nombre de lignes, ou -1 quand le fichier ne s'ouvre pas ; `chargement`
// reçoit ce qui a été lu, pour la sauvegarde.
int chargerColonnes(const char* chemin, int capacite, fichier::Chargement& chargement,
                    std::initializer_list<Colonne> colonnes, Messages messages);

// Vrai quand la sauvegarde peut réécrire le fichier ; sinon le dit, et les
// changements de `table` ne sont pas enregistrés.
bool reecriturePermise(const char* chemin, const fichier::Chargement& chargement,
                       const char* table);

// Le message propre à la table quand le remplacement échoue.
using SignalerEchec = void (*)(int erreur);

// Met en place ce que `remplacement` a reçu, si le fichier est encore celui
// que le chargement a lu ; sinon le garde à côté. Vrai si c'est fait et confirmé.
bool conclure(fichier::Remplacement& remplacement, bool ecrit, const char* chemin,
              const fichier::Chargement& chargement, const char* table,
              SignalerEchec signalerEchec);

// Le nouveau fichier est en place mais le disque ne l'a pas confirmé.
void signalerNonConfirme(const char* chemin, int erreur, const char* table);

// Réécrit le fichier avec `lignes` lignes, chacune par `ecrireLigne(flux, i)`
// (vrai si elle est écrite), sauf s'il n'a pas été lu jusqu'au bout, s'il est
// en lecture seule ou s'il a changé depuis le chargement.
template <typename EcrireLigne>
bool sauvegarder(const char* chemin, const fichier::Chargement& chargement, fichier::Droits droits,
                 const char* table, int lignes, EcrireLigne ecrireLigne,
                 SignalerEchec signalerEchec) {
  if (!reecriturePermise(chemin, chargement, table)) return false;
  fichier::Remplacement remplacement(chemin, droits);
  std::FILE* flux = remplacement.flux();
  bool ecrit = flux != nullptr;
  for (int ligne = 0; ligne < lignes && ecrit; ++ligne) {
    ecrit = ecrireLigne(flux, static_cast<std::size_t>(ligne));
  }
  return conclure(remplacement, ecrit, chemin, chargement, table, signalerEchec);
}

}  // namespace enregistrements
