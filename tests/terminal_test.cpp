// Sur un vrai terminal (pseudo-terminal) : chaque invite est visible avant que
// le programme n'attende, erreurs et invites arrivent dans l'ordre, avec les
// couleurs attendues.

#include "support/terminal.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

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

// Saisie sur le terminal, sortie dans un fichier : le retour à la ligne rendu
// après le mot de passe tapé sans écho est pour l'écran seul, le fichier n'en
// a rien. Tout est tapé d'avance : le terminal rend une ligne par lecture, et
// le mot de passe est bien lu sans écho.
TEST(Terminal, SortieDansUnFichierSansLeRetourALaLigneDuMotDePasse) {
  Terminal terminal(kDonnees, Terminal::Branchement::sortieDansUnFichier);
  ASSERT_TRUE(terminal.taper("1\nmagasin\n12\n"));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
  EXPECT_EQ(terminal.sortieEcrite(), essai::kConnexionResponsable + essai::kBienvenuePatron +
                                         essai::kMenuResponsable + essai::kVousChoisissez +
                                         essai::kSauvegardes + essai::kAuRevoir);
}

// Un signal pendant la saisie masquée du mot de passe : l'écho revient, et le
// terminal ne reste pas muet derrière le programme.
TEST(Terminal, UnSignalAuMotDePasseRendLEcho) {
  for (const int numero : {SIGTERM, SIGHUP, SIGINT, SIGQUIT, SIGUSR1, SIGALRM, SIGRTMIN}) {
    Terminal terminal(kDonnees);
    ASSERT_TRUE(terminal.jusquAuMotDePasse());
    EXPECT_FALSE(terminal.echo()) << "signal " << numero;
    terminal.signaler(numero);
    EXPECT_EQ(terminal.attendreLaFin(), 0) << "signal " << numero;
    EXPECT_TRUE(terminal.echo()) << "signal " << numero;
  }
}

// Le responsable se connecte et ajoute le client 5 ; le menu attend ensuite.
::testing::AssertionResult connecterEtAjouterLeClient5(Terminal& terminal) {
  // Dans l'ordre, et pas plus loin qu'une étape manquée : chacune attend sinon
  // tout le temps permis.
  const std::function<::testing::AssertionResult()> etapes[] = {
      [&] { return terminal.jusquAuMotDePasse(); },
      [&] { return terminal.taper("magasin\n"); },
      [&] { return terminal.attendre(essai::kVousChoisissez); },
      [&] { return terminal.taper("8\n"); },
      [&] { return terminal.attendre("\t Veuillez entrer le numéro du nouveau client\n"); },
      [&] { return terminal.taper("5\n"); },
      [&] { return terminal.attendre(essai::kVousChoisissez); },
  };
  for (const auto& etape : etapes) {
    if (::testing::AssertionResult fait = etape(); !fait) return fait;
  }
  return ::testing::AssertionSuccess();
}

// Ctrl-C ou Ctrl-\\ tapé au clavier, pendant la saisie masquée d'un nouveau mot
// de passe : l'écho revient, et la session enregistre ce que quitter enregistre.
TEST(Terminal, CtrlCOuCtrlAntislashEnregistreCommeQuitter) {
  for (const char* touche : {"\x03", "\x1c"}) {
    Terminal terminal(kDonnees);
    ASSERT_TRUE(connecterEtAjouterLeClient5(terminal));
    ASSERT_TRUE(terminal.taper("11\n0\n"));
    ASSERT_TRUE(terminal.attendre("SEULEMENT DES LETTRES\n\t"));
    EXPECT_FALSE(terminal.echo());
    ASSERT_TRUE(terminal.taper(touche));
    ASSERT_TRUE(terminal.attendre(essai::kSauvegardes + essai::kAuRevoir));
    EXPECT_EQ(terminal.attendreLaFin(), 0) << essai::visible(touche);
    EXPECT_TRUE(terminal.echo()) << essai::visible(touche);
    EXPECT_EQ(terminal.fichier("client.txt"), "1 12.40 0\n5 0.00 0\n");
    EXPECT_EQ(terminal.fichier("mdp.txt"), "pdjdvlq 3");
  }
}

