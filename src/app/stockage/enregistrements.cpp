#include "app/stockage/enregistrements.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>

#include "app/commun/nombres.hpp"
#include "app/stockage/noms.hpp"

namespace stockage {
namespace {

// Un enregistrement a au plus quatre champs (le catalogue).
constexpr std::size_t kChampsMax = 4;

// Les champs d'un enregistrement, dans l'ordre des colonnes.
bool lireChamps(Source& source, std::span<const Colonne> colonnes,
                std::array<int, kChampsMax>& entiers, std::array<float, kChampsMax>& reels) {
  for (std::size_t i = 0; i < colonnes.size(); ++i) {
    nombres::sauterBlancs(source);
    const bool lu = colonnes[i].entiere() ? nombres::lireEntier(source, entiers[i])
                                          : nombres::lireReel(source, reels[i]);
    if (!lu) return false;
  }
  return true;
}

}  // namespace

Lus lireEnregistrements(Source& source, int place, std::span<const Colonne> colonnes) {
  Lus lus;
  for (;;) {
    nombres::sauterBlancs(source);
    if (source.regarder() == nombres::kFin) {
      // Une erreur de lecture au milieu du fichier n'est pas sa fin.
      lus.jusquAuBout = !source.enErreur();
      if (!lus.jusquAuBout) lus.arret = source.ligne();
      return lus;
    }
    lus.arret = source.ligne();
    std::array<int, kChampsMax> entiers{};
    std::array<float, kChampsMax> reels{};
    if (!lireChamps(source, colonnes, entiers, reels)) return lus;
    if (lus.lignes >= place) {
      lus.pleine = true;
      return lus;
    }
    const auto ligne = static_cast<std::size_t>(lus.lignes++);
    for (std::size_t i = 0; i < colonnes.size(); ++i)
      colonnes[i].ranger(ligne, entiers[i], reels[i]);
  }
}

Charge chargerColonnes(const char* chemin, int capacite, std::initializer_list<Colonne> colonnes,
                       Suivi& suivi, std::uint64_t tailleMax) {
  suivi = Suivi{};
  suivi.chemin = chemin;
  Charge charge;
  // Ce que le nom désigne maintenant : la sauvegarde n'écrit que là. Un nom
  // qui boucle ne s'ouvre pas non plus.
  retenirCible(chemin, suivi.cible);
  const int descripteur = ouvrirLecture(AT_FDCWD, chemin, charge.erreur);
  if (descripteur < 0) {
    // Un fichier absent n'a rien à perdre : la sauvegarde le crée.
    suivi.lecture = charge.erreur == ENOENT ? Lecture::absente : Lecture::partielle;
    return charge;
  }
  suivi.lecture = Lecture::partielle;
  suivi.attributs = attributsDe(descripteur);
  const std::int64_t taille = tailleDe(descripteur);
  if (taille < 0 || static_cast<std::uint64_t>(taille) > tailleMax) {
    (void)::close(descripteur);
    charge.tropGrand = true;
    charge.lignes = 0;
    return charge;
  }
  charge.place = std::max(capacite, 0);
  for (const Colonne& colonne : colonnes) {
    charge.place = std::min(charge.place, static_cast<int>(colonne.taille()));
  }
  Source source(descripteur);
  charge.lus =
      lireEnregistrements(source, charge.place, std::span(colonnes.begin(), colonnes.size()));
  (void)::close(descripteur);  // fichier lu seulement
  charge.lignes = charge.lus.lignes;
  if (charge.lus.jusquAuBout) suivi.lecture = Lecture::entiere;
  suivi.empreinte = source.empreinte();
  return charge;
}

}  // namespace stockage
