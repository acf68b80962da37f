#include "app/console/console_entree.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <csignal>
#include <utility>

#include "app/commun/nombres.hpp"
#include "app/console/console_sortie.hpp"

namespace console {
namespace {

// L'entrée est lue par blocs avec read(2) plutôt qu'avec stdio : il faut savoir
// exactement quand une lecture va attendre l'utilisateur, pour vider la sortie
// à ce moment-là et à ce moment-là seulement.

using nombres::kFin;

struct Entree {
  std::array<char, 1 << 16> octets{};
  std::size_t debut = 0;
  std::size_t fin = 0;
  bool terminee = false;
  bool masquee = false;
  bool lueMasquee = false;
};

constinit Entree entree;

// Tout sauf les octets, que debut et fin suffisent à oublier.
void oublierEntree() {
  entree.debut = 0;
  entree.fin = 0;
  entree.terminee = false;
  entree.masquee = false;
  entree.lueMasquee = false;
}

constinit SourceSysteme sourceSysteme;
constinit Source* sourceCourante = &sourceSysteme;

// Les signaux de fin (terminal fermé, Ctrl-C, kill) restent bloqués hors de
// l'attente d'une saisie : ils ne coupent ni un calcul ni une sauvegarde, et
// l'attente (ppoll) les reçoit sans course possible.
volatile std::sig_atomic_t signalDeFin = 0;
sigset_t masqueDAttente;
bool signauxInterceptes = false;

extern "C" void noterSignalDeFin(int /*numero*/) { signalDeFin = 1; }

// Positif quand une lecture de l'entrée ne bloquera pas ; 0 au bout du délai ;
// négatif quand un signal de fin est arrivé ou que l'attente a échoué.
int attendreEntree(const timespec* delai) {
  for (;;) {
    if (signalDeFin != 0) return -1;
    pollfd attente{STDIN_FILENO, POLLIN, 0};
    const int pret = ::ppoll(&attente, 1, delai, signauxInterceptes ? &masqueDAttente : nullptr);
    if (pret >= 0 || errno != EINTR) return pret;
  }
}

bool remplir() {
  if (entree.terminee) return false;
  const std::size_t lus = sourceCourante->lire(entree.octets);
  if (lus == 0) {
    entree.terminee = true;
    return false;
  }
  if (entree.masquee) entree.lueMasquee = true;
  entree.debut = 0;
  entree.fin = std::min(lus, entree.octets.size());
  return true;
}

int regarder() {
  if (entree.debut == entree.fin && !remplir()) return kFin;
  return static_cast<unsigned char>(entree.octets[entree.debut]);
}

void avancer() { ++entree.debut; }

struct SourceEntree {
  int regarder() { return console::regarder(); }
  void avancer() { console::avancer(); }
};

// Saute les blancs ; la fin de l'entrée avant toute valeur termine la saisie.
void sauterBlancs() {
  SourceEntree source;
  nombres::sauterBlancs(source);
  if (regarder() == kFin) throw FinDeSaisie{};
}

}  // namespace

bool lireEntier(int& valeur) {
  sauterBlancs();
  SourceEntree source;
  return nombres::lireEntier(source, valeur);
}

bool lireReel(float& valeur) {
  sauterBlancs();
  SourceEntree source;
  return nombres::lireReel(source, valeur);
}

bool lireDouble(double& valeur) {
  sauterBlancs();
  SourceEntree source;
  return nombres::lireDouble(source, valeur);
}

std::size_t lireMot(std::span<char> destination) {
  sauterBlancs();
  std::size_t gardes = 0;
  for (int c = regarder(); c != kFin && !nombres::estBlanc(c); c = regarder()) {
    if (gardes + 1 < destination.size()) destination[gardes++] = static_cast<char>(c);
    avancer();
  }
  if (!destination.empty()) destination[gardes] = '\0';
  return gardes;
}

std::size_t SourceSysteme::lire(std::span<char> octets) {
  constexpr timespec kTout{0, 0};
  int pret = attendreEntree(&kTout);
  if (pret == 0) {
    vider();
    pret = attendreEntree(nullptr);
  }
  ssize_t lus = -1;
  if (pret > 0) lus = ::read(STDIN_FILENO, octets.data(), octets.size());
  // Une erreur de lecture ou un signal de fin vaut une fin : rien de plus ne viendra.
  return lus > 0 ? static_cast<std::size_t>(lus) : 0;
}

Source* PlaceDeLaSource::echanger(Source* nouvelle) {
  oublierEntree();
  return std::exchange(sourceCourante, nouvelle);
}

void finirSurSignal() {
  // Ils reviennent en erreurs d'écriture : la sauvegarde signale alors son échec.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
  sigset_t bloques;
  sigemptyset(&bloques);
  (void)::sigprocmask(SIG_BLOCK, nullptr, &masqueDAttente);
  for (const int numero : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction action {};
    // Un signal ignoré dès le lancement (nohup, tâche de fond) le reste.
    if (::sigaction(numero, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action.sa_handler = noterSignalDeFin;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // sans SA_RESTART : l'attente doit s'interrompre
    if (::sigaction(numero, &action, nullptr) != 0) continue;
    sigaddset(&bloques, numero);
    sigdelset(&masqueDAttente, numero);
  }
  (void)::sigprocmask(SIG_BLOCK, &bloques, nullptr);
  signauxInterceptes = true;
}

void viderLigne() {
  for (int c = regarder(); c != kFin; c = regarder()) {
    avancer();
    if (c == '\n') return;
  }
}

SaisieMasquee::SaisieMasquee() : masquee_(false) {
  termios reglage{};
  // Une source qui n'est pas le descripteur 0 n'a pas de terminal à masquer.
  if (dynamic_cast<SourceSysteme*>(sourceCourante) == nullptr) return;
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &reglage) != 0) return;
  reglage.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSANOW et non TCSAFLUSH : ce qui est déjà tapé d'avance doit rester.
  masquee_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &reglage) == 0;
  entree.masquee = masquee_;
  entree.lueMasquee = false;
}

SaisieMasquee::~SaisieMasquee() {
  if (!masquee_) return;
  termios reglage{};
  if (::tcgetattr(STDIN_FILENO, &reglage) == 0) {
    reglage.c_lflag |= ECHO;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &reglage);
  }
  entree.masquee = false;
  // Le retour à la ligne tapé sans écho n'a pas été vu : on le rend.
  if (entree.lueMasquee && ::isatty(STDOUT_FILENO) != 0) ecrire("\n");
  entree.lueMasquee = false;
}

}  // namespace console