// Pendant une session sur un terminal, un autre programme ajoute un client au
// registre : en quittant, le registre garde cet ajout, et ce que la session y
// avait changé (le client 5) reste à côté, dans une copie qui le dit.
TEST(Terminal, UnRegistreChangeDAilleursEnCoursDeSessionNEstPasEcrase) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(connecterEtAjouterLeClient5(terminal));
  const std::string autre = "1 12.40 0\n77 1.00 0\n";
  essai::ecrireFichier(terminal.donnee() + "/client.txt", autre);
  const std::size_t avant = terminal.position();
  ASSERT_TRUE(terminal.taper("12\n"));
  ASSERT_TRUE(terminal.attendre("Sauvegarde des articles effectuée.\n" + essai::kAuRevoir, false));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
  EXPECT_NE(terminal.ecranDepuis(avant).find(
                "\033[31mERREUR : donnee/client.txt a été changé par un autre programme pendant "
                "la session : il n'est pas réécrit, les changements du registre des clients sont "
                "gardés dans donnee/client.txt.conflit-"),
            std::string::npos)
      << essai::visible(terminal.ecranDepuis(avant));
  EXPECT_EQ(terminal.fichier("client.txt"), autre);
  std::vector<std::string> copies;
  for (const auto& [nom, contenu] : essai::lireDossier(terminal.donnee()).fichiers) {
    if (nom.starts_with("client.txt.conflit-")) copies.push_back(contenu);
  }
  EXPECT_EQ(copies, std::vector<std::string>{"1 12.40 0\n5 0.00 0\n"});
}

