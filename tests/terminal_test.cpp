// Sur un vrai terminal (pseudo-terminal) : chaque invite est visible avant que
// le programme n'attende, erreurs et invites arrivent dans l'ordre, avec les
// couleurs attendues.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <string>

#include "support/ecrans.hpp"
#include "support/execution.hpp"

namespace {

// Le terminal change chaque "\n" écrit par le programme en "\r\n".
std::string commeAffiche(const std::string& texte) {
  std::string affiche;
  for (const char c : texte) {
    if (c == '\n') affiche += '\r';
    affiche += c;
  }
  return affiche;
}

class Terminal {
 public:
  // `sortieDansUnFichier` : l'entrée et l'erreur restent sur le terminal, la
  // sortie standard va dans un fichier, comme « magasin > sortie ».
  explicit Terminal(const essai::Fichiers& donnees, bool sortieDansUnFichier = false) {
    const std::string donnee = dossier_.chemin() + "/donnee";
    ::mkdir(donnee.c_str(), 0755);
    for (const auto& [nom, contenu] : donnees) essai::ecrireFichier(donnee + "/" + nom, contenu);
    winsize taille{50, 200, 0, 0};
    pid_ = ::forkpty(&maitre_, nullptr, nullptr, &taille);
    if (pid_ == 0) {
      // Un lancement ordinaire : ctest lancé en tâche de fond ignore SIGINT.
      for (const int numero : {SIGHUP, SIGINT, SIGTERM}) (void)::signal(numero, SIG_DFL);
      if (::chdir(dossier_.chemin().c_str()) != 0) ::_exit(127);
      if (sortieDansUnFichier) {
        const int fichier = ::open("sortie", O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (fichier < 0 || ::dup2(fichier, STDOUT_FILENO) < 0) ::_exit(127);
        ::close(fichier);
      }
      const std::string programme = essai::programme();
      ::execl(programme.c_str(), programme.c_str(), static_cast<char*>(nullptr));
      ::_exit(127);
    }
  }

  ~Terminal() {
    if (pid_ > 0) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
    }
    if (maitre_ >= 0) ::close(maitre_);
  }

  // Attend que `texte` (tel que le terminal l'affiche) apparaisse après ce qui a
  // déjà été vu, puis, si c'est une invite, vérifie que le programme attend :
  // plus rien ne sort.
  ::testing::AssertionResult attendre(const std::string& texte, bool invite = true) {
    const std::string cherche = commeAffiche(texte);
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (ecran_.find(cherche, vu_) == std::string::npos) {
      if (std::chrono::steady_clock::now() > limite || !lire(200)) {
        return ::testing::AssertionFailure()
               << "pas vu « " << essai::visible(texte)
               << " » ; écran depuis le dernier point : " << essai::visible(ecran_.substr(vu_));
      }
    }
    vu_ = ecran_.find(cherche, vu_) + cherche.size();
    if (!invite) return ::testing::AssertionSuccess();
    // Rien de plus ne doit venir tant que l'utilisateur ne tape rien.
    while (lire(150)) {
    }
    if (ecran_.size() != vu_) {
      return ::testing::AssertionFailure()
             << "le programme écrit encore après « " << essai::visible(texte)
             << " » : " << essai::visible(ecran_.substr(vu_));
    }
    return ::testing::AssertionSuccess();
  }

  // Choisit l'interface du responsable et attend l'invite du mot de passe.
  ::testing::AssertionResult jusquAuMotDePasse() {
    auto fait = attendre("Vous choisissez l'interface n°: ");
    if (fait) fait = taper("1\n");
    if (fait) fait = attendre("Entrer le mot de passe responsable : ");
    return fait;
  }

  // L'échec est rendu, pas affirmé ici : une affirmation fatale n'arrêterait que
  // cette fonction, et l'essai continuerait sans la saisie.
  ::testing::AssertionResult taper(const std::string& touches) {
    const ssize_t ecrits = ::write(maitre_, touches.data(), touches.size());
    if (ecrits == static_cast<ssize_t>(touches.size())) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "write de « " << essai::visible(touches)
                                         << " » : " << ecrits << " sur " << touches.size();
  }

