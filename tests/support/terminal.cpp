/*
 * Runs the program, or a shell, in a child process on a pseudo-terminal, while the test holds the
 * master side and plays the user. What is read piles up in ecran_, and vu_ marks the end of the
 * last text found, so texts must be awaited in the order they appear. A signal sent or typed
 * shortens the later waits that go through permis(). Reaping the child sets pid_ to -1, which
 * tells the destructor that nothing is left to kill.
 */
#include "support/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <stdexcept>

namespace essai {

std::string commeAffiche(const std::string& texte) {
  std::string affiche;
  for (const char c : texte) {
    if (c == '\n') affiche += '\r';
    affiche += c;
  }
  return affiche;
}

Terminal::Terminal(const Lancement& lancement, Branchement branchement, Lanceur lanceur)
    : lancement_(lancement), lanceur_(lanceur), permis_(lancement.secondes) {
  preparerDossier(lancement, dossier_.chemin());
  const std::string sortie = dossier_.chemin() + "/sortie";
  const std::string entree = dossier_.chemin() + "/entree";
  // Written before the fork, because the child opens it as its standard input.
  if (branchement == Branchement::entreeDUnFichier) ecrireFichier(entree, lancement.entree);
  // Choisi avant le changement d'utilisateur, qui en décide.
  const std::string chemin = programmeDuLancement(lancement, dossier_.chemin());
  // 50 rows of 200 columns; the pixel sizes stay at zero.
  winsize taille{50, 200, 0, 0};
  pid_ = ::forkpty(&maitre_, nullptr, nullptr, &taille);
  if (pid_ < 0) throw std::runtime_error("forkpty impossible");
  if (pid_ == 0) {
    // The child runs from here. It leaves by _exit on failure, so the exit handlers and unflushed
    // buffers inherited from the test process don't run a second time.
    reglerSignaux(lancement);
    if (!devenirUtilisateurOrdinaire(lancement)) ::_exit(127);
    if (::chdir(dossier_.chemin().c_str()) != 0) ::_exit(127);
    // Only standard output is replaced: the error output stays on the terminal. The file is opened
    // after the change of user, hence with that user's rights.
    if (branchement == Branchement::sortieDansUnFichier) {
      const int fichier = ::open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      if (fichier < 0 || ::dup2(fichier, STDOUT_FILENO) < 0) ::_exit(127);
      ::close(fichier);
    }
    if (branchement == Branchement::entreeDUnFichier) {
      const int fichier = ::open(entree.c_str(), O_RDONLY);
      if (fichier < 0 || ::dup2(fichier, STDIN_FILENO) < 0) ::_exit(127);
      ::close(fichier);
    }
    // Un shell interactif qui ne lit rien de l'utilisateur ni n'écrit
    // d'historique, sans édition de ligne : il lit ses commandes avec l'écho du
    // terminal.
    (void)::setenv("PS1", "$ ", 1);
    (void)::unsetenv("ENV");
    if (lanceur == Lanceur::bash) {
      (void)::setenv("HISTFILE", "/dev/null", 1);
      ::execlp("bash", "bash", "--norc", "--noprofile", "--noediting", "-i",
               static_cast<char*>(nullptr));
      ::_exit(127);
    }
    if (lanceur == Lanceur::dash) {
      ::execlp("dash", "dash", "-i", static_cast<char*>(nullptr));
      ::_exit(127);
    }
    executer(lancement, chemin);
  }
}

Terminal::~Terminal() {
  // The test matters: kill(-1, SIGKILL) would reach every process this user may signal. The
  // waitpid that follows leaves no zombie.
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    ::waitpid(pid_, nullptr, 0);
  }
  if (maitre_ >= 0) ::close(maitre_);
}

// One poll and at most one read, so a text may arrive in several pieces; callers loop and watch
// the clock themselves.
Terminal::Lecture Terminal::lire(std::chrono::milliseconds delai) {
  pollfd attente{maitre_, POLLIN, 0};
  const int pret = ::poll(&attente, 1, static_cast<int>(delai.count()));
  // A signal can cut poll short, so kRien doesn't prove that the delay has passed.
  if (pret < 0 && errno == EINTR) return Lecture::kRien;
  if (pret == 0) return Lecture::kRien;
  char morceau[4096];
  // poll reports a hang-up even though only POLLIN is requested, so a closed terminal also leads
  // to this read.
  const ssize_t lus = ::read(maitre_, morceau, sizeof morceau);
  // EIO : le programme (et tout ce qui tenait le terminal) l'a fermé.
  if (lus <= 0) return Lecture::kFerme;
  ecran_.append(morceau, static_cast<std::size_t>(lus));
  return Lecture::kLu;
}

