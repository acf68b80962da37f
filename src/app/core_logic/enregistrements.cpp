#include "app/core_logic/enregistrements.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#include "app/commun/nombres.hpp"
#include "app/console/console.hpp"

namespace enregistrements {
namespace {

// Un enregistrement a au plus quatre champs (le catalogue).
constexpr std::size_t kChampsMax = 4;

// Un numéro de ligne de 64 bits, que le formateur de la console ne connaît pas.
struct NumeroDeLigne {
  explicit NumeroDeLigne(std::int64_t ligne) {
    const auto fin = std::to_chars(texte.data(), texte.data() + texte.size() - 1, ligne).ptr;
    *fin = '\0';
  }
  std::array<char, 24> texte{};
};

void signalerIllisible(const char* chemin, int erreur) {
  console::ecrireErreur(
      "\033[31mERREUR : %s ne peut pas être lu (%s) : il ne sera pas réécrit.\033[0m\n", chemin,
      fichier::raison(erreur));
}

void signalerArret(const char* chemin, const Lus& lus, int place) {
  const NumeroDeLigne ligne(lus.arret);
  if (lus.pleine) {
    // « Tableau plein » n'a pas fini sa ligne.
    console::ecrireErreur(
        "\n\033[31mERREUR : %s n'a pas été lu en entier (plus de %d enregistrements, arrêt à la "
        "ligne %s) : il ne sera pas réécrit.\033[0m\n",
        chemin, place, ligne.texte.data());
    return;
  }
  console::ecrireErreur(
      "\033[31mERREUR : %s n'a pas été lu en entier (arrêt à la ligne %s) : il ne sera pas "
      "réécrit.\033[0m\n",
      chemin, ligne.texte.data());
}

void signalerNonEnregistre(const char* table) {
  console::ecrireErreur("\033[31mERREUR : Les changements %s n'ont pas été enregistrés.\033[0m\n",
                        table);
}

// Les champs d'un enregistrement, dans l'ordre des colonnes.
bool lireChamps(fichier::Source& source, std::span<const Colonne> colonnes,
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

Lus lireEnregistrements(fichier::Source& source, int place, std::span<const Colonne> colonnes) {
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

int chargerColonnes(const char* chemin, int capacite, fichier::Chargement& chargement,
                    std::initializer_list<Colonne> colonnes, Messages messages) {
  const bool parler = messages == Messages::afficher;
  chargement = fichier::Chargement{};
  int erreur = 0;
  std::FILE* flux = fichier::ouvrirLecture(chemin, erreur);
  if (flux == nullptr) {
    if (parler) console::ecrireErreur("fopen: %s\n", fichier::raison(erreur));
    // Un fichier absent n'a rien à perdre : la sauvegarde le crée.
    chargement.lecture = erreur == ENOENT ? fichier::Lecture::absente : fichier::Lecture::partielle;
    if (parler && erreur != ENOENT) signalerIllisible(chemin, erreur);
    return -1;
  }
  int place = std::max(capacite, 0);
  for (const Colonne& colonne : colonnes) {
    place = std::min(place, static_cast<int>(colonne.taille()));
  }
  fichier::Source source(flux);
  const Lus lus = lireEnregistrements(source, place, std::span(colonnes.begin(), colonnes.size()));
  (void)std::fclose(flux);  // fichier lu seulement
  chargement.lecture = lus.jusquAuBout ? fichier::Lecture::entiere : fichier::Lecture::partielle;
  chargement.empreinte = source.empreinte();
  if (parler && lus.pleine) console::ecrireErreur("Tableau plein");
  if (parler && !lus.jusquAuBout) signalerArret(chemin, lus, place);
  return lus.lignes;
}

bool reecriturePermise(const char* chemin, const fichier::Chargement& chargement,
                       const char* table) {
  if (chargement.lecture == fichier::Lecture::partielle) {
    console::ecrireErreur(
        "\033[31mERREUR : %s n'est pas réécrit : les changements %s ne sont pas "
        "enregistrés.\033[0m\n",
        chemin, table);
    return false;
  }
  if (fichier::ecriturePermise(chemin)) return true;
  console::ecrireErreur(
      "\033[31mERREUR : %s n'est pas réécrit (il est en lecture seule) : les changements %s ne "
      "sont pas enregistrés.\033[0m\n",
      chemin, table);
  return false;
}

void signalerNonConfirme(const char* chemin, int erreur, const char* table) {
  console::ecrireErreur(
      "\033[31mERREUR : %s est remplacé, mais le disque n'a pas confirmé l'écriture (%s) : les "
      "changements %s ne sont peut-être pas enregistrés.\033[0m\n",
      chemin, fichier::raison(erreur), table);
}

bool conclure(fichier::Remplacement& remplacement, bool ecrit, const char* chemin,
              const fichier::Chargement& chargement, const char* table,
              SignalerEchec signalerEchec) {
  if (!remplacement.terminer(ecrit)) {
    signalerEchec(remplacement.erreur());
    signalerNonEnregistre(table);
    return false;
  }
  // Relu au dernier moment : ce qu'un autre programme a écrit pendant la
  // session n'est pas écrasé, et ce qui a été saisi n'est pas perdu.
  if (fichier::changeDepuis(chemin, chargement)) {
    char copie[fichier::kChemin];
    if (remplacement.mettreDeCote(copie) == fichier::Issue::echec) {
      console::ecrireErreur(
          "\033[31mERREUR : %s a été changé par un autre programme pendant la session : il n'est "
          "pas réécrit, et la copie des changements %s n'a pas pu être écrite (%s).\033[0m\n",
          chemin, table, fichier::raison(remplacement.erreur()));
      return false;
    }
    console::ecrireErreur(
        "\033[31mERREUR : %s a été changé par un autre programme pendant la session : il n'est "
        "pas réécrit, les changements %s sont gardés dans %s.\033[0m\n",
        chemin, table, copie);
    return false;
  }
  switch (remplacement.installer()) {
    case fichier::Issue::remplace:
      return true;
    case fichier::Issue::nonConfirme:
      signalerNonConfirme(chemin, remplacement.erreur(), table);
      return false;
    case fichier::Issue::echec:
      break;
  }
  signalerEchec(remplacement.erreur());
  signalerNonEnregistre(table);
  return false;
}

}  // namespace enregistrements
