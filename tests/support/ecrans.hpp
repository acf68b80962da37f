#pragma once

// Les écrans que plusieurs tables d'essais attendent, tels que le programme
// les affiche.

#include <string>

namespace essai {

inline const std::string kChoixInterface =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n"
    "Vous choisissez l'interface n°: ";

inline const std::string kOuvertureMenu =
    "\n"
    "+-------------+\n"
    "|| Bonjour ! ||\n"
    "+-------------+\n"
    "\n"
    "+----------------------------------------------------------------+\n"
    "|| Que voulez-vous faire ?\t\t\t\t\t||\n";
inline const std::string kFermetureMenu =
    "+----------------------------------------------------------------+\n";

inline const std::string kMenuClient = kOuvertureMenu +
                                       "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
                                       "||\t2 : Afficher les articles disponibles.\t\t\t||\n"
                                       "||\t3 : Ajouter un article au panier.   \t\t\t||\n"
                                       "||\t4 : Supprimer un article du panier. \t\t\t||\n"
                                       "||\t5 : Modifier la quantité d'un article du panier. \t||\n"
                                       "||\t6 : Réinitialiser le panier.\t\t\t\t||\n"
                                       "||\t9 : Quitter.\t\t\t\t\t\t||\n" +
                                       kFermetureMenu;

inline const std::string kMenuResponsable = kOuvertureMenu +
                                            "||\t1 : Afficher les articles\t\t\t\t||\n"
                                            "||\t2 : Afficher un article\t\t\t\t\t||\n"
                                            "||\t3 : Afficher un client\t\t\t\t\t||\n"
                                            "||\t4 : Afficher les clients\t\t\t\t||\n"
                                            "||\t5 : Ajouter un article\t\t\t\t\t||\n"
                                            "||\t6 : Supprimer un article\t\t\t\t||\n"
                                            "||\t7 : Modifier un article\t\t\t\t\t||\n"
                                            "||\t8 : Ajouter un client\t\t\t\t\t||\n"
                                            "||\t9 : Modifier le statut du client\t\t\t||\n"
                                            "||\t10 : Supprimer un client\t\t\t\t||\n"
                                            "||\t11 : Modifier le mot de passe\t\t\t\t||\n"
                                            "||\t12 : Quittez.\t\t\t\t\t\t||\n" +
                                            kFermetureMenu;

// Ce qu'ajoutent les accidents de fichier, sur l'erreur standard.
inline std::string arretDeLecture(const std::string& chemin, int ligne) {
  return "\033[31mERREUR : " + chemin + " n'a pas été lu en entier (arrêt à la ligne " +
         std::to_string(ligne) + ") : il ne sera pas réécrit.\033[0m\n";
}
inline std::string tablePleine(const std::string& chemin) {
  return "Tableau plein\n\033[31mERREUR : " + chemin +
         " n'a pas été lu en entier (plus de 100 enregistrements, arrêt à la ligne 101) : il ne "
         "sera pas réécrit.\033[0m\n";
}
inline std::string illisible(const std::string& chemin, const std::string& raison) {
  return "fopen: " + raison + "\n\033[31mERREUR : " + chemin + " ne peut pas être lu (" + raison +
         ") : il ne sera pas réécrit.\033[0m\n";
}
inline std::string nonReecrit(const std::string& chemin, const std::string& table) {
  return "\033[31mERREUR : " + chemin + " n'est pas réécrit : les changements " + table +
         " ne sont pas enregistrés.\033[0m\n";
}
inline const std::string kCatalogueNonReecrit = nonReecrit("donnee/articles.txt", "du catalogue");
inline const std::string kRegistreNonReecrit =
    nonReecrit("donnee/client.txt", "du registre des clients");
inline const std::string kCatalogueNonEnregistre =
    "\033[31mERREUR : Les changements du catalogue n'ont pas été enregistrés.\033[0m\n";
inline const std::string kRegistreNonEnregistre =
    "\033[31mERREUR : Les changements du registre des clients n'ont pas été enregistrés.\033[0m\n";
inline const std::string kDonneesOccupees =
    "\033[31mERREUR : Les données de donnee/ sont utilisées par une autre session. Réessayez "
    "quand elle sera terminée.\033[0m\n";

}  // namespace essai