// L'écho du terminal tel que le voulu, dans le temps permis après un signal :
// après fg, le programme le coupe de nouveau dès qu'il reprend.
::testing::AssertionResult attendreEcho(const Terminal& terminal, bool voulu) {
  const auto limite = std::chrono::steady_clock::now() + essai::kPermisApresUnSignal;
  while (terminal.echo() != voulu) {
    if (std::chrono::steady_clock::now() > limite) {
      return ::testing::AssertionFailure() << "l'écho n'est pas " << (voulu ? "rendu" : "coupé");
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return ::testing::AssertionSuccess();
}

// Ctrl-Z à une saisie masquée, sous un vrai shell : le temps de l'arrêt, le
// terminal est rendu tel qu'il était ; après fg, l'invite revient, une fois, et
// ce qui est tapé ne s'affiche toujours pas. Le terminal a jeté ce qui était
// tapé avant Ctrl-Z : le mot retapé en entier est le bon, même quand son début
// avait déjà été lu (Ctrl-D l'envoie sans attendre la fin de la ligne). Une
// reprise venue d'ailleurs ensuite (kill -CONT) ne jette rien : l'invite ne
// revient pas. À la connexion comme à la seconde saisie du nouveau mot de
// passe, sous bash, qui rend l'écho lui-même à l'arrêt, et sous dash, qui ne
// le fait pas.
TEST(Terminal, CtrlZAUneSaisieMasqueeRendLeTerminalPuisLeMasqueDeNouveau) {
  struct Etape {
    std::string attendre;
    std::string taper;
  };
  const std::string kInviteConnexion = "Entrer le mot de passe responsable : ";
  const std::string kInviteSeconde = "Veuillez entrer à nouveau le mot de passe.\n\t";
  const std::vector<Etape> kJusquALaConnexion = {{"Vous choisissez l'interface n°: ", "1\n"}};
  const std::vector<Etape> kJusquALaSecondeSaisie = {{"Vous choisissez l'interface n°: ", "1\n"},
                                                     {kInviteConnexion, "magasin\n"},
                                                     {essai::kVousChoisissez, "11\n0\n"},
                                                     {"SEULEMENT DES LETTRES\n\t", "secret\n"}};
  const std::vector<Etape> kApresLaConnexion = {{essai::kVousChoisissez, "12\n"}};
  const std::vector<Etape> kApresLaSecondeSaisie = {
      {"\t Veuillez entrer le nouveau décalage\n", "3\n"}, {essai::kVousChoisissez, "12\n"}};
  const struct {
    const char* quoi;
    std::vector<Etape> avant;  // jusqu'à l'invite masquée, non comprise
    std::string invite;        // l'invite masquée, remontrée après fg
    std::string commence;      // tapé sans écho avant Ctrl-Z, que le terminal jette
    bool commenceLu;           // et envoyé par Ctrl-D : le programme l'a lu avant Ctrl-Z
    bool repriseDAilleurs;     // après fg, un SIGCONT d'ailleurs
    std::string mot;           // tapé en entier après fg, sans écho
    std::vector<Etape> apres;
    std::string mdp;
  } cas[] = {
      {"connexion", kJusquALaConnexion, kInviteConnexion, "", false, false, "magasin",
       kApresLaConnexion, "pdjdvlq 3"},
      {"connexion, mot commencé", kJusquALaConnexion, kInviteConnexion, "mag", false, false,
       "magasin", kApresLaConnexion, "pdjdvlq 3"},
      {"connexion, mot commencé et déjà lu", kJusquALaConnexion, kInviteConnexion, "mag", true,
       false, "magasin", kApresLaConnexion, "pdjdvlq 3"},
      {"connexion, reprise d'ailleurs après fg", kJusquALaConnexion, kInviteConnexion, "", false,
       true, "magasin", kApresLaConnexion, "pdjdvlq 3"},
      {"seconde saisie du nouveau mot de passe", kJusquALaSecondeSaisie, kInviteSeconde, "", false,
       false, "secret", kApresLaSecondeSaisie, "vhfuhw 3"},
      {"seconde saisie, mot commencé", kJusquALaSecondeSaisie, kInviteSeconde, "sec", false, false,
       "secret", kApresLaSecondeSaisie, "vhfuhw 3"},
      {"seconde saisie, mot commencé et déjà lu", kJusquALaSecondeSaisie, kInviteSeconde, "sec",
       true, false, "secret", kApresLaSecondeSaisie, "vhfuhw 3"},
  };
  for (const auto lanceur : {Terminal::Lanceur::bash, Terminal::Lanceur::dash}) {
    for (const auto& [nom, avant, invite, commence, commenceLu, repriseDAilleurs, mot, apres, mdp] :
         cas) {
      const std::string quoi =
          std::string(nom) + (lanceur == Terminal::Lanceur::bash ? ", bash" : ", dash");
      Terminal terminal(kDonnees, Terminal::Branchement::terminal, lanceur);
      ASSERT_TRUE(terminal.attendre("$ ")) << quoi;
      ASSERT_TRUE(terminal.taper(essai::programme() + "\n")) << quoi;
      for (const Etape& etape : avant) {
        ASSERT_TRUE(terminal.attendre(etape.attendre)) << quoi;
        ASSERT_TRUE(terminal.taper(etape.taper)) << quoi;
      }
      ASSERT_TRUE(terminal.attendre(invite)) << quoi;
      EXPECT_FALSE(terminal.echo()) << quoi;
      const std::size_t debut = terminal.position();
      if (commenceLu) {
        ASSERT_TRUE(terminal.taperPuisFaireLire(commence + "\x04", commence.size())) << quoi;
        ASSERT_TRUE(terminal.taper("\x1a")) << quoi;
      } else {
        ASSERT_TRUE(terminal.taper(commence + "\x1a")) << quoi;
      }
      ASSERT_TRUE(terminal.attendre("Stopped", false)) << quoi;
      ASSERT_TRUE(terminal.attendre("$ ")) << quoi;
      EXPECT_TRUE(terminal.echo()) << quoi;
      ASSERT_TRUE(terminal.taper("fg\n")) << quoi;
      ASSERT_TRUE(terminal.attendre(essai::programme() + "\n", false)) << quoi;
      ASSERT_TRUE(terminal.attendre(invite)) << quoi;
      ASSERT_TRUE(attendreEcho(terminal, false)) << quoi;
      if (repriseDAilleurs) {
        // L'écho de nouveau coupé dit que le programme a vu la reprise.
        ASSERT_TRUE(terminal.rendreEcho()) << quoi;
        terminal.signaler(SIGCONT);
        ASSERT_TRUE(attendreEcho(terminal, false)) << quoi;
      }
      ASSERT_TRUE(terminal.taper(mot + "\n")) << quoi;
      for (const Etape& etape : apres) {
        ASSERT_TRUE(terminal.attendre(etape.attendre)) << quoi;
        ASSERT_TRUE(terminal.taper(etape.taper)) << quoi;
      }
      ASSERT_TRUE(terminal.attendre("Au revoir !\n$ ")) << quoi;
      // Le nom du programme, que le shell montre à l'arrêt et à fg, mis à part.
      std::string ecran = terminal.ecranDepuis(debut);
      for (std::size_t place; (place = ecran.find(essai::programme())) != std::string::npos;) {
        ecran.erase(place, essai::programme().size());
      }
      EXPECT_EQ(ecran.find(mot), std::string::npos) << quoi << " : " << essai::visible(ecran);
      const std::string affichee = essai::commeAffiche(invite);
      const std::size_t premiere = ecran.find(affichee);
      EXPECT_TRUE(premiere != std::string::npos &&
                  ecran.find(affichee, premiere + 1) == std::string::npos)
          << quoi << " : l'invite doit revenir une fois : " << essai::visible(ecran);
      if (!commence.empty()) {
        EXPECT_EQ(ecran.find(commence), std::string::npos)
            << quoi << " : " << essai::visible(ecran);
      }
      EXPECT_TRUE(terminal.echo()) << quoi;
      EXPECT_EQ(terminal.fichier("mdp.txt"), mdp) << quoi;
      ASSERT_TRUE(terminal.taper("exit\n")) << quoi;
      EXPECT_EQ(terminal.attendreLaFin(), 0) << quoi;
    }
  }
}

// Ctrl-Z ignoré (trap '' TSTP) ou bloqué au lancement le reste, sous un vrai
// shell : ni à la saisie masquée du mot de passe, ni au menu qui la suit, le
// programme ne s'arrête ; il répond à ce qui est tapé ensuite.
TEST(Terminal, CtrlZIgnoreOuBloqueAuLancementNArreteRien) {
  const struct {
    const char* quoi;
    std::vector<int> bloques;
    std::string commande;
  } cas[] = {
      {"ignoré", {}, "trap '' TSTP; " + essai::programme() + "\n"},
      {"bloqué", {SIGTSTP}, essai::programme() + "\n"},
  };
  for (const auto& [quoi, bloques, commande] : cas) {
    essai::Lancement lancement = kDonnees;
    lancement.bloques = bloques;
    Terminal terminal(lancement, Terminal::Branchement::terminal, Terminal::Lanceur::bash);
    ASSERT_TRUE(terminal.attendre("$ ")) << quoi;
    ASSERT_TRUE(terminal.taper(commande)) << quoi;
    ASSERT_TRUE(terminal.jusquAuMotDePasse()) << quoi;
    const std::size_t debut = terminal.position();
    // Ctrl-Z seul, le temps que le terminal en fasse le signal et que le
    // programme le voie attendre : tapé avec la suite, il arriverait avec
    // elle. Cette pause ne peut pas faire échouer à tort.
    const auto ctrlZ = [&terminal] {
      const auto fait = terminal.taper("\x1a");
      std::this_thread::sleep_for(std::chrono::milliseconds(300));
      return fait;
    };
    ASSERT_TRUE(ctrlZ()) << quoi;
    ASSERT_TRUE(terminal.taper("magasin\n")) << quoi;
    ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez)) << quoi;
    ASSERT_TRUE(ctrlZ()) << quoi;
    ASSERT_TRUE(terminal.taper("1\n")) << quoi;
    ASSERT_TRUE(terminal.attendre("\t Liste des articles\n", false)) << quoi;
    ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez)) << quoi;
    ASSERT_TRUE(terminal.taper("12\n")) << quoi;
    ASSERT_TRUE(terminal.attendre("Au revoir !\n$ ")) << quoi;
    const std::string ecran = terminal.ecranDepuis(debut);
    EXPECT_EQ(ecran.find("Stopped"), std::string::npos) << quoi << " : " << essai::visible(ecran);
    EXPECT_TRUE(terminal.echo()) << quoi;
    ASSERT_TRUE(terminal.taper("exit\n")) << quoi;
    EXPECT_EQ(terminal.attendreLaFin(), 0) << quoi;
  }
}

