/*
 * Holds the expected console text as constants, plus a helper that repeats a piece of it. Small
 * pieces (prompts, menu frame, messages) are joined into longer screens, so changing one piece
 * changes each screen built from it. The order of definitions matters: a composed constant reads
 * the earlier ones during initialisation, so its parts must stay above it. Spaces, tabs and
 * newlines are as significant as the words, since outputs are compared byte for byte.
 */
#pragma once

// Les écrans que plusieurs tables d'essais attendent, tels que le programme
// les affiche.

#include <string>

namespace essai {

// `fois` fois `texte` : une invite redemandée, une plainte répétée.
inline std::string repete(const std::string& texte, int fois) {
  std::string tout;
  // Nothing is put between the copies, so the text must bring its own newline: "ab" three times
  // gives "ababab". A count of zero or less skips the loop and gives an empty string.
  for (int i = 0; i < fois; ++i) tout += texte;
  return tout;
}

// There is no newline after the last prompt. Input comes from a pipe or a file and is not echoed,
// so in the captured output the next message starts on this same line, as kConnexionResponsable
// shows.
inline const std::string kChoixInterface =
    "Choix de l'interface: \n"
    "1. Interface 'responsable': Pour les responsables\n"
    "2. Interface 'Client'     : Pour les clients\n"
    "Vous choisissez l'interface n°: ";

// The last line relies on tab stops every 8 columns: its 26 visible characters and five tabs bring
// the closing bars to column 64.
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

// The space between two tabs in option 1 and those before the tabs in option 3 do not move the
// right border, yet they count in the comparison. Numbering goes from 6 straight to 9.
inline const std::string kMenuClient = kOuvertureMenu +
                                       "||\t1 : Afficher le récapitulatif du panier.\t \t||\n"
                                       "||\t2 : Afficher les articles disponibles.\t\t\t||\n"
                                       "||\t3 : Ajouter un article au panier.   \t\t\t||\n"
                                       "||\t4 : Supprimer un article du panier. \t\t\t||\n"
                                       "||\t5 : Modifier la quantité d'un article du panier. \t||\n"
                                       "||\t6 : Réinitialiser le panier.\t\t\t\t||\n"
                                       "||\t9 : Quitter.\t\t\t\t\t\t||\n" +
                                       kFermetureMenu;

// Here 9 changes a client's status and 12 quits, so typed input written for the client menu does
// not carry over.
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

inline const std::string kVousChoisissez = "Vous choisissez: ";
// Both messages are one constant, so an expectation using it requires the two, articles first,
// with nothing in between.
inline const std::string kSauvegardes =
    "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\n";
inline const std::string kAuRevoir = "Au revoir !\n";

// La connexion du responsable.
inline const std::string kConnexionResponsable = kChoixInterface +
                                                 "Vous avez choisi l'interface responsable.\n"
                                                 "Entrer le mot de passe responsable : ";
inline const std::string kBienvenuePatron =
    "+--------------------------------------------+\n"
    "|| Mot de passe correct, bienvenue patron ! ||\n"
    "+--------------------------------------------+\n";
// The farewell inside the box is its own text, not kAuRevoir: changing that constant leaves this
// one as it is.
inline const std::string kRefusConnexion =
    "+--------------------------------------------------+\n"
    "|| \tMot de passe incorrect, Au revoir ! \t||\n"
    "+--------------------------------------------------+\n";

// Le changement du mot de passe, dans l'ordre où il se déroule.
inline const std::string kEntreeModifMdp =
    "\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n"
    "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n";
// The two adjacent literals are joined by the compiler, so the space after "DES" must stay. The
// text ends on a tab, and what follows continues that line.
inline const std::string kPremiereSaisieMdp =
    "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES "
    "LETTRES\n\t";
inline const std::string kSecondeSaisieMdp = "Veuillez entrer à nouveau le mot de passe.\n\t";
inline const std::string kQuestionDecalage = "\t Veuillez entrer le nouveau décalage\n";
// Not part of kDialogueMdpComplet, so an expectation adds it separately. The space before the
// newline is compared too.
inline const std::string kMdpTropLong = "\t /!/ Mot de passe trop long /!/ \n";
inline const std::string kEchecChangementMdp =
    "\t/!/ Erreur lors du changement de mot de passe. /!/\n";
// Le dialogue mené jusqu'au bout, quelle qu'en soit l'issue.
inline const std::string kDialogueMdpComplet =
    kEntreeModifMdp + kPremiereSaisieMdp + kSecondeSaisieMdp + kQuestionDecalage;

// La mise en place de la visite d'un client.
inline const std::string kInterfaceClient =
    kChoixInterface + "Vous avez choisi l'interface client.\n";
inline const std::string kInviteNumeroClient = "Veuillez saisir votre numéro de client : ";
inline const std::string kQuestionBudget =
    "Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ";
// Absent from kMiseEnPlaceSansBudget: a case that reaches this prompt has to assemble its screens
// from the separate pieces.
inline const std::string kInviteBudget = "Entrez le budget à ne pas dépasser : ";
inline const std::string kInviteVolume =
    "Veuillez saisir la taille disponible du véhicule (en litres) : ";
inline const std::string kInviteCharge = "Veuillez saisir la charge maximale autorisée (en kg) : ";
// Numéro, pas de budget, volume et charge : le menu vient ensuite.
inline const std::string kMiseEnPlaceSansBudget =
    kInterfaceClient + kInviteNumeroClient + kQuestionBudget + kInviteVolume + kInviteCharge;

// La visite d'un client.
inline const std::string kInviteReference = "Entrez la référence de l'article : ";
inline const std::string kInviteQuantite = "Entrez la quantité : ";
inline const std::string kQuestionCagnotte =
    "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ";

}  // namespace essai
