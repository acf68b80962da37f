// Le lancement : choix de l'interface et fin de l'entrée avant toute interface.

#include <gtest/gtest.h>

#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/table.hpp"

namespace {

using essai::Cas;

const std::string& kChoix = essai::kChoixInterface;
const char* const kRefus =
    "ERREUR : Veuillez entrer un choix valide (1 ou 2) : Vous choisissez l'interface n°: ";

// Builds the expected text: the question once, then one kRefus per refused entry. Since kRefus
// already ends by asking again, the question is not repeated: choix(4) covers 0, 3, -1 and abc.
std::string choix(int refus) {
  std::string texte = kChoix;
  for (int i = 0; i < refus; ++i) texte += kRefus;
  return texte;
}

const essai::Fichiers kMdp = {{"mdp.txt", "Qbuspo 1"}};

const std::vector<Cas> kCas = {
    {.nom = "entree_vide_ne_lance_rien", .entree = "", .sortie = choix(0)},
    {.nom = "lignes_vides_sans_plainte", .entree = "\n\n   \n", .sortie = choix(0)},
    {.nom = "zero_trois_moins_un_et_mot_refuses", .entree = "0\n3\n-1\nabc\n", .sortie = choix(4)},
    {.nom = "reste_de_la_ligne_jete_apres_refus", .entree = "9 1 1\n", .sortie = choix(1)},
    {.nom = "hors_32_bits_refuse", .entree = "4294967297\n", .sortie = choix(1)},
    {.nom = "fin_au_mot_de_passe_ne_lance_rien",
     .avant = kMdp,
     .entree = "1\n",
     .sortie = essai::kConnexionResponsable},
    {.nom = "mauvais_mot_de_passe_et_fin",
     .avant = kMdp,
     .entree = "  +1\nPatron1\n",
     .sortie = essai::kConnexionResponsable + essai::kRefusConnexion},
    {.nom = "fichier_du_mot_de_passe_absent",
     .entree = "1 Patron\n",
     .sortie = essai::kConnexionResponsable + "\t Problème ouverture fichier !\n"},
};

SUITE_DE_CAS(Demarrage)

TABLE_DANS_LA_SUITE(Table, Demarrage, kCas);

}  // namespace

namespace {

// Les deux flux dans un même fichier se lisent comme à l'écran : la sortie
// standard est vidée avant chaque message d'erreur.
TEST(OrdreDesFlux, SortieEtErreurSeSuiventCommeAuTerminal) {
  // One entry per question: 2 opens the client interface, -1 is not positive, 99 is not in
  // client.txt, 1 is. Then come 0 for the budget, 5 and 5 for volume and load, 8 refused by the
  // menu, 9 to pay and 0 for the last question.
  const essai::Resultat resultat =
      essai::lancer({.entree = "2\n-1\n99\n1\n0\n5\n5\n8\n9\n0\n",
                     .avant = {{"articles.txt", ""}, {"client.txt", "1 2.50 0\n"}},
                     .fluxMeles = true});
  const std::string& menu = essai::kMenuClient;
  EXPECT_EQ(
      essai::visible(resultat.sortie),
      essai::visible(
          essai::kInterfaceClient + essai::kInviteNumeroClient +
          "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m " +
          "\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m " +
          essai::kQuestionBudget + essai::kInviteVolume + essai::kInviteCharge + menu +
          essai::kVousChoisissez + "\033[31mERREUR : Veuillez entrer un choix valide :\033[0m " +
          "Prix total à payer: 0.00 euros\n" + "Cagnotte totale : 2.50 euros\n" +
          essai::kQuestionCagnotte + essai::kAuRevoir));
  // Refused entries leave the exit status at 0.
  EXPECT_EQ(resultat.statut, 0);
}

}  // namespace
