#pragma once

// Ce que le catalogue et le registre ont en commun avec leurs fichiers : des
// enregistrements lus jusqu'au bout du fichier, et un fichier qui n'est
// réécrit que si rien de ce qu'il contient ne peut être perdu.

#include <array>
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

// --- Sauvegarde -----------------------------------------------------------------

// Les octets qu'une sauvegarde écrirait, faits en mémoire : un point de
// sauvegarde les compare à ceux du fichier avant d'écrire quoi que ce soit.
// La place suffit à 100 lignes du catalogue aux plus longs nombres.
class Rendu {
 public:
  // Ajoute une ligne formatée comme par printf ; faux si la place manque.
  template <typename... Valeurs>
  bool ligne(const char* format, Valeurs... valeurs) {
    const std::size_t place = octets_.size() - taille_;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg) : le format de chaque table est un littéral
    const int ecrits = std::snprintf(octets_.data() + taille_, place, format, valeurs...);
    if (ecrits < 0 || static_cast<std::size_t>(ecrits) >= place) {
      complet_ = false;
      return false;
    }
    taille_ += static_cast<std::size_t>(ecrits);
    return true;
  }
  bool complet() const { return complet_; }
  std::span<const char> octets() const { return {octets_.data(), taille_}; }

 private:
  std::array<char, 16384> octets_{};
  std::size_t taille_ = 0;
  bool complet_ = true;
};

// Quand la sauvegarde a lieu.
enum class Moment {
  attente,  // avant d'attendre une saisie : rien n'est écrit là où rien n'a changé
  fin,      // la fin de la session : le fichier est réécrit, comme toujours
};

enum class Table { catalogue, registre, motDePasse };

// Ce qu'une sauvegarde a fait ; elle n'affiche rien, messages.hpp le dit.
enum class Etat {
  enregistre,          // en place, confirmé par le disque
  inchange,            // point de sauvegarde : rien à écrire
  nonLu,               // lu en partie au chargement : pas réécrit
  lectureSeule,        // pas réécrit
  echec,               // rien n'a changé (erreur)
  nonConfirme,         // en place, mais le disque ne l'a pas confirmé (erreur)
  conflit,             // changé d'ailleurs : laissé, les changements dans copie
  conflitNonConfirme,  // de même, mais le disque n'a pas confirmé la copie (erreur)
  copieGardee,         // changé d'ailleurs, aucune copie nommée : dans le temporaire copie
  copieImpossible,     // changé d'ailleurs, et la copie n'a pas pu être écrite (erreur)
};

struct Bilan {
  Table table;
  const char* chemin;
  Etat etat = Etat::inchange;
  int erreur = 0;
  const char* copie = nullptr;
  // Le conflit vient d'être vu (et non une copie déjà faite, tenue à jour).
  bool decouvert = false;
};

// Vrai quand la table est à jour dans son fichier (ou n'avait rien à y mettre).
inline bool estEnregistre(const Bilan& bilan) {
  return bilan.etat == Etat::enregistre || bilan.etat == Etat::inchange;
}

// Remplace le fichier par `octets`, sauf s'il n'a pas été lu jusqu'au bout, s'il
// est en lecture seule ou s'il a changé depuis le chargement (la copie de la
// session reçoit alors les octets). À l'attente, rien n'est écrit quand les
// octets sont ceux que le fichier a déjà. `suivi` avance à chaque écriture.
Bilan sauvegarder(Table table, const char* chemin, fichier::Chargement& suivi,
                  fichier::Droits droits, const Rendu& rendu, Moment moment);

}  // namespace enregistrements
