// L'interface du client : session, menu, récapitulatif, panier, cagnotte et
// passage en caisse, pilotés par le vrai programme.

#include "app/core_logic/client.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ostream>
#include <random>
#include <string>
#include <vector>

#include "app/commun/tableaux.hpp"
#include "app/core_logic/panier.hpp"
#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/messages_stockage.hpp"
#include "support/table.hpp"
#include "support/tirages.hpp"

namespace {

using essai::Cas;

// --- Morceaux des sorties attendues ------------------------------------------

const std::string& kDebut = essai::kInterfaceClient;
const std::string& kNumero = essai::kInviteNumeroClient;
const std::string& kQuestionBudget = essai::kQuestionBudget;
const std::string& kInviteBudget = essai::kInviteBudget;
const std::string& kVolume = essai::kInviteVolume;
const std::string& kCharge = essai::kInviteCharge;

const std::string& kSansBudget = essai::kMiseEnPlaceSansBudget;
const std::string kAvecBudget =
    kDebut + kNumero + kQuestionBudget + kInviteBudget + kVolume + kCharge;

const std::string kMenu = essai::kMenuClient + essai::kVousChoisissez;

const std::string kInvitesAjout = essai::kInviteReference + essai::kInviteQuantite;
const char* const kInviteSuppression = "Entrez la référence de l'article à supprimer : ";
const char* const kSupprime = "\033[32mArticle supprimé du panier avec succès.\033[0m\n";
const char* const kModifiee = "\033[32mQuantité modifiée avec succès.\033[0m\n";
const char* const kReinitialise = "\033[32mLe panier a été réinitialisé avec succès.\033[0m\n";
const std::string& kQuestionCagnotte = essai::kQuestionCagnotte;
const char* const kInviteMontant = "Entrez le montant à déduire de votre cagnotte : ";
const char* const kDeduit = "\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n";
const std::string& kAuRevoir = essai::kAuRevoir;
const std::string kPasAssez =
    "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la déduire et payer\n";

const char* const kEntete =
    "Récap :\n"
    "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n";

// Lignes du récapitulatif pour les articles du catalogue ci-dessous.
const char* const kLigne1x3 = "1\t 3\t 1.50\t 2.00\t 10.00\t 4.50\t 6.00\t 30.00\n";
const char* const kLigne1x2 = "1\t 2\t 1.50\t 2.00\t 10.00\t 3.00\t 4.00\t 20.00\n";
const char* const kLigne1x1 = "1\t 1\t 1.50\t 2.00\t 10.00\t 1.50\t 2.00\t 10.00\n";
const char* const kLigne1x0 = "1\t 0\t 1.50\t 2.00\t 10.00\t 0.00\t 0.00\t 0.00\n";
const char* const kLigne2x2 = "2\t 2\t 5.00\t 1.00\t 3.30\t 10.00\t 2.00\t 6.60\n";
const char* const kLigne2x1 = "2\t 1\t 5.00\t 1.00\t 3.30\t 5.00\t 1.00\t 3.30\n";
const char* const kLigne10x1 = "10\t 1\t 10.00\t 4.00\t 0.50\t 10.00\t 4.00\t 0.50\n";

const char* const kErreurEntier =
    "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ";
const char* const kErreurReel =
    "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ";
const char* const kErreurNumero =
    "\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m ";
const char* const kErreurOuiNon =
    "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ";
const char* const kErreurBudget =
    "\033[31mERREUR : Veuillez entrer un budget valide (nombre positif) :\033[0m ";
const char* const kErreurChoix = "\033[31mERREUR : Veuillez entrer un choix valide :\033[0m ";
const char* const kErreurArticle =
    "\033[31mERREUR : Article non trouvé. Veuillez entrer une référence valide :\033[0m ";
const char* const kErreurPasDansPanier =
    "\033[31mERREUR : Article non trouvé dans le panier. Veuillez entrer une référence valide :\033[0m ";
const char* const kErreurMinimum =
    "\033[31mERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant dû.\033[0m\n";
const char* const kErreurInsuffisante =
    "\033[31mERREUR : Cagnotte insuffisante. Impossible de déduire la cagnotte.\033[0m\n ";
const char* const kErreurAucunClient = "\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n";
const char* const kErreurPanierVide = "\033[31mERREUR : Le panier est vide.\033[0m\n";
const char* const kErreurAucunArticle = "\033[31mERREUR : Aucun article n'est disponible.\033[0m\n";
const char* const kErreurPanierPlein = "\033[31mERREUR : Le panier est plein.\033[0m\n";
const char* const kFopenAbsent = "fopen: No such file or directory\n";

std::string recap(const std::string& lignes, const std::string& fin) {
  return kEntete + lignes + fin;
}

// Les totaux sous les lignes du récapitulatif.
std::string totaux(const char* prix, const char* cagnotte, const char* volume, const char* charge) {
  return std::string("Prix total à payer: ") + prix + " euros\n" + "Cagnotte totale : " + cagnotte +
         " euros\n" + "Volume utilise : " + volume + " litres\n" + "Charge Actuelle: " + charge +
         " kg\n";
}

// Le début de la caisse : le total, le budget s'il y en a un, et la cagnotte,
// qui ne paraît que pour une carte à l'état 0.
struct DebutCaisse {
  const char* total;
  const char* budget = nullptr;
  const char* cagnotte = nullptr;
};

std::string caisse(const DebutCaisse& debut) {
  std::string texte = std::string("Prix total à payer: ") + debut.total + " euros\n";
  if (debut.budget != nullptr) texte += std::string("Budget : ") + debut.budget + " euros\n";
  if (debut.cagnotte != nullptr) {
    texte += std::string("Cagnotte totale : ") + debut.cagnotte + " euros\n";
  }
  return texte;
}

// Une addition : les deux invites, la liste des références, le récapitulatif.
std::string ajout(const std::string& contenu, const std::string& recapitulatif) {
  return kInvitesAjout + contenu + recapitulatif;
}

// L'ajout de 3 de l'article 1 (10.00) à un client dont la cagnotte passe de 3.50 à 6.50.
const std::string kAjoutTroisDe1 =
    ajout("Contenu du panier : 1 \n", recap(kLigne1x3, totaux("30.00", "6.50", "6.00", "4.50")));

// --- Données ----------------------------------------------------------------

const char* const kCatalogue =
    "\t 1\t  1.50\t 2.00\t 10.00\n"
    "\t 2\t  5.00\t 1.00\t 3.30\n"
    "\t 10\t  10.00\t 4.00\t 0.50\n";
// 12 actif, 7 suspendu, 9 dans un état ni 0 ni 1, 4 et 20 actifs.
const std::string kRegistre =
    "12 3.50 0\n"
    "7 1.00 1\n"
    "9 2.00 2\n"
    "4 7.00 0\n"
    "20 20.00 0\n";

essai::Fichiers donnees(const std::string& registre = kRegistre) {
  return {{"articles.txt", kCatalogue}, {"client.txt", registre}};
}

// Le registre où la ligne `avant` est devenue `apres` ; le catalogue est intact.
essai::Fichiers donneesApres(const std::string& avant, const std::string& apres) {
  std::string registre = kRegistre;
  const auto position = registre.find(avant);
  if (position == std::string::npos) {
    ADD_FAILURE() << "ligne absente du registre : " << avant;
    return donnees();
  }
  registre.replace(position, avant.size(), apres);
  return donnees(registre);
}

SUITE_DE_CAS(Client)

// --- Une visite complète ------------------------------------------------------

const std::vector<Cas> kVisite = {
    {.nom = "ajouts_recap_modification_suppression_reinitialisation_caisse",
     .avant = donnees(),
     .entree = "2\n12\n1\n40\n10\n20\n"
               "3\n1\n3\n"
               "3\n2\n2\n"
               "3\n1\n1\n"
               "1\n"
               "5\n1\n2\n"
               "4\n1\n"
               "6\n"
               "3\n10\n1\n"
               "9\n1\n0.55\n",
     .sortie =
         kAvecBudget + kMenu + kAjoutTroisDe1 + kMenu +
         ajout("Contenu du panier : 1 2 \n", recap(std::string(kLigne1x3) + kLigne2x2,
                                                   totaux("36.60", "7.16", "8.00", "14.50"))) +
         kMenu +
         // Le volume atteint tout juste 10 litres : pas d'avertissement pour lui.
         ajout("Contenu du panier : 1 2 1 \n",
               recap(std::string(kLigne1x3) + kLigne2x2 + kLigne1x1,
                     totaux("46.60", "8.16", "10.00", "16.00") +
                         "Attention : \n"
                         "Dépassement du budget autorisé de 6.60 euros.\n")) +
         kMenu +
         recap(std::string(kLigne1x3) + kLigne2x2 + kLigne1x1,
               totaux("46.60", "8.16", "10.00", "16.00") +
                   "Attention : \n"
                   "Dépassement du budget autorisé de 6.60 euros.\n") +
         kMenu + kInvitesAjout + kModifiee +
         // La première ligne de 1 (passée à 2) part ; l'autre reste.
         kMenu + kInviteSuppression + kSupprime +
         recap(std::string(kLigne2x2) + kLigne1x1, totaux("16.60", "5.16", "4.00", "11.50")) +
         kMenu + kReinitialise + kMenu +
         ajout("Contenu du panier : 10 \n",
               recap(kLigne10x1, totaux("0.50", "3.55", "4.00", "10.00"))) +
         kMenu + caisse({.total = "0.50", .budget = "40.00", .cagnotte = "3.55"}) +
         kQuestionCagnotte + kInviteMontant + kDeduit +
         "Il vous reste 3.00 euros dans votre cagnotte.\n" + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 3.00 0\n")},
};

TABLE_DANS_LA_SUITE(Visite, Client, kVisite);

// --- Mise en place de la session et menu -------------------------------------

const std::vector<Cas> kSession = {
    {.nom = "refus_du_numero_de_la_reponse_du_budget_et_du_volume",
     .avant = donnees(),
     .entree = "2\n99\n-3\nabc\n12\n2\nabc\n1\n0\n-5\nabc\n1e39\n3.5e38\n25\n-1\n0\n0\n9\n0\n",
     .sortie = kAvecBudget + kMenu +
               caisse({.total = "0.00", .budget = "25.00", .cagnotte = "3.50"}) +
               kQuestionCagnotte + kAuRevoir,
     .erreur = std::string(kErreurNumero) + kErreurEntier + kErreurEntier + kErreurOuiNon +
               kErreurOuiNon + kErreurBudget + kErreurBudget + kErreurBudget + kErreurBudget +
               kErreurBudget + kErreurReel,
     .apres = donnees()},
    // Le 1 répond à la question, le .5 qui reste sur la ligne est le budget.
    {.nom = "budget_un_virgule_cinq_donne_oui_puis_un_demi",
     .avant = donnees(),
     .entree = "2 12\n1.5\n100\n100\n3 1\n1\n9\n0\n",
     .sortie = kAvecBudget + kMenu +
               ajout("Contenu du panier : 1 \n",
                     recap(kLigne1x1, totaux("10.00", "4.50", "2.00", "1.50") +
                                          "Attention : \n"
                                          "Dépassement du budget autorisé de 9.50 euros.\n")) +
               kMenu + caisse({.total = "10.00", .budget = "0.50", .cagnotte = "4.50"}) +
               "Attention : Dépassement du budget autorisé de 9.50 euros.\n" + kPasAssez +
               kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 4.50 0\n")},
    {.nom = "choix_refuses_sans_reafficher_le_menu_et_choix_zero",
     .avant = donnees(),
     .entree = "2\n12\n0\n5\n5\n7\n8\n10\n-1\nabc\n\n0\n9\n0\n",
     .sortie = kSansBudget + kMenu + kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) +
               kQuestionCagnotte + kAuRevoir,
     .erreur =
         std::string(kErreurChoix) + kErreurChoix + kErreurChoix + kErreurChoix + kErreurChoix,
     .apres = donnees()},
    {.nom = "liste_des_articles",
     .avant = donnees(),
     .entree = "2\n12\n0\n5\n5\n2\n9\n0\n",
     .sortie = kSansBudget + kMenu +
               "\t Liste des articles\n\n"
               "\t Ref\t Poids\t Volume\t Prix\n"
               "\t 1\t  1.50\t  2.00\t  10.00\n\n"
               "\t 2\t  5.00\t  1.00\t  3.30\n\n"
               "\t 10\t  10.00\t  4.00\t  0.50\n\n" +
               kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donnees()},
    // "3 10" : la référence est prise sur la ligne du choix, sans attendre.
    {.nom = "choix_trois_suivi_de_la_reference_sur_la_meme_ligne",
     .avant = donnees(),
     .entree = "2\n12\n0\n100\n100\n3 10\n1\n9\n0\n",
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 10 \n",
                     recap(kLigne10x1, totaux("0.50", "3.55", "4.00", "10.00"))) +
               kMenu + caisse({.total = "0.50", .cagnotte = "3.55"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 3.55 0\n")},
    // 1e-45 et 0.005 (0.00499… en simple précision) seraient montrés 0.00 :
    // refusés comme 0 ; 0.006 est montré 0.01.
    {.nom = "budget_montre_zero_refuse_comme_zero",
     .avant = donnees(),
     .entree = "2\n12\n1\n1e-45\n0.004\n0.005\n0.006\n100\n100\n9\n0\n",
     .sortie = kAvecBudget + kMenu +
               caisse({.total = "0.00", .budget = "0.01", .cagnotte = "3.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .erreur = std::string(kErreurBudget) + kErreurBudget + kErreurBudget,
     .apres = donnees()},
    // verifInt jette ce qui suit sa valeur sur la ligne : le 1 derrière le
    // numéro ne répond pas à la question du budget, le 5 derrière la référence
    // n'est pas la quantité, le 9 derrière la quantité ne quitte pas.
    {.nom = "reste_de_la_ligne_jete_apres_le_numero_la_reference_et_la_quantite",
     .avant = donnees(),
     .entree = "2\n12 1\n0\n100\n100\n3\n1 5\n3 9\n1\n9\n0\n",
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu +
               recap(kLigne1x3, totaux("30.00", "6.50", "6.00", "4.50")) + kMenu +
               caisse({.total = "30.00", .cagnotte = "6.50"}) + kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    // Un nombre de 1023 caractères est lu : le volume vaut 5, que 6 litres
    // dépassent de 1.
    {.nom = "volume_de_1023_caracteres_lu",
     .avant = donnees(),
     .entree = "2\n12\n0\n" + std::string(1022, '0') + "5\n7\n3\n1\n3\n9\n0\n",
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 1 \n",
                     recap(kLigne1x3, totaux("30.00", "6.50", "6.00", "4.50") +
                                          "Attention : \n"
                                          "Dépassement du volume autorisé de 1.00 litres.\n")) +
               kMenu + caisse({.total = "30.00", .cagnotte = "6.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
};

TABLE_DANS_LA_SUITE(Session, Client, kSession);

// --- Récapitulatif et avertissements -------------------------------------------

// Sans budget, limites données ; le client 12 ajoute puis quitte sans déduire.
std::string entreeSansBudget(const char* volume, const char* charge, const char* ajouts) {
  return std::string("2\n12\n0\n") + volume + "\n" + charge + "\n" + ajouts + "9\n0\n";
}

// Des poids égaux aux prix : la charge et le prix se totalisent de même.
const char* const kCatalogueProduitsArrondis =
    "\t 4\t  0.51\t 0.01\t 0.51\n"
    "\t 5\t  28.40\t 0.01\t 28.40\n";
const char* const kLigne4 = "4\t 1609\t 0.51\t 0.01\t 0.51\t 820.59\t 16.09\t 820.59\n";
const char* const kLigne5 = "5\t 3054\t 28.40\t 0.01\t 28.40\t 86733.60\t 30.54\t 86733.60\n";
const std::string kAjoutDe4 =
    ajout("Contenu du panier : 4 \n", recap(kLigne4, totaux("820.59", "85.56", "16.09", "820.59")));

const std::vector<Cas> kRecap = {
    // 10 kg puis 2 x 5 kg pour 12 kg : un seul avertissement, après la deuxième ligne.
    {.nom = "charge_douze_un_avertissement_de_huit",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "12", "3\n10\n1\n3\n2\n2\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 10 \n",
                     recap(kLigne10x1, totaux("0.50", "3.55", "4.00", "10.00"))) +
               kMenu +
               ajout("Contenu du panier : 10 2 \n",
                     recap(std::string(kLigne10x1) + kLigne2x2,
                           totaux("7.10", "4.21", "6.00", "20.00") +
                               "Attention : \n"
                               "Dépassement de la charge autorisée de 8.00 kg.\n")) +
               kMenu + caisse({.total = "7.10", .cagnotte = "4.21"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 4.21 0\n")},
    // Pour 4 kg : un avertissement par ligne, avec l'excès atteint à cette ligne.
    {.nom = "charge_quatre_deux_avertissements_de_six_puis_seize",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "4", "3\n10\n1\n3\n2\n2\n1\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 10 \n",
                     recap(kLigne10x1, totaux("0.50", "3.55", "4.00", "10.00") +
                                           "Attention : \n"
                                           "Dépassement de la charge autorisée de 6.00 kg.\n")) +
               kMenu +
               ajout("Contenu du panier : 10 2 \n",
                     recap(std::string(kLigne10x1) + kLigne2x2,
                           totaux("7.10", "4.21", "6.00", "20.00") +
                               "Attention : \n"
                               "Dépassement de la charge autorisée de 6.00 kg.\n"
                               "Dépassement de la charge autorisée de 16.00 kg.\n")) +
               kMenu +
               recap(std::string(kLigne10x1) + kLigne2x2,
                     totaux("7.10", "4.21", "6.00", "20.00") +
                         "Attention : \n"
                         "Dépassement de la charge autorisée de 6.00 kg.\n"
                         "Dépassement de la charge autorisée de 16.00 kg.\n") +
               kMenu + caisse({.total = "7.10", .cagnotte = "4.21"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 4.21 0\n")},
    // Une ligne qui passe les trois limites, puis la même référence en quantité 0 :
    // ordre charge, volume, budget, et les limites déjà passées se répètent.
    {.nom = "ordre_charge_volume_budget_et_quantite_zero",
     .avant = donnees(),
     .entree = "2\n12\n1\n5\n1\n1\n3\n1\n1\n3\n1\n0\n9\n0\n",
     .sortie = kAvecBudget + kMenu +
               ajout("Contenu du panier : 1 \n",
                     recap(kLigne1x1, totaux("10.00", "4.50", "2.00", "1.50") +
                                          "Attention : \n"
                                          "Dépassement de la charge autorisée de 0.50 kg.\n"
                                          "Dépassement du volume autorisé de 1.00 litres.\n"
                                          "Dépassement du budget autorisé de 5.00 euros.\n")) +
               kMenu +
               ajout("Contenu du panier : 1 1 \n",
                     recap(std::string(kLigne1x1) + kLigne1x0,
                           totaux("10.00", "4.50", "2.00", "1.50") +
                               "Attention : \n"
                               "Dépassement de la charge autorisée de 0.50 kg.\n"
                               "Dépassement du volume autorisé de 1.00 litres.\n"
                               "Dépassement du budget autorisé de 5.00 euros.\n"
                               "Dépassement de la charge autorisée de 0.50 kg.\n"
                               "Dépassement du volume autorisé de 1.00 litres.\n"
                               "Dépassement du budget autorisé de 5.00 euros.\n")) +
               kMenu + caisse({.total = "10.00", .budget = "5.00", .cagnotte = "4.50"}) +
               "Attention : Dépassement du budget autorisé de 5.00 euros.\n"
               "Dépassement du budget autorisé de 5.00 euros.\n" +
               kPasAssez + kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 4.50 0\n")},
    // Des totaux égaux aux trois limites ne sont pas des dépassements, ni au
    // récapitulatif ni à la caisse.
    {.nom = "totaux_egaux_aux_limites_sans_avertissement",
     .avant = donnees(),
     .entree = "2\n12\n1\n30\n6\n4.5\n3\n1\n3\n9\n0\n",
     .sortie = kAvecBudget + kMenu + kAjoutTroisDe1 + kMenu +
               caisse({.total = "30.00", .budget = "30.00", .cagnotte = "6.50"}) +
               kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    // Volume et charge nuls : chaque ligne de poids ou de volume non nul avertit.
    // Sans budget, aucun avertissement de budget, quel que soit le prix.
    {.nom = "limites_nulles_et_sans_budget",
     .avant = donnees(),
     .entree = entreeSansBudget("0", "0", "3\n1\n3\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 1 \n",
                     recap(kLigne1x3, totaux("30.00", "6.50", "6.00", "4.50") +
                                          "Attention : \n"
                                          "Dépassement de la charge autorisée de 4.50 kg.\n"
                                          "Dépassement du volume autorisé de 6.00 litres.\n")) +
               kMenu + caisse({.total = "30.00", .cagnotte = "6.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    // Deux limites différentes : chaque excès se compte contre la sienne.
    {.nom = "volume_cinq_et_charge_quatre_chacun_son_exces",
     .avant = donnees(),
     .entree = entreeSansBudget("5", "4", "3\n1\n3\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 1 \n",
                     recap(kLigne1x3, totaux("30.00", "6.50", "6.00", "4.50") +
                                          "Attention : \n"
                                          "Dépassement de la charge autorisée de 0.50 kg.\n"
                                          "Dépassement du volume autorisé de 1.00 litres.\n")) +
               kMenu + caisse({.total = "30.00", .cagnotte = "6.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    // Chaque produit s'ajoute au total sans être arrondi d'abord : 820.59 puis
    // 86733.6 font 87554.1875 (87554.19) ; en arrondissant le second produit à
    // part, 87554.1953 (87554.20).
    {.nom = "totaux_sans_arrondi_du_produit_avant_l_addition",
     .avant = {{"articles.txt", kCatalogueProduitsArrondis}, {"client.txt", "12 3.50 0\n"}},
     .entree = entreeSansBudget("1000", "100000", "3\n4\n1609\n3\n5\n3054\n"),
     .sortie = kSansBudget + kMenu + kAjoutDe4 + kMenu +
               ajout("Contenu du panier : 4 5 \n",
                     recap(std::string(kLigne4) + kLigne5,
                           totaux("87554.19", "8758.92", "46.63", "87554.19"))) +
               kMenu + caisse({.total = "87554.19", .cagnotte = "8758.92"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = essai::Fichiers{{"articles.txt", kCatalogueProduitsArrondis},
                              {"client.txt", "12 8758.92 0\n"}}},
};

TABLE_DANS_LA_SUITE(Recapitulatif, Client, kRecap);

// --- Édition du panier et cagnotte --------------------------------------------

// Un article dont le prix fait tomber la part de cagnotte près d'un demi-centime :
// 3.50 + 0.1 x (5.05 x 3) vaut 5.01499987 par une seule multiplication-addition
// en double (affiché 5.01), mais 5.01500034 si l'on calcule tout en simple
// précision, 0.1f x ligne + cagnotte (affiché 5.02). Trouvé par une recherche
// sur les prix de 0.01 à 20.00 et les quantités de 1 à 3.
const char* const kCatalogueDemiCentime = "\t 3\t  1.00\t 1.00\t 5.05\n";
const char* const kCatalogueDemo101 = "\t 101\t  1.20\t 2.50\t 3.99\n";
const char* const kCatalogue425 = "\t 106\t  1.00\t 1.00\t 425.40\n";

const std::vector<Cas> kPanier = {
    // 3 x 10.00 crédite 3.00 ; passer à 1 reprend 2.00 ; supprimer reprend 1.00.
    {.nom = "credit_puis_reprises_ramenent_la_cagnotte",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "100", "3\n1\n3\n5\n1\n1\n1\n4\n1\n"),
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu + kInvitesAjout + kModifiee + kMenu +
               recap(kLigne1x1, totaux("10.00", "4.50", "2.00", "1.50")) + kMenu +
               kInviteSuppression + kSupprime + recap("", totaux("0.00", "3.50", "0.00", "0.00")) +
               kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = donnees()},
    // Panier 1x3, 2x1, 1x2 : la quantité change sur la première ligne de 1 (elle
    // reste, à 0), puis la suppression retire cette même première ligne.
    {.nom = "reference_sur_deux_lignes_seule_la_premiere_change",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "100", "3\n1\n3\n3\n2\n1\n3\n1\n2\n5\n1\n0\n1\n4\n1\n"),
     .sortie =
         kSansBudget + kMenu + kAjoutTroisDe1 + kMenu +
         ajout("Contenu du panier : 1 2 \n",
               recap(std::string(kLigne1x3) + kLigne2x1, totaux("33.30", "6.83", "7.00", "9.50"))) +
         kMenu +
         ajout("Contenu du panier : 1 2 1 \n", recap(std::string(kLigne1x3) + kLigne2x1 + kLigne1x2,
                                                     totaux("53.30", "8.83", "11.00", "12.50"))) +
         kMenu + kInvitesAjout + kModifiee + kMenu +
         recap(std::string(kLigne1x0) + kLigne2x1 + kLigne1x2,
               totaux("23.30", "5.83", "5.00", "8.00")) +
         kMenu + kInviteSuppression + kSupprime +
         recap(std::string(kLigne2x1) + kLigne1x2, totaux("23.30", "5.83", "5.00", "8.00")) +
         kMenu + caisse({.total = "23.30", .cagnotte = "5.83"}) + kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 5.83 0\n")},
    // Panier 1x3, 2x2 : la référence 2, qui n'est pas sur la première ligne,
    // passe à 1 puis part ; la ligne de 1 et sa part de cagnotte restent.
    {.nom = "reference_de_la_deuxieme_ligne_modifiee_puis_supprimee",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "100", "3\n1\n3\n3\n2\n2\n5\n2\n1\n1\n4\n2\n"),
     .sortie =
         kSansBudget + kMenu + kAjoutTroisDe1 + kMenu +
         ajout("Contenu du panier : 1 2 \n", recap(std::string(kLigne1x3) + kLigne2x2,
                                                   totaux("36.60", "7.16", "8.00", "14.50"))) +
         kMenu + kInvitesAjout + kModifiee + kMenu +
         recap(std::string(kLigne1x3) + kLigne2x1, totaux("33.30", "6.83", "7.00", "9.50")) +
         kMenu + kInviteSuppression + kSupprime +
         recap(kLigne1x3, totaux("30.00", "6.50", "6.00", "4.50")) + kMenu +
         caisse({.total = "30.00", .cagnotte = "6.50"}) + kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    {.nom = "references_refusees_a_l_ajout_a_la_suppression_et_a_la_modification",
     .avant = donnees(),
     .entree =
         entreeSansBudget("100", "100", "3\n99\n-1\nabc\n2\n-4\n1\n5\n10\n1\n2\n0\n4\n10\n2\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 2 \n",
                     recap(kLigne2x1, totaux("3.30", "3.83", "1.00", "5.00"))) +
               kMenu + kInvitesAjout + kModifiee + kMenu + kInviteSuppression + kSupprime +
               recap("", totaux("0.00", "3.50", "0.00", "0.00")) + kMenu +
               caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte + kAuRevoir,
     .erreur = std::string(kErreurArticle) + kErreurEntier + kErreurEntier + kErreurEntier +
               kErreurPasDansPanier + kErreurPasDansPanier + kErreurPasDansPanier,
     .apres = donnees()},
    {.nom = "reinitialiser_trois_lignes_puis_panier_deja_vide",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "100", "3\n1\n1\n3\n2\n2\n3\n10\n1\n6\n6\n1\n"),
     .sortie =
         kSansBudget + kMenu +
         ajout("Contenu du panier : 1 \n",
               recap(kLigne1x1, totaux("10.00", "4.50", "2.00", "1.50"))) +
         kMenu +
         ajout("Contenu du panier : 1 2 \n", recap(std::string(kLigne1x1) + kLigne2x2,
                                                   totaux("16.60", "5.16", "4.00", "11.50"))) +
         kMenu +
         ajout("Contenu du panier : 1 2 10 \n",
               recap(std::string(kLigne1x1) + kLigne2x2 + kLigne10x1,
                     totaux("17.10", "5.21", "8.00", "21.50"))) +
         kMenu + kReinitialise + kMenu + kReinitialise + kMenu +
         recap("", totaux("0.00", "3.50", "0.00", "0.00")) + kMenu +
         caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte + kAuRevoir,
     .apres = donnees()},
    {.nom = "part_de_cagnotte_au_demi_centime_pres",
     .avant = {{"articles.txt", kCatalogueDemiCentime}, {"client.txt", "12 3.50 0\n"}},
     .entree = entreeSansBudget("100", "100", "3\n3\n3\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 3 \n",
                     recap("3\t 3\t 1.00\t 1.00\t 5.05\t 3.00\t 3.00\t 15.15\n",
                           totaux("15.15", "5.01", "3.00", "3.00"))) +
               kMenu + caisse({.total = "15.15", .cagnotte = "5.01"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres =
         essai::Fichiers{{"articles.txt", kCatalogueDemiCentime}, {"client.txt", "12 5.01 0\n"}}},
    // Le taux est le double 0.1 : 0.1 x 59.85 (15 x 3.99) vaut 5.98499985, montré
    // 5.98 ; le taux pris en simple précision, 0.100000001, ferait 5.99.
    {.nom = "le_taux_de_la_cagnotte_est_le_double_un_dixieme",
     .avant = {{"articles.txt", kCatalogueDemo101}, {"client.txt", "12 0.00 0\n"}},
     .entree = entreeSansBudget("100", "100", "3\n101\n15\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 101 \n",
                     recap("101\t 15\t 1.20\t 2.50\t 3.99\t 18.00\t 37.50\t 59.85\n",
                           totaux("59.85", "5.98", "37.50", "18.00"))) +
               kMenu + caisse({.total = "59.85", .cagnotte = "5.98"}) + kQuestionCagnotte +
               kAuRevoir,
     .apres = essai::Fichiers{{"articles.txt", kCatalogueDemo101}, {"client.txt", "12 5.98 0\n"}}},
    // Crédit puis reprise de 74 x 425.40 : chaque mouvement est un seul fma en
    // double, arrondi une fois en simple précision ; la reprise tombe juste
    // sous zéro, et la cagnotte se montre et s'écrit -0.00.
    {.nom = "credit_puis_reprise_d_une_grosse_ligne_laisse_moins_zero",
     .avant = {{"articles.txt", kCatalogue425}, {"client.txt", "12 0.00 0\n"}},
     .entree = entreeSansBudget("100", "100", "3\n106\n74\n4\n106\n"),
     .sortie = kSansBudget + kMenu +
               ajout("Contenu du panier : 106 \n",
                     recap("106\t 74\t 1.00\t 1.00\t 425.40\t 74.00\t 74.00\t 31479.60\n",
                           totaux("31479.60", "3147.96", "74.00", "74.00"))) +
               kMenu + kInviteSuppression + kSupprime +
               recap("", totaux("0.00", "-0.00", "0.00", "0.00")) + kMenu +
               caisse({.total = "0.00", .cagnotte = "-0.00"}) + kQuestionCagnotte + kAuRevoir,
     .apres = essai::Fichiers{{"articles.txt", kCatalogue425}, {"client.txt", "12 -0.00 0\n"}}},
};

TABLE_DANS_LA_SUITE(Panier, Client, kPanier);

// --- Passage en caisse ----------------------------------------------------------

// Le client `num` fixe le budget `budget`, ajoute 3 articles 1 (30.00 euros) et
// quitte ; `reponses` répondent à la caisse.
std::string entreeTrente(const char* num, const char* budget, const char* reponses) {
  return std::string("2\n") + num + "\n1\n" + budget + "\n100\n100\n3\n1\n3\n9\n" + reponses;
}

// Tout ce qui précède la caisse ; `cagnotte` est celle du récapitulatif,
// `attention` ses avertissements.
std::string avantCaisseTrente(const char* cagnotte, const char* attention) {
  return kAvecBudget + kMenu +
         ajout("Contenu du panier : 1 \n",
               recap(kLigne1x3, totaux("30.00", cagnotte, "6.00", "4.50") + attention)) +
         kMenu;
}

const char* const kAttentionDix =
    "Attention : \n"
    "Dépassement du budget autorisé de 10.00 euros.\n";
const char* const kAssez =
    "Attention : Dépassement du budget autorisé de 10.00 euros.\n"
    "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour déduire le prix.\n";

const std::vector<Cas> kCaisse = {
    {.nom = "suspendu_au_dessus_du_budget",
     .avant = donnees(),
     .entree = entreeTrente("7", "20", ""),
     .sortie =
         avantCaisseTrente("4.00", kAttentionDix) + caisse({.total = "30.00", .budget = "20.00"}) +
         "Attention : Dépassement du budget autorisé de 10.00 euros.\n"
         "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n"
         "Payement non effectué.\n" +
         kAuRevoir,
     .apres = donneesApres("7 1.00 1\n", "7 4.00 1\n")},
    {.nom = "suspendu_dans_le_budget",
     .avant = donnees(),
     .entree = entreeTrente("7", "40", ""),
     .sortie = avantCaisseTrente("4.00", "") + caisse({.total = "30.00", .budget = "40.00"}) +
               "Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n"
               "Payement effectué.\n" +
               kAuRevoir,
     .apres = donneesApres("7 1.00 1\n", "7 4.00 1\n")},
    // Un état ni 0 ni 1 : la caisse suit les règles d'une cagnotte active (la
    // déduction est proposée et faite), mais n'affiche la cagnotte que pour l'état 0.
    {.nom = "etat_2_deduit_comme_actif_sans_ligne_de_cagnotte",
     .avant = donnees(),
     .entree = entreeTrente("9", "20", "1\n1.5\n"),
     .sortie = avantCaisseTrente("5.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00"}) +
               "Attention : Dépassement du budget autorisé de 10.00 euros.\n" + kPasAssez +
               kQuestionCagnotte + kInviteMontant + kDeduit +
               "Il vous reste 3.50 euros dans votre cagnotte.\n" + kAuRevoir,
     .apres = donneesApres("9 2.00 2\n", "9 3.50 2\n")},
    {.nom = "suspendu_sans_budget_panier_vide",
     .avant = donnees(),
     .entree = "2\n7\n0\n1\n1\n9\n",
     .sortie = kSansBudget + kMenu + caisse({.total = "0.00"}) +
               "Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n"
               "Payement effectué.\n" +
               kAuRevoir,
     .apres = donnees()},
    // Pas assez dans la cagnotte : la question générale suit, sans minimum, et
    // sans ligne de paiement.
    {.nom = "cagnotte_sous_l_exces_puis_question_generale",
     .avant = donnees(),
     .entree = entreeTrente("12", "20", "1\n2\n"),
     .sortie = avantCaisseTrente("6.50", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00", .cagnotte = "6.50"}) +
               "Attention : Dépassement du budget autorisé de 10.00 euros.\n" + kPasAssez +
               kQuestionCagnotte + kInviteMontant + kDeduit +
               "Il vous reste 4.50 euros dans votre cagnotte.\n" + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 4.50 0\n")},
    // Trois lignes, budget passé à la deuxième : deux avertissements derrière
    // "Attention : ".
    {.nom = "trois_lignes_deux_avertissements_de_budget",
     .avant = donnees(),
     .entree = "2\n12\n1\n15\n100\n100\n3\n1\n1\n3\n1\n1\n3\n2\n1\n9\n0\n",
     .sortie = kAvecBudget + kMenu +
               ajout("Contenu du panier : 1 \n",
                     recap(kLigne1x1, totaux("10.00", "4.50", "2.00", "1.50"))) +
               kMenu +
               ajout("Contenu du panier : 1 1 \n",
                     recap(std::string(kLigne1x1) + kLigne1x1,
                           totaux("20.00", "5.50", "4.00", "3.00") +
                               "Attention : \n"
                               "Dépassement du budget autorisé de 5.00 euros.\n")) +
               kMenu +
               ajout("Contenu du panier : 1 1 2 \n",
                     recap(std::string(kLigne1x1) + kLigne1x1 + kLigne2x1,
                           totaux("23.30", "5.83", "5.00", "8.00") +
                               "Attention : \n"
                               "Dépassement du budget autorisé de 5.00 euros.\n"
                               "Dépassement du budget autorisé de 8.30 euros.\n")) +
               kMenu + caisse({.total = "23.30", .budget = "15.00", .cagnotte = "5.83"}) +
               "Attention : Dépassement du budget autorisé de 5.00 euros.\n"
               "Dépassement du budget autorisé de 8.30 euros.\n" +
               kPasAssez + kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 5.83 0\n")},
    {.nom = "assez_dans_la_cagnotte_reponse_non",
     .avant = donnees(),
     .entree = entreeTrente("20", "20", "0\n"),
     .sortie = avantCaisseTrente("23.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00", .cagnotte = "23.00"}) + kAssez +
               kQuestionCagnotte + "Payement non effectué.\n" + kAuRevoir,
     .apres = donneesApres("20 20.00 0\n", "20 23.00 0\n")},
    // Réponse refusée, montant sous le minimum, montant négatif, puis
    // exactement l'excès, qui est accepté.
    {.nom = "assez_dans_la_cagnotte_minimum_redemande_puis_exces_exact",
     .avant = donnees(),
     .entree = entreeTrente("20", "20", "3\n1\n5\n-1\n10\n"),
     .sortie = avantCaisseTrente("23.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00", .cagnotte = "23.00"}) + kAssez +
               kQuestionCagnotte + kInviteMontant +
               "Montant minimum à déduire pour payer : 10.00\n" + kInviteMontant + kDeduit +
               "Il vous reste 13.00 euros dans votre cagnotte.\n" + "Payement effectué.\n" +
               kAuRevoir,
     .erreur = std::string(kErreurOuiNon) + kErreurMinimum + kErreurReel,
     .apres = donneesApres("20 20.00 0\n", "20 13.00 0\n")},
    // Au-dessus de la cagnotte : refusé par la déduction, l'invite revient, le
    // minimum vaut encore ; toute la cagnotte laisse 0.00.
    {.nom = "assez_dans_la_cagnotte_montant_au_dessus_redemande",
     .avant = donnees(),
     .entree = entreeTrente("20", "20", "1\n30\n4\n23\n"),
     .sortie = avantCaisseTrente("23.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00", .cagnotte = "23.00"}) + kAssez +
               kQuestionCagnotte + kInviteMontant + kInviteMontant +
               "Montant minimum à déduire pour payer : 10.00\n" + kInviteMontant + kDeduit +
               "Il vous reste 0.00 euros dans votre cagnotte.\n" + "Payement effectué.\n" +
               kAuRevoir,
     .erreur = std::string(kErreurInsuffisante) + kErreurMinimum,
     .apres = donneesApres("20 20.00 0\n", "20 0.00 0\n")},
    // Cagnotte (7.00 + 3.00) égale à l'excès : ni l'un ni l'autre message,
    // directement la question générale, sans minimum.
    {.nom = "cagnotte_egale_a_l_exces",
     .avant = donnees(),
     .entree = entreeTrente("4", "20", "1\n10\n"),
     .sortie = avantCaisseTrente("10.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00", .cagnotte = "10.00"}) +
               kQuestionCagnotte + kInviteMontant + kDeduit +
               "Il vous reste 0.00 euros dans votre cagnotte.\n" + kAuRevoir,
     .apres = donneesApres("4 7.00 0\n", "4 0.00 0\n")},
    // État 2 : règles actives sans la ligne de cagnotte.
    {.nom = "etat_deux_sans_ligne_de_cagnotte",
     .avant = donnees(),
     .entree = entreeTrente("9", "20", "0\n"),
     .sortie = avantCaisseTrente("5.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00"}) +
               "Attention : Dépassement du budget autorisé de 10.00 euros.\n" + kPasAssez +
               kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("9 2.00 2\n", "9 5.00 2\n")},
    // Question générale : au-dessus de la cagnotte, refus et fin de la caisse ;
    // zéro, la cagnotte reste telle quelle.
    {.nom = "question_generale_montant_au_dessus_de_la_cagnotte",
     .avant = donnees(),
     .entree = "2\n12\n0\n1\n1\n9\nx\n1\n100\n",
     .sortie = kSansBudget + kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) +
               kQuestionCagnotte + kInviteMontant + kAuRevoir,
     .erreur = std::string(kErreurOuiNon) + kErreurInsuffisante,
     .apres = donnees()},
    {.nom = "question_generale_montant_zero",
     .avant = donnees(),
     .entree = "2\n12\n0\n1\n1\n9\n1\n0\n",
     .sortie = kSansBudget + kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) +
               kQuestionCagnotte + kInviteMontant + kDeduit +
               "Il vous reste 3.50 euros dans votre cagnotte.\n" + kAuRevoir,
     .apres = donnees()},
};

TABLE_DANS_LA_SUITE(Caisse, Client, kCaisse);

// --- La caisse au centime ----------------------------------------------------------

// Le client 2 (cagnotte 0.00), budget 3.595 (montré 3.60), prend un article à
// 3.99 : la cagnotte vaut 0.399 (montrée 0.40), l'excès 0.395 (montré 0.39).
// `reponses` répondent à la caisse.
std::string entreeAuCentime(const char* reponses) {
  return std::string("2\n2\n1\n3.595\n100\n100\n3\n101\n1\n9\n") + reponses;
}

essai::Fichiers donneesAuCentime(const char* registre) {
  return {{"articles.txt", "\t 101\t  1.20\t 2.50\t 3.99\n"}, {"client.txt", registre}};
}

// Tout jusqu'à l'invite du montant.
const std::string kAvantMontantAuCentime =
    kAvecBudget + kMenu +
    ajout("Contenu du panier : 101 \n",
          recap("101\t 1\t 1.20\t 2.50\t 3.99\t 1.20\t 2.50\t 3.99\n",
                totaux("3.99", "0.40", "2.50", "1.20") +
                    "Attention : \n"
                    "Dépassement du budget autorisé de 0.39 euros.\n")) +
    kMenu + caisse({.total = "3.99", .budget = "3.60", .cagnotte = "0.40"}) +
    "Attention : Dépassement du budget autorisé de 0.39 euros.\n"
    "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour déduire le prix.\n" +
    kQuestionCagnotte + kInviteMontant;

// Cinq articles 101 (3.99) ajoutés, jusqu'aux totaux du récapitulatif.
const std::string kAjoutCinq101 =
    ajout("Contenu du panier : 101 \n",
          recap("101\t 5\t 1.20\t 2.50\t 3.99\t 6.00\t 12.50\t 19.95\n", ""));

// Les montants se comparent comme l'écran les montre : le minimum montré paie,
// la cagnotte montrée se prend toute, sans jamais déduire plus qu'elle.
const std::vector<Cas> kCaisseAuCentime = {
    {.nom = "la_cagnotte_montree_se_prend_toute",
     .avant = donneesAuCentime("2 0.00 0\n"),
     .entree = entreeAuCentime("1\n0.40\n"),
     .sortie = kAvantMontantAuCentime + kDeduit +
               "Il vous reste 0.00 euros dans votre cagnotte.\n" + "Payement effectué.\n" +
               kAuRevoir,
     .apres = donneesAuCentime("2 0.00 0\n")},
    {.nom = "sous_le_minimum_montre_refuse_puis_le_minimum_montre_paie",
     .avant = donneesAuCentime("2 0.00 0\n"),
     .entree = entreeAuCentime("1\n0.38\n0.39\n"),
     .sortie = kAvantMontantAuCentime + "Montant minimum à déduire pour payer : 0.39\n" +
               kInviteMontant + kDeduit + "Il vous reste 0.01 euros dans votre cagnotte.\n" +
               "Payement effectué.\n" + kAuRevoir,
     .erreur = kErreurMinimum,
     .apres = donneesAuCentime("2 0.01 0\n")},
    // 0.41 passe la cagnotte montrée : refusé par la déduction ; 0.404 est
    // montré 0.40 et ne prend que la cagnotte.
    {.nom = "au_dela_de_la_cagnotte_montree_refuse_puis_arrondi_a_elle",
     .avant = donneesAuCentime("2 0.00 0\n"),
     .entree = entreeAuCentime("1\n0.41\n0.404\n"),
     .sortie = kAvantMontantAuCentime + kInviteMontant + kDeduit +
               "Il vous reste 0.00 euros dans votre cagnotte.\n" + "Payement effectué.\n" +
               kAuRevoir,
     .erreur = kErreurInsuffisante,
     .apres = donneesAuCentime("2 0.00 0\n")},
    // 8.13 + 1.995 fait exactement 10.125 en simple précision, montré 10.12 :
    // taper 10.12 prend le demi-centime caché avec le reste, à la question avec
    // un minimum comme à la question générale ; 10.13 passe la cagnotte.
    {.nom = "le_demi_centime_cache_part_avec_la_cagnotte_montree",
     .avant = donneesAuCentime("1 8.13 0\n"),
     .entree = "2\n1\n1\n19.27\n100\n100\n3\n101\n5\n9\n1\n10.13\n10.12\n",
     .sortie = kAvecBudget + kMenu + kAjoutCinq101 + totaux("19.95", "10.12", "12.50", "6.00") +
               "Attention : \nDépassement du budget autorisé de 0.68 euros.\n" + kMenu +
               caisse({.total = "19.95", .budget = "19.27", .cagnotte = "10.12"}) +
               "Attention : Dépassement du budget autorisé de 0.68 euros.\n"
               "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour "
               "déduire le prix.\n" +
               kQuestionCagnotte + kInviteMontant + kInviteMontant + kDeduit +
               "Il vous reste 0.00 euros dans votre cagnotte.\n" + "Payement effectué.\n" +
               kAuRevoir,
     .erreur = kErreurInsuffisante,
     .apres = donneesAuCentime("1 0.00 0\n")},
    {.nom = "le_demi_centime_cache_part_aussi_a_la_question_generale",
     .avant = donneesAuCentime("1 8.13 0\n"),
     .entree = "2\n1\n0\n100\n100\n3\n101\n5\n9\n1\n10.12\n",
     .sortie = kSansBudget + kMenu + kAjoutCinq101 + totaux("19.95", "10.12", "12.50", "6.00") +
               kMenu + caisse({.total = "19.95", .cagnotte = "10.12"}) + kQuestionCagnotte +
               kInviteMontant + kDeduit + "Il vous reste 0.00 euros dans votre cagnotte.\n" +
               kAuRevoir,
     .apres = donneesAuCentime("1 0.00 0\n")},
    // Un montant qui n'est pas la cagnotte montrée se déduit tel quel : 10.11
    // laisse 0.015, montré 0.02.
    {.nom = "un_centime_de_moins_que_la_cagnotte_montree_se_deduit_tel_quel",
     .avant = donneesAuCentime("1 8.13 0\n"),
     .entree = "2\n1\n0\n100\n100\n3\n101\n5\n9\n1\n10.11\n",
     .sortie = kSansBudget + kMenu + kAjoutCinq101 + totaux("19.95", "10.12", "12.50", "6.00") +
               kMenu + caisse({.total = "19.95", .cagnotte = "10.12"}) + kQuestionCagnotte +
               kInviteMontant + kDeduit + "Il vous reste 0.02 euros dans votre cagnotte.\n" +
               kAuRevoir,
     .apres = donneesAuCentime("1 0.02 0\n")},
};

TABLE_DANS_LA_SUITE(CaisseAuCentime, Client, kCaisseAuCentime);

// --- Fin de l'entrée ---------------------------------------------------------

const std::vector<Cas> kFinDeSaisie = {
    // Pendant la mise en place : rien n'est enregistré, pas d'au revoir.
    {.nom = "au_numero", .avant = donnees(), .entree = "2\n", .sortie = kDebut + kNumero},
    {.nom = "au_numero_apres_un_refus",
     .avant = donnees(),
     .entree = "2\n99\n",
     .sortie = kDebut + kNumero,
     .erreur = kErreurNumero},
    {.nom = "au_budget",
     .avant = donnees(),
     .entree = "2\n12\n1\n",
     .sortie = kDebut + kNumero + kQuestionBudget + kInviteBudget},
    {.nom = "a_la_charge",
     .avant = donnees(),
     .entree = "2\n12\n0\n10\n",
     .sortie = kDebut + kNumero + kQuestionBudget + kVolume + kCharge},
    // Au menu : enregistré comme au choix 9, sans passer en caisse.
    {.nom = "au_menu_apres_un_ajout",
     .avant = donnees(),
     .entree = "2\n12\n0\n100\n100\n3\n1\n3\n",
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    // Dans une addition, à la quantité : seule l'addition précédente compte.
    {.nom = "dans_un_ajout_a_la_quantite",
     .avant = donnees(),
     .entree = "2\n12\n0\n100\n100\n3\n1\n3\n3\n2\n",
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu + kInvitesAjout + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    // Dans une suppression, à la référence : rien n'est retiré, et le
    // récapitulatif qui suit d'ordinaire la suppression ne vient pas.
    {.nom = "dans_une_suppression_a_la_reference",
     .avant = donnees(),
     .entree = "2\n12\n0\n100\n100\n3\n1\n3\n4\n",
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu + kInviteSuppression + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    {.nom = "dans_une_modification_a_la_quantite",
     .avant = donnees(),
     .entree = "2\n12\n0\n100\n100\n3\n1\n3\n5\n1\n",
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu + kInvitesAjout + kAuRevoir,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    // Dans la caisse : aucune déduction, les crédits restent.
    {.nom = "dans_la_caisse_a_la_question",
     .avant = donnees(),
     .entree = entreeTrente("20", "20", ""),
     .sortie = avantCaisseTrente("23.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00", .cagnotte = "23.00"}) + kAssez +
               kQuestionCagnotte + kAuRevoir,
     .apres = donneesApres("20 20.00 0\n", "20 23.00 0\n")},
    {.nom = "dans_la_caisse_au_montant_minimum",
     .avant = donnees(),
     .entree = entreeTrente("20", "20", "1\n5\n"),
     .sortie = avantCaisseTrente("23.00", kAttentionDix) +
               caisse({.total = "30.00", .budget = "20.00", .cagnotte = "23.00"}) + kAssez +
               kQuestionCagnotte + kInviteMontant +
               "Montant minimum à déduire pour payer : 10.00\n" + kInviteMontant + kAuRevoir,
     .erreur = kErreurMinimum,
     .apres = donneesApres("20 20.00 0\n", "20 23.00 0\n")},
};

TABLE_DANS_LA_SUITE(FinDeSaisie, Client, kFinDeSaisie);

// --- Ce qui ferait perdre de l'argent ou des données ------------------------------

const char* const kErreurMontant =
    "\033[31mERREUR : Une ligne du panier ne peut pas dépasser 100000.00 euros. Veuillez entrer "
    "une quantité plus petite :\033[0m ";

// 10000 fois l'article 1 (10.00) : 100000.00, la plus forte ligne admise.
const char* const kLigne1x10000 =
    "1\t 10000\t 1.50\t 2.00\t 10.00\t 15000.00\t 20000.00\t 100000.00\n";

std::string registreDeCentCinquante() {
  std::string texte = kRegistre;
  for (int num = 100; num < 245; ++num) texte += std::to_string(num) + " 1.00 0\n";
  return texte;
}

const std::vector<Cas> kSauvegardes = {
    // En simple précision 1e-50 vaut 0, qui voudrait dire « pas de budget ».
    {.nom = "budget_nul_en_simple_precision_refuse",
     .avant = donnees(),
     .entree = "2\n12\n1\n1e-50\n5\n100\n100\n9\n0\n",
     .sortie = kAvecBudget + kMenu +
               caisse({.total = "0.00", .budget = "5.00", .cagnotte = "3.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .erreur = kErreurBudget,
     .apres = donnees()},
    // Ajoutée puis retirée, la ligne la plus forte rend la cagnotte enregistrée intacte.
    {.nom = "ligne_a_la_borne_ajoutee_puis_retiree_rend_la_cagnotte",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "100", "3\n1\n10000\n4\n1\n"),
     .sortie =
         kSansBudget + kMenu +
         ajout("Contenu du panier : 1 \n",
               recap(kLigne1x10000, totaux("100000.00", "10003.50", "20000.00", "15000.00") +
                                        "Attention : \n"
                                        "Dépassement de la charge autorisée de 14900.00 kg.\n"
                                        "Dépassement du volume autorisé de 19900.00 litres.\n")) +
         kMenu + kInviteSuppression + kSupprime +
         recap("", totaux("0.00", "3.50", "0.00", "0.00")) + kMenu +
         caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte + kAuRevoir,
     .apres = donnees()},
    // Au-delà, la cagnotte naîtrait de rien : 1000000000 fois un article, ajouté
    // puis retiré, la faisait passer de 3.50 à des centaines d'euros.
    {.nom = "ligne_au_dela_de_la_borne_refusee",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "100", "3\n1\n10001\n1000000000\n2147483647\n3\n"),
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu +
               caisse({.total = "30.00", .cagnotte = "6.50"}) + kQuestionCagnotte + kAuRevoir,
     .erreur = std::string(kErreurMontant) + kErreurMontant + kErreurMontant,
     .apres = donneesApres("12 3.50 0\n", "12 6.50 0\n")},
    {.nom = "quantite_changee_au_dela_de_la_borne_refusee",
     .avant = donnees(),
     .entree = entreeSansBudget("100", "100", "3\n1\n3\n5\n1\n10001\n2\n"),
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu + kInvitesAjout + kModifiee + kMenu +
               caisse({.total = "20.00", .cagnotte = "5.50"}) + kQuestionCagnotte + kAuRevoir,
     .erreur = kErreurMontant,
     .apres = donneesApres("12 3.50 0\n", "12 5.50 0\n")},
    // Un registre lu en partie n'est pas réécrit : la visite le dit, au
    // chargement puis à la fin, et le fichier garde toutes ses lignes.
    {.nom = "registre_de_cent_cinquante_clients_garde_ses_lignes",
     .avant = donnees(registreDeCentCinquante()),
     .entree = entreeSansBudget("100", "100", "3\n1\n3\n"),
     .sortie = kSansBudget + kMenu + kAjoutTroisDe1 + kMenu +
               caisse({.total = "30.00", .cagnotte = "6.50"}) + kQuestionCagnotte + kAuRevoir,
     .erreur = essai::tablePleine("donnee/client.txt") + essai::kRegistreNonReecrit},
    {.nom = "registre_avec_une_cagnotte_illisible",
     .avant = donnees(kRegistre + "21 abc 0\n22 1.00 0\n"),
     .entree = entreeSansBudget("100", "100", ""),
     .sortie = kSansBudget + kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) +
               kQuestionCagnotte + kAuRevoir,
     .erreur = essai::arretDeLecture("donnee/client.txt", 6) + essai::kRegistreNonReecrit},
    // La visite n'écrit jamais le catalogue : seul le chargement en parle.
    {.nom = "catalogue_incomplet_seul_le_chargement_le_dit",
     .avant = {{"articles.txt", std::string(kCatalogue) + "\t 11\t  1e39\t 1.00\t 1.00\n"},
               {"client.txt", kRegistre}},
     .entree = entreeSansBudget("100", "100", ""),
     .sortie = kSansBudget + kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) +
               kQuestionCagnotte + kAuRevoir,
     .erreur = essai::arretDeLecture("donnee/articles.txt", 4)},
};

TABLE_DANS_LA_SUITE(Sauvegarde, Client, kSauvegardes);

// --- Cas sans issue ------------------------------------------------------------

// 100 lignes de quantité 0, puis une 101e tentative refusée avant toute invite :
// le 9 qui suit est bien lu comme un choix du menu. Avec `puisRetirer`, la
// première ligne du panier plein part ensuite, avant la caisse.
Cas panierPlein(bool puisRetirer = false) {
  Cas cas{.nom = puisRetirer ? "panier_plein_de_cent_lignes_puis_une_retiree"
                             : "panier_plein_de_cent_lignes",
          .avant = donnees()};
  cas.entree = "2\n12\n0\n10\n10\n";
  cas.sortie = kSansBudget + kMenu;
  std::string contenu = "Contenu du panier : ";
  std::string lignes;
  for (int i = 0; i < TAILLE_MAX; ++i) {
    cas.entree += "3\n1\n0\n";
    contenu += "1 ";
    lignes += kLigne1x0;
    cas.sortie +=
        ajout(contenu + "\n", recap(lignes, totaux("0.00", "3.50", "0.00", "0.00"))) + kMenu;
  }
  cas.entree += "3\n";
  cas.sortie += kMenu;
  if (puisRetirer) {
    cas.entree += "4\n1\n";
    lignes.erase(0, std::string(kLigne1x0).size());
    cas.sortie += kInviteSuppression + std::string(kSupprime) +
                  recap(lignes, totaux("0.00", "3.50", "0.00", "0.00")) + kMenu;
  }
  cas.entree += "9\n0\n";
  cas.sortie += caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte + kAuRevoir;
  cas.erreur = kErreurPanierPlein;
  cas.apres = donnees();
  return cas;
}

const std::vector<Cas> kSansIssue = {
    {.nom = "registre_vide",
     .avant = donnees(""),
     .entree = "2\n12\n",
     .sortie = kDebut,
     .erreur = kErreurAucunClient},
    {.nom = "registre_absent",
     .avant = {{"articles.txt", kCatalogue}},
     .entree = "2\n12\n",
     .sortie = kDebut,
     .erreur = std::string(kFopenAbsent) + kErreurAucunClient},
    {.nom = "panier_vide_pour_supprimer_et_modifier",
     .avant = donnees(),
     .entree = "2\n12\n0\n1\n1\n4\n5\n9\n0\n",
     .sortie = kSansBudget + kMenu + recap("", totaux("0.00", "3.50", "0.00", "0.00")) + kMenu +
               kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .erreur = std::string(kErreurPanierVide) + kErreurPanierVide,
     .apres = donnees()},
    {.nom = "catalogue_vide",
     .avant = {{"articles.txt", ""}, {"client.txt", kRegistre}},
     .entree = "2\n12\n0\n1\n1\n3\n9\n0\n",
     .sortie = kSansBudget + kMenu + kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) +
               kQuestionCagnotte + kAuRevoir,
     .erreur = kErreurAucunArticle},
    // Catalogue absent : la liste n'a que ses en-têtes, et l'interface du
    // client ne crée pas le fichier.
    {.nom = "catalogue_absent",
     .avant = {{"client.txt", kRegistre}},
     .entree = "2\n12\n0\n1\n1\n3\n2\n9\n0\n",
     .sortie = kSansBudget + kMenu + kMenu +
               "\t Liste des articles\n\n"
               "\t Ref\t Poids\t Volume\t Prix\n" +
               kMenu + caisse({.total = "0.00", .cagnotte = "3.50"}) + kQuestionCagnotte +
               kAuRevoir,
     .erreur = std::string(kFopenAbsent) + kErreurAucunArticle},
    panierPlein(),
    panierPlein(true),
};

TABLE_DANS_LA_SUITE(SansIssue, Client, kSansIssue);

// --- supprimer_article, hors du programme ---------------------------------------

struct Donnees {
  std::array<int, TAILLE_MAX> refPanier{5, 7, 5};
  std::array<int, TAILLE_MAX> quantite{2, 1, 4};
  int nbPanier = 3;
  std::array<int, TAILLE_MAX> ref{7, 5};
  std::array<float, TAILLE_MAX> prix{1.0f, 10.0f};
  std::array<int, TAILLE_MAX> num{3, 8};
  std::array<float, TAILLE_MAX> cagnotte{1.0f, 5.0f};
};

TEST(SupprimerArticle, RetireLaPremiereLigneEtReprendSaPart) {
  Donnees d;
  supprimer_article(d.refPanier, d.quantite, d.nbPanier, 5, 8, d.num, 2, d.ref, d.prix, d.cagnotte);
  EXPECT_EQ(d.nbPanier, 2);
  EXPECT_EQ(d.refPanier[0], 7);
  EXPECT_EQ(d.quantite[0], 1);
  EXPECT_EQ(d.refPanier[1], 5);
  EXPECT_EQ(d.quantite[1], 4);
  // 0.1 x (10 x 2) repris au client 8, rien au client 3.
  EXPECT_FLOAT_EQ(d.cagnotte[1], 3.0f);
  EXPECT_EQ(d.cagnotte[0], 1.0f);
}

TEST(SupprimerArticle, DerniereLigneEtClientAbsent) {
  Donnees d;
  supprimer_article(d.refPanier, d.quantite, d.nbPanier, 7, 8, d.num, 2, d.ref, d.prix, d.cagnotte);
  supprimer_article(d.refPanier, d.quantite, d.nbPanier, 5, 42, d.num, 2, d.ref, d.prix,
                    d.cagnotte);
  EXPECT_EQ(d.nbPanier, 1);
  EXPECT_EQ(d.refPanier[0], 5);
  EXPECT_EQ(d.quantite[0], 4);
  // Seule la première suppression touche une cagnotte : 5 - 0.1 x 1.
  EXPECT_FLOAT_EQ(d.cagnotte[1], 4.9f);
  EXPECT_EQ(d.cagnotte[0], 1.0f);
}

// --- La borne d'une ligne, hors du programme -------------------------------------

// "%.2f" d'une cagnotte, relu en nombre : 0.00 et -0.00 sont la même cagnotte.
double auCentime(float cagnotte) {
  std::array<char, 64> texte{};
  (void)std::snprintf(texte.data(), texte.size(), "%.2f", static_cast<double>(cagnotte));
  return std::strtod(texte.data(), nullptr);
}

// Sous la borne, ajouter une ligne puis la retirer, ou changer sa quantité puis
// la remettre, rend la cagnotte au centime, par les calculs mêmes du panier.
// MAGASIN_TIRAGES_CAGNOTTE=N en fait N (20 millions ont été mesurés).
TEST(Cagnotte, AllerRetourSousLaBorneRendLaCagnotteAuCentime) {
  const char* demande = std::getenv("MAGASIN_TIRAGES_CAGNOTTE");
  const long tirages = demande != nullptr ? std::strtol(demande, nullptr, 10) : 300000;
  essai::TiragesDeCagnotte tirage(2026);
  long echecs = 0;
  for (long i = 0; i < tirages; ++i) {
    const auto [cagnotte, prix, quantite, autre] = tirage.suivant();
    if (!montantDeLigneAdmis(prix, quantite) || !montantDeLigneAdmis(prix, autre)) continue;
    // Les mouvements mêmes des écrans du panier : ajout, changement de
    // quantité et retour, retrait.
    const float solde =
        cagnotteApresRetrait(cagnotteApresAjout(cagnotte, prix, quantite), prix, quantite);
    const float change = cagnotteApresRetrait(
        cagnotteApresChangement(
            cagnotteApresChangement(cagnotteApresAjout(cagnotte, prix, quantite), prix, quantite,
                                    autre),
            prix, autre, quantite),
        prix, quantite);
    if (auCentime(solde) != auCentime(cagnotte) || auCentime(change) != auCentime(cagnotte)) {
      if (++echecs <= 5) {
        ADD_FAILURE() << "cagnotte " << auCentime(cagnotte) << ", " << quantite << " x " << prix
                      << " (puis " << autre << ") : " << solde << " / " << change;
      }
    }
  }
  EXPECT_EQ(echecs, 0);
}

// La caisse juge les montants comme l'écran les montre : par le texte même de
// "%.2f", relu, aux moitiés exactes (0.125 est montré 0.12), aux voisins de
// chaque centime et sur des montants au hasard. Le montant montré comme la
// cagnotte la prend toute ; tout autre se déduit tel quel.
TEST(Cagnotte, LaCaisseJugeAuCentimeCommeLEcranMontre) {
  std::vector<float> valeurs = {0.0f,   0.125f, 0.375f, 0.395f,  0.399f, 0.40f, 0.005f,
                                0.015f, 2.675f, 1.005f, 99.995f, 1e-45f, 12.40f};
  for (int centimes = 0; centimes <= 300; ++centimes) {
    const float valeur = static_cast<float>(centimes) / 100.0f + 0.005f;
    valeurs.insert(valeurs.end(),
                   {std::nextafter(valeur, 0.0f), valeur, std::nextafter(valeur, 10.0f)});
  }
  std::mt19937_64 hasard(2026);
  std::uniform_real_distribution<float> montant(0.0f, 50.0f);
  for (int i = 0; i < 2000; ++i) valeurs.push_back(montant(hasard));
  long ecarts = 0;
  for (std::size_t i = 0; i < valeurs.size(); ++i) {
    const float tape = valeurs[i];
    for (const float autre :
         {valeurs[(i * 7 + 1) % valeurs.size()], valeurs[(i + 1) % valeurs.size()], tape}) {
      const bool couvre = auCentime(tape) >= auCentime(autre);
      const float deduit = montantADeduire(tape, autre);
      const bool juste = couvreLExces(tape, autre) == couvre &&
                         deduit == (auCentime(tape) == auCentime(autre) ? autre : tape);
      if (!juste && ++ecarts <= 5) {
        ADD_FAILURE() << "tapé " << tape << ", montré " << auCentime(tape) << " ; l'autre " << autre
                      << ", montré " << auCentime(autre) << " ; déduit " << deduit;
      }
    }
  }
  EXPECT_EQ(ecarts, 0);
}

TEST(Cagnotte, LaBorneRefuseCeQuiCreaitDeLArgent) {
  EXPECT_TRUE(montantDeLigneAdmis(10.0f, 10000));
  EXPECT_FALSE(montantDeLigneAdmis(10.0f, 10001));
  EXPECT_TRUE(montantDeLigneAdmis(0.0f, 2147483647));
  EXPECT_FALSE(montantDeLigneAdmis(1.03f, 1000000000));
  EXPECT_FALSE(montantDeLigneAdmis(-20.0f, 10000));
  EXPECT_FALSE(montantDeLigneAdmis(3.0e38f, 2));  // infini
}

// --- L'issue de la caisse, hors du programme --------------------------------------

struct CasCaisse {
  const char* nom;
  float total;
  float budget;
  float cagnotte;
  int etat;
  IssueCaisse issue;
};

void PrintTo(const CasCaisse& cas, std::ostream* flux) { *flux << cas.nom; }

class IssueDeLaCaisse : public testing::TestWithParam<CasCaisse> {};

TEST_P(IssueDeLaCaisse, UneIssueParCas) {
  const CasCaisse& cas = GetParam();
  EXPECT_EQ(issueDeLaCaisse(cas.total, cas.budget, cas.cagnotte, cas.etat), cas.issue);
}

using enum IssueCaisse;
const float kAuDessousDeUnQuart = std::nextafter(0.25f, 0.0f);
const float kAuDessusDeUnQuart = std::nextafter(0.25f, 1.0f);

INSTANTIATE_TEST_SUITE_P(
    Table, IssueDeLaCaisse,
    testing::Values(
        CasCaisse{"suspendue_au_dela_du_budget", 30, 20, 50, 1, suspendueAuDelaDuBudget},
        CasCaisse{"suspendue_sans_budget", 30, -1, 0, 1, suspendue},
        CasCaisse{"suspendue_budget_nul_vaut_pas_de_budget", 30, 0, 0, 1, suspendue},
        CasCaisse{"suspendue_total_egal_au_budget", 20, 20, 0, 1, suspendue},
        CasCaisse{"suspendue_panier_vide", 0, 20, 0, 1, suspendue},
        CasCaisse{"active_cagnotte_sous_l_exces", 30, 20, 5, 0, cagnotteInsuffisante},
        CasCaisse{"active_cagnotte_au_dessus_de_l_exces", 30, 20, 15, 0, cagnotteSuffisante},
        CasCaisse{"active_cagnotte_egale_a_l_exces", 30, 20, 10, 0, questionGenerale},
        CasCaisse{"active_sans_budget", 30, -1, 0, 0, questionGenerale},
        CasCaisse{"active_budget_nul_vaut_pas_de_budget", 30, 0, 0, 0, questionGenerale},
        CasCaisse{"active_total_egal_au_budget", 20, 20, 0, 0, questionGenerale},
        CasCaisse{"active_panier_vide", 0, 20, 3.5f, 0, questionGenerale},
        // Au plus près de l'égalité, en simple précision : l'excès vaut 0.25.
        CasCaisse{"un_cran_sous_l_exces", 1.5f, 1.25f, kAuDessousDeUnQuart, 0,
                  cagnotteInsuffisante},
        CasCaisse{"juste_l_exces", 1.5f, 1.25f, 0.25f, 0, questionGenerale},
        // Un cran au-dessus, la somme budget + cagnotte se perd dans l'arrondi : pas « assez ».
        CasCaisse{"un_cran_au_dessus_de_l_exces_perdu_dans_la_somme", 1.5f, 1.25f,
                  kAuDessusDeUnQuart, 0, questionGenerale},
        CasCaisse{"assez_au_dessus_de_l_exces_pour_que_la_somme_le_voie", 1.5f, 1.25f,
                  0.25f + 0x1p-23f, 0, cagnotteSuffisante},
        CasCaisse{"total_un_cran_au_dessus_du_budget", std::nextafter(20.0f, 30.0f), 20, 0, 0,
                  cagnotteInsuffisante},
        // Un état ni 0 ni 1 suit les règles d'une cagnotte active.
        CasCaisse{"etat_2_cagnotte_sous_l_exces", 30, 20, 5, 2, cagnotteInsuffisante},
        CasCaisse{"etat_2_cagnotte_au_dessus_de_l_exces", 30, 20, 15, 2, cagnotteSuffisante},
        CasCaisse{"etat_moins_1_sans_budget", 30, -1, 0, -1, questionGenerale}),
    [](const testing::TestParamInfo<CasCaisse>& cas) { return std::string(cas.param.nom); });

}  // namespace
