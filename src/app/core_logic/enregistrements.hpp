#pragma once

// Ce que le catalogue et le registre ont en commun avec leurs fichiers : des
// enregistrements lus jusqu'au bout du fichier, et un fichier qui n'est
// réécrit que si rien de ce qu'il contient ne peut être perdu.

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <span>
#include <tuple>
#include <utility>

#include "app/commun/lignes.hpp"
#include "app/commun/nombres.hpp"
#include "app/console/console.hpp"
#include "app/core_logic/fichier.hpp"

namespace enregistrements {

// Les messages du chargement, au-delà du « fopen » et du « Tableau plein » de
// toujours : ce qui n'a pas été lu ne sera pas réécrit.
void signalerIllisible(const char* chemin, int erreur);
void signalerArret(const char* chemin, int ligne, bool tablePleine, int place);

// Vrai quand la sauvegarde peut réécrire le fichier ; sinon le dit, et les
// changements de `table` ne sont pas enregistrés.
bool reecriturePermise(const char* chemin, fichier::Lecture lecture, const char* table);
// Après l'échec d'une sauvegarde et son propre message.
void signalerNonEnregistre(const char* table);

inline void noter(fichier::Lecture* lecture, fichier::Lecture valeur) {
  if (lecture != nullptr) *lecture = valeur;
}

// Charge au plus `place` enregistrements. `lire(source, e)` lit les champs d'un
// enregistrement, chacun après ses blancs, et dit s'il est entier ; `ranger(i, e)`
// le met en ligne i. Rend le nombre de lignes, ou -1 quand le fichier ne
// s'ouvre pas ; `lecture` dit si le fichier a été lu jusqu'au bout.
template <typename Enregistrement, typename Lire, typename Ranger>
int charger(const char* chemin, int place, fichier::Lecture* lecture, Lire lire, Ranger ranger) {
  int erreur = 0;
  std::FILE* flux = fichier::ouvrirLecture(chemin, erreur);
  if (flux == nullptr) {
    console::ecrireErreur("fopen: %s\n", fichier::raison(erreur));
    // Un fichier absent n'a rien à perdre : la sauvegarde le crée.
    if (erreur == ENOENT) {
      noter(lecture, fichier::Lecture::absente);
    } else {
      noter(lecture, fichier::Lecture::partielle);
      signalerIllisible(chemin, erreur);
    }
    return -1;
  }
  fichier::Source source(flux);
  int lignes = 0;
  int arret = 0;  // ligne où commence ce qui n'a pas été chargé
  bool pleine = false;
  for (;;) {
    nombres::sauterBlancs(source);
    if (source.regarder() == nombres::kFin) {
      if (source.enErreur()) arret = source.ligne();
      break;
    }
    const int debut = source.ligne();
    Enregistrement enregistrement{};
    if (!lire(source, enregistrement)) {
      arret = debut;
      break;
    }
    if (lignes >= place) {
      console::ecrireErreur("Tableau plein");
      pleine = true;
      arret = debut;
      break;
    }
    ranger(lignes++, enregistrement);
  }
  (void)std::fclose(flux);  // fichier lu seulement
  noter(lecture, arret == 0 ? fichier::Lecture::entiere : fichier::Lecture::partielle);
  if (arret != 0) signalerArret(chemin, arret, pleine, place);
  return lignes;
}

// Un champ d'enregistrement : ses blancs, puis sa valeur.
template <typename Source>
bool champ(Source& source, int& valeur) {
  nombres::sauterBlancs(source);
  return nombres::lireEntier(source, valeur);
}

template <typename Source>
bool champ(Source& source, float& valeur) {
  nombres::sauterBlancs(source);
  return nombres::lireReel(source, valeur);
}

namespace detail {

template <typename... T, std::size_t... I>
bool lireChamps(fichier::Source& source, std::tuple<T...>& champs, std::index_sequence<I...>) {
  return (champ(source, std::get<I>(champs)) && ...);
}

template <typename... T, std::size_t... I>
void rangerChamps(std::size_t ligne, const std::tuple<T...>& champs,
                  std::tuple<std::span<T>...> colonnes, std::index_sequence<I...>) {
  ((std::get<I>(colonnes)[ligne] = std::get<I>(champs)), ...);
}

}  // namespace detail

// Un enregistrement par ligne des colonnes : un champ par colonne, dans leur
// ordre, chacun lu comme l'est sa colonne ("%d" pour int, "%f" pour float).
template <typename... T>
int chargerColonnes(const char* chemin, int capacite, fichier::Lecture* lecture,
                    std::span<T>... colonnes) {
  using Champs = std::tuple<T...>;
  using Ordre = std::index_sequence_for<T...>;
  return charger<Champs>(
      chemin, placeDansLaTable(capacite, colonnes...), lecture,
      [](fichier::Source& source, Champs& champs) {
        return detail::lireChamps(source, champs, Ordre{});
      },
      [&](int ligne, const Champs& champs) {
        detail::rangerChamps(aLaLigne(ligne), champs, std::tuple(colonnes...), Ordre{});
      });
}

// Réécrit le fichier avec `lignes` lignes, chacune par `ecrireLigne(flux, i)`
// (vrai si elle est écrite), sauf si le chargement ne l'a pas lu jusqu'au
// bout. En cas d'échec, `signalerEchec(erreur)` donne le message de la table,
// puis la ligne qui dit que ses changements ne sont pas enregistrés.
template <typename EcrireLigne, typename SignalerEchec>
bool sauvegarder(const char* chemin, fichier::Lecture lecture, fichier::Droits droits,
                 const char* table, int lignes, EcrireLigne ecrireLigne,
                 SignalerEchec signalerEchec) {
  if (!reecriturePermise(chemin, lecture, table)) return false;
  fichier::Remplacement remplacement(chemin, droits);
  std::FILE* flux = remplacement.flux();
  bool ecrit = flux != nullptr;
  for (int ligne = 0; ligne < lignes && ecrit; ++ligne) ecrit = ecrireLigne(flux, aLaLigne(ligne));
  if (remplacement.valider(ecrit)) return true;
  signalerEchec(remplacement.erreur());
  signalerNonEnregistre(table);
  return false;
}

}  // namespace enregistrements
