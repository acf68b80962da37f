// Sur un vrai terminal (pseudo-terminal) : chaque invite est visible avant que
// le programme n'attende, erreurs et invites arrivent dans l'ordre, avec les
// couleurs attendues.

#include "support/terminal.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/ecrans.hpp"

namespace {

using essai::Terminal;

const essai::Lancement kDonnees = {.avant = {
                                       {"articles.txt", "\t 101\t  1.20\t 2.50\t 3.99\n"},
                                       {"client.txt", "1 12.40 0\n"},
                                       {"mdp.txt", "pdjdvlq 3"},  // magasin
                                   }};

TEST(Terminal, VisiteDuClientInvitesVisiblesEtErreursEnRouge) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.attendre("Vous choisissez l'interface n°: "));
  ASSERT_TRUE(terminal.taper("2\n"));
  ASSERT_TRUE(terminal.attendre(essai::kInviteNumeroClient));
  ASSERT_TRUE(terminal.taper("abc\n"));
  ASSERT_TRUE(terminal.attendre(
      "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m "));
  ASSERT_TRUE(terminal.taper("99\n"));
  ASSERT_TRUE(
      terminal.attendre("\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m "));
  ASSERT_TRUE(terminal.taper("1\n"));
  ASSERT_TRUE(terminal.attendre("(1 pour Oui, 0 pour Non) : "));
  ASSERT_TRUE(terminal.taper("0\n"));
  ASSERT_TRUE(terminal.attendre(essai::kInviteVolume));
  ASSERT_TRUE(terminal.taper("-1\n"));
  ASSERT_TRUE(terminal.attendre(
      "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m "));
  ASSERT_TRUE(terminal.taper("10\n"));
  ASSERT_TRUE(terminal.attendre(essai::kInviteCharge));
  ASSERT_TRUE(terminal.taper("10\n"));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  ASSERT_TRUE(terminal.taper("8\n"));
  ASSERT_TRUE(terminal.attendre("\033[31mERREUR : Veuillez entrer un choix valide :\033[0m "));
  ASSERT_TRUE(terminal.taper("3\n"));
  ASSERT_TRUE(terminal.attendre(essai::kInviteReference));
  ASSERT_TRUE(terminal.taper("101\n"));
  ASSERT_TRUE(terminal.attendre(essai::kInviteQuantite));
  ASSERT_TRUE(terminal.taper("2\n"));
  ASSERT_TRUE(terminal.attendre("Charge Actuelle: 2.40 kg\n", false));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  ASSERT_TRUE(terminal.taper("9\n"));
  ASSERT_TRUE(terminal.attendre(essai::kQuestionCagnotte));
  ASSERT_TRUE(terminal.taper("0\n"));
  ASSERT_TRUE(terminal.attendre(essai::kAuRevoir));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
}

TEST(Terminal, LeMotDePasseNeSAffichePas) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.jusquAuMotDePasse());
  const std::size_t debut = terminal.position();
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  const std::string apres = terminal.ecranDepuis(debut);
  EXPECT_EQ(apres.find("magasin"), std::string::npos) << essai::visible(apres);
  // Le retour à la ligne, tapé sans écho, est rendu avant le cadre.
  EXPECT_EQ(apres.rfind("\r\n+----", 0), 0u) << essai::visible(apres);
  ASSERT_TRUE(terminal.taper("12\n"));
  ASSERT_TRUE(terminal.attendre(essai::kAuRevoir));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
}

TEST(Terminal, LaSaisieDeNouveauReapparaitApresLeMotDePasse) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.jusquAuMotDePasse());
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  ASSERT_TRUE(terminal.taper("4\n"));
  // Le choix tapé se voit de nouveau, suivi de la liste.
  ASSERT_TRUE(terminal.attendre("4\n\t Liste des clients\n", false));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  ASSERT_TRUE(terminal.taper("12\n"));
  ASSERT_TRUE(terminal.attendre(essai::kAuRevoir));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
}

// Un signal pendant la saisie masquée du mot de passe : l'écho revient, et le
// terminal ne reste pas muet derrière le programme.
TEST(Terminal, UnSignalAuMotDePasseRendLEcho) {
  for (const int numero : {SIGTERM, SIGHUP, SIGINT}) {
    Terminal terminal(kDonnees);
    ASSERT_TRUE(terminal.jusquAuMotDePasse());
    EXPECT_FALSE(terminal.echo()) << "signal " << numero;
    terminal.signaler(numero);
    EXPECT_EQ(terminal.attendreLaFin(), 0) << "signal " << numero;
    EXPECT_TRUE(terminal.echo()) << "signal " << numero;
  }
}

// Ctrl-C tapé au clavier, pendant la saisie masquée d'un nouveau mot de passe :
// l'écho revient, et la session enregistre ce que quitter enregistre.
TEST(Terminal, CtrlCEnregistreCommeQuitter) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.jusquAuMotDePasse());
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  ASSERT_TRUE(terminal.taper("8\n"));
  ASSERT_TRUE(terminal.attendre("\t Veuillez entrer le numéro du nouveau client\n"));
  ASSERT_TRUE(terminal.taper("5\n"));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  ASSERT_TRUE(terminal.taper("11\n0\n"));
  ASSERT_TRUE(terminal.attendre("SEULEMENT DES LETTRES\n\t"));
  EXPECT_FALSE(terminal.echo());
  ASSERT_TRUE(terminal.taper("\x03"));
  ASSERT_TRUE(terminal.attendre(essai::kSauvegardes + essai::kAuRevoir));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
  EXPECT_TRUE(terminal.echo());
  EXPECT_EQ(terminal.fichier("client.txt"), "1 12.40 0\n5 0.00 0\n");
  EXPECT_EQ(terminal.fichier("mdp.txt"), "pdjdvlq 3");
}

}  // namespace