// L'écho coupé avant le lancement (stty -echo) : la saisie masquée le rend tel
// qu'elle l'a trouvé, coupé, au menu qui la suit comme après la fin.
TEST(Terminal, UnEchoCoupeAvantLeLancementLeResteApresLeMotDePasse) {
  Terminal terminal(kDonnees, Terminal::Branchement::terminal, Terminal::Lanceur::bash);
  ASSERT_TRUE(terminal.attendre("$ "));
  ASSERT_TRUE(terminal.taper("stty -echo; " + essai::programme() + "\n"));
  ASSERT_TRUE(terminal.jusquAuMotDePasse());
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  EXPECT_FALSE(terminal.echo());
  ASSERT_TRUE(terminal.taper("12\n"));
  ASSERT_TRUE(terminal.attendre("Au revoir !\n$ "));
  EXPECT_FALSE(terminal.echo());
  ASSERT_TRUE(terminal.taper("exit\n"));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
}

// Arrêté par SIGSTOP, que rien n'intercepte, pendant la saisie masquée : le shell
// rend l'écho pendant l'arrêt ; à la reprise (SIGCONT), le programme le coupe
// de nouveau et le mot de passe tapé ensuite ne s'affiche pas.
TEST(Terminal, RepriseApresSIGSTOPMasqueDeNouveau) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.jusquAuMotDePasse());
  ASSERT_FALSE(terminal.echo());
  terminal.signaler(SIGSTOP);
  ASSERT_TRUE(terminal.rendreEcho());
  terminal.signaler(SIGCONT);
  ASSERT_TRUE(attendreEcho(terminal, false));
  const std::size_t debut = terminal.position();
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendre(essai::kVousChoisissez));
  const std::string ecran = terminal.ecranDepuis(debut);
  EXPECT_EQ(ecran.find("magasin"), std::string::npos) << essai::visible(ecran);
  ASSERT_TRUE(terminal.taper("12\n"));
  ASSERT_TRUE(terminal.attendre(essai::kAuRevoir));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
  EXPECT_TRUE(terminal.echo());
}

