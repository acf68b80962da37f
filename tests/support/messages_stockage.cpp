/*
 * Builds the storage error messages as exact bytes, colour codes and final newline included, so a
 * single changed space or accent makes a comparison differ. The functions only join their
 * arguments to fixed text and share no state. Where a table is named, the argument follows "les
 * changements" directly and must carry its own article, as in "du registre des clients".
 */
#include "support/messages_stockage.hpp"

#include <string>

namespace essai {

std::string arretDeLecture(const std::string& chemin, int ligne) {
  return "\033[31mERREUR : " + chemin + " n'a pas été lu en entier (arrêt à la ligne " +
         std::to_string(ligne) + ") : il ne sera pas réécrit.\033[0m\n";
}
std::string tablePleine(const std::string& chemin) {
  return "Tableau plein\n\033[31mERREUR : " + chemin +
         " n'a pas été lu en entier (plus de 100 enregistrements, arrêt à la ligne 101) : il ne "
         "sera pas réécrit.\033[0m\n";
}
// The reason appears twice, first in the "fopen: reason" shape that perror prints, then in the red
// line.
std::string illisible(const std::string& chemin, const std::string& raison) {
  return "fopen: " + raison + "\n\033[31mERREUR : " + chemin + " ne peut pas être lu (" + raison +
         ") : il ne sera pas réécrit.\033[0m\n";
}

std::string nonReecrit(const std::string& chemin, const std::string& table) {
  return "\033[31mERREUR : " + chemin + " n'est pas réécrit : les changements " + table +
         " ne sont pas enregistrés.\033[0m\n";
}
std::string lectureSeule(const std::string& chemin, const std::string& table) {
  return "\033[31mERREUR : " + chemin +
         " n'est pas réécrit (il est en lecture seule) : les changements " + table +
         " ne sont pas enregistrés.\033[0m\n";
}
// Unlike nonReecrit, the file has already been replaced here, hence "peut-être": the changes may
// or may not survive.
std::string nonConfirme(const std::string& chemin, const std::string& table,
                        const std::string& raison) {
  return "\033[31mERREUR : " + chemin +
         " est remplacé, mais le disque n'a pas confirmé l'écriture (" + raison +
         ") : les changements " + table + " ne sont peut-être pas enregistrés.\033[0m\n";
}
// The copy is inserted as given, so it needs its full path.
std::string changeAilleurs(const std::string& chemin, const std::string& table,
                           const std::string& copie) {
  return "\033[31mERREUR : " + chemin +
         " a été changé par un autre programme pendant la session : il n'est pas réécrit, les "
         "changements " +
         table + " sont gardés dans " + copie + ".\033[0m\n";
}

// The table comes before the path here, the reverse of nonReecrit; both are strings, so a swap
// still compiles.
std::string pasEcrits(const std::string& table, const std::string& chemin) {
  return "\033[31mERREUR : Les changements " + table + " n'ont pas pu être écrits dans " + chemin +
         " (Input/output error) : nouvel essai à la prochaine saisie.\033[0m\n";
}
std::string pasConfirme(const std::string& chemin) {
  return "\033[31mERREUR : " + chemin +
         " est remplacé, mais le disque n'a pas confirmé l'écriture (Input/output error) : "
         "nouvel essai à la prochaine saisie.\033[0m\n";
}
// Takes a bare file name and adds "donnee/" itself. The result equals changeAilleurs called with
// donnee/client.txt, "du registre des clients" and the prefixed copy.
std::string registreChangeAilleurs(const std::string& copie) {
  return "\033[31mERREUR : donnee/client.txt a été changé par un autre programme pendant la "
         "session : il n'est pas réécrit, les changements du registre des clients sont gardés "
         "dans donnee/" +
         copie + ".\033[0m\n";
}

std::string donneesOccupees(const std::string& dossier) {
  return "\033[31mERREUR : Les données de " + dossier +
         " sont utilisées par une autre session. Réessayez quand elle sera terminée.\033[0m\n";
}
// Differs from donneesOccupees in that locking itself failed, so it gives a reason and does not
// suggest trying again.
std::string verrouImpossible(const std::string& dossier, const std::string& raison) {
  return "\033[31mERREUR : Le dossier " + dossier + " ne peut pas être verrouillé (" + raison +
         ") : la session n'est pas ouverte.\033[0m\n";
}

}  // namespace essai
