#include "app/core_logic/enregistrements.hpp"

namespace enregistrements {

void signalerIllisible(const char* chemin, int erreur) {
  console::ecrireErreur(
      "\033[31mERREUR : %s ne peut pas être lu (%s) : il ne sera pas réécrit.\033[0m\n", chemin,
      fichier::raison(erreur));
}

void signalerArret(const char* chemin, int ligne, bool tablePleine, int place) {
  if (tablePleine) {
    // « Tableau plein » n'a pas fini sa ligne.
    console::ecrireErreur(
        "\n\033[31mERREUR : %s n'a pas été lu en entier (plus de %d enregistrements, arrêt à la "
        "ligne %d) : il ne sera pas réécrit.\033[0m\n",
        chemin, place, ligne);
    return;
  }
  console::ecrireErreur(
      "\033[31mERREUR : %s n'a pas été lu en entier (arrêt à la ligne %d) : il ne sera pas "
      "réécrit.\033[0m\n",
      chemin, ligne);
}

bool reecriturePermise(const char* chemin, fichier::Lecture lecture, const char* table) {
  if (lecture != fichier::Lecture::partielle) return true;
  console::ecrireErreur(
      "\033[31mERREUR : %s n'est pas réécrit : les changements %s ne sont pas enregistrés.\033[0m\n",
      chemin, table);
  return false;
}

void signalerNonEnregistre(const char* table) {
  console::ecrireErreur("\033[31mERREUR : Les changements %s n'ont pas été enregistrés.\033[0m\n",
                        table);
}

}  // namespace enregistrements