  // Ce que le terminal renvoie de ce qui est tapé : l'écho.
  bool echo() const {
    termios reglage{};
    return ::tcgetattr(maitre_, &reglage) == 0 && (reglage.c_lflag & ECHO) != 0;
  }

  // Attend que le programme mette l'écho dans l'état voulu, en lisant ce qu'il
  // écrit entre-temps.
  ::testing::AssertionResult attendreEcho(bool voulu) {
    const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (echo() != voulu) {
      if (std::chrono::steady_clock::now() > limite) {
        return ::testing::AssertionFailure() << "l'écho n'est jamais devenu " << voulu;
      }
      lire(10);
    }
    return ::testing::AssertionSuccess();
  }

  void signaler(int numero) const { ::kill(pid_, numero); }

  // Ce que le programme a écrit sur sa sortie standard, quand elle va dans un fichier.
  std::string sortie() const {
    return essai::lireFichier(dossier_.chemin() + "/sortie").value_or("<absent>");
  }

  std::string fichier(const std::string& nom) const {
    return essai::lireFichier(dossier_.chemin() + "/donnee/" + nom).value_or("<absent>");
  }

  // Ce que l'écran a montré depuis le dernier point.
  std::string ecranDepuis(std::size_t debut) const { return ecran_.substr(debut); }
  std::size_t position() const { return vu_; }

  int attendreLaFin() {
    while (lire(2000)) {
    }
    int etat = 0;
    ::waitpid(pid_, &etat, 0);
    pid_ = -1;
    return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
  }

 private:
  // Faux si rien n'est venu dans le délai, ou si le terminal est fermé.
  bool lire(int millisecondes) {
    pollfd attente{maitre_, POLLIN, 0};
    if (::poll(&attente, 1, millisecondes) <= 0) return false;
    char morceau[4096];
    const ssize_t lus = ::read(maitre_, morceau, sizeof morceau);
    if (lus <= 0) return false;
    ecran_.append(morceau, static_cast<std::size_t>(lus));
    return true;
  }

  essai::DossierTemporaire dossier_;
  int maitre_ = -1;
  pid_t pid_ = -1;
  std::string ecran_;
  std::size_t vu_ = 0;
};

const essai::Fichiers kDonnees = {
    {"articles.txt", "\t 101\t  1.20\t 2.50\t 3.99\n"},
    {"client.txt", "1 12.40 0\n"},
    {"mdp.txt", "pdjdvlq 3"},  // magasin
};

TEST(Terminal, VisiteDuClientInvitesVisiblesEtErreursEnRouge) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.attendre("Vous choisissez l'interface n°: "));
  ASSERT_TRUE(terminal.taper("2\n"));
  ASSERT_TRUE(terminal.attendre("Veuillez saisir votre numéro de client : "));
  ASSERT_TRUE(terminal.taper("abc\n"));
  ASSERT_TRUE(terminal.attendre(
      "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m "));
  ASSERT_TRUE(terminal.taper("99\n"));
  ASSERT_TRUE(
      terminal.attendre("\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m "));
  ASSERT_TRUE(terminal.taper("1\n"));
  ASSERT_TRUE(terminal.attendre("(1 pour Oui, 0 pour Non) : "));
  ASSERT_TRUE(terminal.taper("0\n"));
  ASSERT_TRUE(terminal.attendre("Veuillez saisir la taille disponible du véhicule (en litres) : "));
  ASSERT_TRUE(terminal.taper("-1\n"));
  ASSERT_TRUE(terminal.attendre(
      "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m "));
  ASSERT_TRUE(terminal.taper("10\n"));
  ASSERT_TRUE(terminal.attendre("Veuillez saisir la charge maximale autorisée (en kg) : "));
  ASSERT_TRUE(terminal.taper("10\n"));
  ASSERT_TRUE(terminal.attendre("Vous choisissez: "));
  ASSERT_TRUE(terminal.taper("8\n"));
  ASSERT_TRUE(terminal.attendre("\033[31mERREUR : Veuillez entrer un choix valide :\033[0m "));
  ASSERT_TRUE(terminal.taper("3\n"));
  ASSERT_TRUE(terminal.attendre("Entrez la référence de l'article : "));
  ASSERT_TRUE(terminal.taper("101\n"));
  ASSERT_TRUE(terminal.attendre("Entrez la quantité : "));
  ASSERT_TRUE(terminal.taper("2\n"));
  ASSERT_TRUE(terminal.attendre("Charge Actuelle: 2.40 kg\n", false));
  ASSERT_TRUE(terminal.attendre("Vous choisissez: "));
  ASSERT_TRUE(terminal.taper("9\n"));
  ASSERT_TRUE(terminal.attendre(
      "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : "));
  ASSERT_TRUE(terminal.taper("0\n"));
  ASSERT_TRUE(terminal.attendre("Au revoir !\n"));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
}

