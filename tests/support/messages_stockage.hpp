#pragma once

// Ce que le programme dit, sur l'erreur standard, de ce qui arrive à ses
// fichiers : la lecture, la sauvegarde de la fin, le point de sauvegarde
// d'une attente, le verrou du dossier. Tous les essais les attendent d'ici,
// octet pour octet.
//
// Les constantes sont dans l'en-tête (inline) : les tables de cas s'en servent
// dès leur initialisation, que celle d'un autre fichier pourrait suivre.

#include <string>

namespace essai {

// --- La lecture : le fichier ne sera pas réécrit ------------------------------

std::string arretDeLecture(const std::string& chemin, int ligne);
std::string tablePleine(const std::string& chemin);
std::string illisible(const std::string& chemin, const std::string& raison);

// --- La sauvegarde de la fin ----------------------------------------------------

// `table` : « du catalogue », « du registre des clients », « du mot de passe ».
std::string nonReecrit(const std::string& chemin, const std::string& table);
inline const std::string kCatalogueNonReecrit = nonReecrit("donnee/articles.txt", "du catalogue");
inline const std::string kRegistreNonReecrit =
    nonReecrit("donnee/client.txt", "du registre des clients");
inline const std::string kCatalogueNonEnregistre =
    "\033[31mERREUR : Les changements du catalogue n'ont pas été enregistrés.\033[0m\n";
inline const std::string kRegistreNonEnregistre =
    "\033[31mERREUR : Les changements du registre des clients n'ont pas été enregistrés.\033[0m\n";
std::string lectureSeule(const std::string& chemin, const std::string& table);
std::string nonConfirme(const std::string& chemin, const std::string& table,
                        const std::string& raison = "Input/output error");
// `copie` : le chemin de la copie en conflit, tel que le message le donne.
std::string changeAilleurs(const std::string& chemin, const std::string& table,
                           const std::string& copie);

// --- Le point de sauvegarde d'une attente : nouvel essai à la prochaine saisie --

std::string pasEcrits(const std::string& table, const std::string& chemin);
std::string pasConfirme(const std::string& chemin);
// Le registre donnee/client.txt changé d'ailleurs ; `copie`, le nom de sa
// copie en conflit dans donnee/.
std::string registreChangeAilleurs(const std::string& copie);

// --- Le verrou du dossier : la session ne s'ouvre pas --------------------------

// `dossier` : celui qu'une autre session tient, tel que le programme y mène.
std::string donneesOccupees(const std::string& dossier);
inline const std::string kDonneesOccupees = donneesOccupees("donnee/");
std::string verrouImpossible(const std::string& dossier, const std::string& raison);

}  // namespace essai