// Personne ne lit l'écran (un terminal arrêté, un lecteur figé) : le programme
// attend de pouvoir y écrire, mais un signal de fin l'en sort. La session
// enregistre et finit peu après, dans la seconde accordée à ce qui reste à
// écrire (plus les retards de strace), même quand le signal arrive entre
// l'attente qui a vu de la place et l'écriture qui n'en trouve plus assez :
// strace y retarde la première attente de la sortie pendant que le signal
// arrive.
TEST(Terminal, UnEcranQuePersonneNeLitNeRetientPasLaFin) {
  const struct {
    const char* quoi;
    std::string strace;
    bool attendrePlein;  // sinon le signal part pendant le retard de strace
  } cas[] = {
      {"écran plein", "", true},
      {"signal entre l'attente et l'écriture",
       "-e trace=ppoll -e inject=ppoll:delay_exit=3000000:when=2", false},
  };
  for (const auto& [quoi, strace, attendrePlein] : cas) {
    essai::Lancement lancement = kDonnees;
    // Chaque liste des articles réécrit le menu : bien plus que l'écran n'en prend.
    lancement.entree = "1\nmagasin\n8\n4\n" + essai::repete("1\n", 300);
    lancement.strace = strace;
    Terminal terminal(lancement, Terminal::Branchement::entreeDUnFichier);
    if (attendrePlein) {
      ASSERT_TRUE(terminal.attendreEcranPlein()) << quoi;
    } else {
      // La première attente de la sortie est retardée de 3 s dès le lancement.
      std::this_thread::sleep_for(std::chrono::seconds(1));
    }
    terminal.signaler(SIGTERM);
    EXPECT_EQ(terminal.attendreLaFinSansLire(std::chrono::seconds(8)), 0) << quoi;
    EXPECT_EQ(terminal.fichier("client.txt"), "1 12.40 0\n4 0.00 0\n") << quoi;
  }
}

}  // namespace
