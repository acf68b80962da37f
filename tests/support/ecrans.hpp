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

}  // namespace essai