TEST(Terminal, LeMotDePasseNeSAffichePas) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.jusquAuMotDePasse());
  const std::size_t debut = terminal.position();
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendre("Vous choisissez: "));
  const std::string apres = terminal.ecranDepuis(debut);
  EXPECT_EQ(apres.find("magasin"), std::string::npos) << essai::visible(apres);
  // Le retour à la ligne, tapé sans écho, est rendu avant le cadre.
  EXPECT_EQ(apres.rfind("\r\n+----", 0), 0u) << essai::visible(apres);
  ASSERT_TRUE(terminal.taper("12\n"));
  ASSERT_TRUE(terminal.attendre("Au revoir !\n"));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
}

TEST(Terminal, LaSaisieDeNouveauReapparaitApresLeMotDePasse) {
  Terminal terminal(kDonnees);
  ASSERT_TRUE(terminal.jusquAuMotDePasse());
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendre("Vous choisissez: "));
  ASSERT_TRUE(terminal.taper("4\n"));
  // Le choix tapé se voit de nouveau, suivi de la liste.
  ASSERT_TRUE(terminal.attendre("4\n\t Liste des clients\n", false));
  ASSERT_TRUE(terminal.attendre("Vous choisissez: "));
  ASSERT_TRUE(terminal.taper("12\n"));
  ASSERT_TRUE(terminal.attendre("Au revoir !\n"));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
}

// Saisie sur le terminal, sortie dans un fichier : le retour à la ligne rendu
// après le mot de passe tapé sans écho est pour l'écran seul, le fichier n'en a rien.
TEST(Terminal, SortieDansUnFichierSansLeRetourALaLigneDuMotDePasse) {
  Terminal terminal(kDonnees, true);
  ASSERT_TRUE(terminal.taper("1\n"));
  ASSERT_TRUE(terminal.attendreEcho(false));
  ASSERT_TRUE(terminal.taper("magasin\n"));
  ASSERT_TRUE(terminal.attendreEcho(true));
  ASSERT_TRUE(terminal.taper("12\n"));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
  EXPECT_EQ(terminal.sortie(), essai::kChoixInterface +
                                   "Vous avez choisi l'interface responsable.\n"
                                   "Entrer le mot de passe responsable : "
                                   "+--------------------------------------------+\n"
                                   "|| Mot de passe correct, bienvenue patron ! ||\n"
                                   "+--------------------------------------------+\n" +
                                   essai::kMenuResponsable +
                                   "Vous choisissez: "
                                   "Sauvegarde des articles effectuée.\n"
                                   "Sauvegarde des clients effectuée.\n"
                                   "Au revoir !\n");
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
  ASSERT_TRUE(terminal.attendre("Vous choisissez: "));
  ASSERT_TRUE(terminal.taper("8\n"));
  ASSERT_TRUE(terminal.attendre("\t Veuillez entrer le numéro du nouveau client\n"));
  ASSERT_TRUE(terminal.taper("5\n"));
  ASSERT_TRUE(terminal.attendre("Vous choisissez: "));
  ASSERT_TRUE(terminal.taper("11\n0\n"));
  ASSERT_TRUE(terminal.attendre("SEULEMENT DES LETTRES\n\t"));
  EXPECT_FALSE(terminal.echo());
  ASSERT_TRUE(terminal.taper("\x03"));
  ASSERT_TRUE(terminal.attendre(
      "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\nAu revoir !\n"));
  EXPECT_EQ(terminal.attendreLaFin(), 0);
  EXPECT_TRUE(terminal.echo());
  EXPECT_EQ(terminal.fichier("client.txt"), "1 12.40 0\n5 0.00 0\n");
  EXPECT_EQ(terminal.fichier("mdp.txt"), "pdjdvlq 3");
}

}  // namespace