::testing::AssertionResult Terminal::attendre(const std::string& texte, bool invite) {
  using std::chrono::steady_clock;
  const std::string cherche = commeAffiche(texte);
  const auto limite = steady_clock::now() + permis();
  // The whole unseen part is searched again after each read, which finds a text split between two
  // reads. Starting at vu_ keeps an earlier occurrence from matching again.
  while (ecran_.find(cherche, vu_) == std::string::npos) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - steady_clock::now());
    // A negative delay would make poll wait without limit, so nothing is read once the time is up.
    const Lecture lu = reste.count() > 0 ? lire(reste) : Lecture::kRien;
    if (lu == Lecture::kLu) continue;
    if (lu == Lecture::kRien && steady_clock::now() < limite) continue;
    return ::testing::AssertionFailure()
           << "pas vu « " << visible(texte) << " » "
           << (lu == Lecture::kFerme ? "avant la fermeture du terminal" : "dans le temps permis")
           << " ; écran depuis le dernier point : " << visible(ecran_.substr(vu_));
  }
  // Moves just past the text; what follows it stays available to the next wait.
  vu_ = ecran_.find(cherche, vu_) + cherche.size();
  if (!invite) return ::testing::AssertionSuccess();
  // Rien de plus ne doit venir tant que l'utilisateur ne tape rien.
  while (lire(std::chrono::milliseconds(150)) == Lecture::kLu) {
  }
  // This also catches extra output that came in the same read as the prompt.
  if (ecran_.size() != vu_) {
    return ::testing::AssertionFailure() << "le programme écrit encore après « " << visible(texte)
                                         << " » : " << visible(ecran_.substr(vu_));
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Terminal::jusquAuMotDePasse() {
  // Each step runs only if the one before succeeded, so the result returned is that of the first
  // failure.
  auto fait = attendre("Vous choisissez l'interface n°: ");
  if (fait) fait = taper("1\n");
  if (fait) fait = attendre("Entrer le mot de passe responsable : ");
  return fait;
}

::testing::AssertionResult Terminal::taper(const std::string& touches) {
  if (touches.find_first_of("\x03\x1c\x1a") != std::string::npos) signale_ = true;
  const ssize_t ecrits = ::write(maitre_, touches.data(), touches.size());
  if (ecrits == static_cast<ssize_t>(touches.size())) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure()
         << "write de « " << visible(touches) << " » : " << ecrits << " sur " << touches.size();
}

bool Terminal::echo() const {
  termios reglage{};
  // On Linux, the master side gives the settings of the terminal the program uses. If they can't
  // be read, the answer is false.
  return ::tcgetattr(maitre_, &reglage) == 0 && (reglage.c_lflag & ECHO) != 0;
}

bool Terminal::rendreEcho() const {
  termios reglage{};
  if (::tcgetattr(maitre_, &reglage) != 0) return false;
  // Only this flag changes; the other settings are written back as read.
  reglage.c_lflag |= ECHO;
  return ::tcsetattr(maitre_, TCSANOW, &reglage) == 0;
}

void Terminal::signaler(int numero) {
  signale_ = true;
  // The target is the program itself, since pid_ may be the shell that launched it.
  if (pid_ > 0) ::kill(processusDuProgramme(), numero);
}

std::chrono::seconds Terminal::permis() const {
  // The minimum keeps a shorter limit: 60 seconds become 5 after a signal, but 3 stay 3.
  return signale_ ? std::min(permis_, kPermisApresUnSignal) : permis_;
}

::testing::AssertionResult Terminal::attendreEcranPlein() {
  // Un autre bout du terminal : poll y dit si le programme pourrait écrire.
  const int esclave = ::open(::ptsname(maitre_), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (esclave < 0) return ::testing::AssertionFailure() << "le terminal ne s'ouvre pas";
  const auto limite = std::chrono::steady_clock::now() + permis();
  pollfd place{esclave, POLLOUT, 0};
  // poll can wait for room but not for its absence, hence repeated polls with no delay, 10 ms
  // apart.
  while (::poll(&place, 1, 0) != 0 && std::chrono::steady_clock::now() < limite) {
    ::usleep(10'000);
  }
  // A last poll decides, whether the loop ended on a full terminal or on the time limit.
  const bool plein = ::poll(&place, 1, 0) == 0;
  ::close(esclave);
  if (plein) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "le terminal prend encore des octets";
}

pid_t Terminal::processusDuProgramme() const {
  return lanceur_ == Lanceur::programme ? leProgramme(lancement_, pid_) : premierEnfant(pid_);
}

namespace {

// Les octets que `pid` a lus jusqu'ici, tous descripteurs compris (rchar).
long octetsLusPar(pid_t pid) {
  const std::string io = lireFichier("/proc/" + std::to_string(pid) + "/io").value_or("");
  const std::size_t place = io.find("rchar: ");
  // The number starts 7 characters after the label, and stol stops at the end of the line. A file
  // that is unreadable or lacks the label gives -1.
  return place == std::string::npos ? -1 : std::stol(io.substr(place + 7));
}

}  // namespace

::testing::AssertionResult Terminal::taperPuisFaireLire(const std::string& touches,
                                                        std::size_t octets) {
  const pid_t lecteur = processusDuProgramme();
  // Taken before typing; otherwise bytes read at once would already be in the starting count.
  const long avant = octetsLusPar(lecteur);
  if (avant < 0) return ::testing::AssertionFailure() << "/proc/" << lecteur << "/io illisible";
  if (::testing::AssertionResult tape = taper(touches); !tape) return tape;
  const auto limite = std::chrono::steady_clock::now() + permis();
  long lus = avant;
  // The counter is cumulative: from 1000, waiting for 4 bytes means waiting for 1004.
  while ((lus = octetsLusPar(lecteur)) < avant + static_cast<long>(octets) &&
         std::chrono::steady_clock::now() < limite) {
    ::usleep(1000);
  }
  if (lus >= avant + static_cast<long>(octets)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "le programme n'a lu que " << lus - avant << " des "
                                       << octets << " octets de « " << visible(touches) << " »";
}

int Terminal::attendreLaFinSansLire(std::chrono::seconds delai) {
  // The delay applies as given, without the reduction permis() makes after a signal.
  return recueillir(std::chrono::steady_clock::now() + delai);
}

std::string Terminal::fichier(const std::string& nom) const {
  return lireFichier(dossier_.chemin() + "/donnee/" + nom).value_or("<absent>");
}

std::string Terminal::sortieEcrite() const {
  return lireFichier(dossier_.chemin() + "/sortie").value_or("<absent>");
}

int Terminal::attendreLaFin() { return attendreLaFin(permis()); }

int Terminal::attendreLaFin(std::chrono::seconds delai) {
  using std::chrono::steady_clock;
  // The delay can shorten the permitted time but never extend it.
  const auto limite = steady_clock::now() + std::min(delai, permis());
  while (steady_clock::now() < limite) {
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite - steady_clock::now());
    // Reading also makes room in the terminal, so a program blocked while writing can go on to its
    // end. Closing the terminal may come before the process ends, so recueillir still waits, up to
    // the same limit.
    if (lire(reste) == Lecture::kFerme) break;
  }
  return recueillir(limite);
}

int Terminal::recueillir(std::chrono::steady_clock::time_point limite) {
  int etat = 0;
  for (;;) {
    // waitpid has no time limit of its own, hence WNOHANG and a 1 ms pause between tries.
    const pid_t fini = ::waitpid(pid_, &etat, WNOHANG);
    if (fini == pid_) break;
    if (fini < 0 && errno != EINTR) return -1;
    // Checked after waitpid, so a program that has already finished is collected even when the
    // limit has passed.
    if (std::chrono::steady_clock::now() >= limite) {
      ::kill(pid_, SIGKILL);
      ::waitpid(pid_, nullptr, 0);
      pid_ = -1;
      // Returning here leaves signal_ untouched: the SIGKILL sent at the limit is not reported as
      // the program's own end.
      return -1;
    }
    ::usleep(1000);
  }
  // The number may be reused by another process once the child is reaped, so it must not be kept
  // for the destructor.
  pid_ = -1;
  if (WIFSIGNALED(etat)) signal_ = WTERMSIG(etat);
  return WIFEXITED(etat) ? WEXITSTATUS(etat) : -1;
}

}  // namespace essai
