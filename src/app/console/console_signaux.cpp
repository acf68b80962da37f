#include "app/console/console_signaux.hpp"

#include <poll.h>
#include <signal.h>
#include <sys/time.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cerrno>
#include <csignal>

namespace console::signaux {
namespace {

volatile std::sig_atomic_t signalDeFin = 0;
volatile std::sig_atomic_t arretDemande = 0;
volatile std::sig_atomic_t repriseVue = 0;

// Le masque des attentes : celui du lancement, sans les signaux interceptés.
sigset_t masqueDAttente;
bool masquePret = false;

// Ce qui reste à écrire après un signal de fin a une seconde, en tout, pour
// partir : une sortie que personne ne lit ne retient pas la fin de la session.
constexpr time_t kSecondesApresSignal = 1;
timespec limite{};
// Passée la limite, la minuterie revient toutes les 10 ms : une écriture qui
// attendrait encore (un autre a pris la place entre l'attente et l'écriture)
// est coupée, même si le signal de fin est arrivé juste avant elle.
constexpr suseconds_t kRappelMicrosecondes = 10'000;

extern "C" void noterSignalDeFin(int numero, siginfo_t* info, void* contexte);

// Dans le gestionnaire : sigaction, clock_gettime et setitimer ne sont que des
// appels système. SIGALRM reçoit ce gestionnaire, sans SA_RESTART (le noyau
// reprendrait sinon l'écriture bloquée, sans fin), même s'il était ignoré au
// lancement : la session finit déjà.
void armerLaMinuterie() {
  (void)::clock_gettime(CLOCK_MONOTONIC, &limite);
  limite.tv_sec += kSecondesApresSignal;
  struct sigaction action {};
  action.sa_sigaction = noterSignalDeFin;
  sigfillset(&action.sa_mask);
  action.sa_flags = SA_SIGINFO;
  (void)::sigaction(SIGALRM, &action, nullptr);
  itimerval minuterie{{0, kRappelMicrosecondes}, {kSecondesApresSignal, 0}};
  (void)::setitimer(ITIMER_REAL, &minuterie, nullptr);
}

// SIGPIPE et SIGXFSZ que le noyau envoie au programme lui-même disent qu'une
// écriture a échoué : write(2) rend alors l'erreur, qui suffit. Envoyés par un
// autre, ils finissent la session comme les autres.
extern "C" void noterSignalDeFin(int numero, siginfo_t* info, void* /*contexte*/) {
  const bool echecDEcriture = numero == SIGPIPE || numero == SIGXFSZ;
  if (echecDEcriture && info != nullptr && info->si_pid == ::getpid()) return;
  if (signalDeFin != 0) return;
  armerLaMinuterie();
  // La limite est posée avant que le reste du programme ne voie le signal.
  std::atomic_signal_fence(std::memory_order_seq_cst);
  signalDeFin = 1;
}

extern "C" void noterArret(int /*numero*/) { arretDemande = 1; }
extern "C" void noterReprise(int /*numero*/) { repriseVue = 1; }

// Signaux dont l'action par défaut finit le programme, hors fautes du
// programme ; les signaux temps réel s'y ajoutent.
constexpr std::array kSignauxDeFin = {
    SIGHUP,  SIGINT,  SIGQUIT,   SIGPIPE, SIGALRM, SIGTERM, SIGUSR1,   SIGUSR2,
    SIGPOLL, SIGPROF, SIGVTALRM, SIGXCPU, SIGXFSZ, SIGPWR,  SIGSTKFLT,
};

// Un signal que le système refuse d'intercepter reste tel qu'il est. Un seul
// appel pose le gestionnaire et rend l'action d'avant : un signal ignoré dès
// le lancement (nohup, tâche de fond) retrouve aussitôt son SIG_IGN, sans
// avoir pu arriver entre les deux, tous étant bloqués le temps de la pose.
void intercepterUn(int numero, const struct sigaction& action, sigset_t& bloques) {
  struct sigaction avant {};
  if (::sigaction(numero, &action, &avant) != 0) return;
  if (avant.sa_handler == SIG_IGN) {
    (void)::sigaction(numero, &avant, nullptr);
    return;
  }
  sigaddset(&bloques, numero);
  sigdelset(&masqueDAttente, numero);
}

// --- Écho coupé et Ctrl-Z ------------------------------------------------------

struct Masque {
  bool actif = false;
  termios avant{};
  struct sigaction ancienArret {};
  struct sigaction ancienneReprise {};
  bool arretIntercepte = false;
  sigset_t ancienBlocage{};
};

Masque masque;

// L'écho tel qu'il était avant (ou coupé), le reste des réglages tels qu'ils sont :
// le shell a pu les changer pendant un arrêt.
void reglerEcho(bool coupe) {
  termios reglage{};
  if (::tcgetattr(STDIN_FILENO, &reglage) != 0) return;
  reglage.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  if (!coupe) reglage.c_lflag |= masque.avant.c_lflag & static_cast<tcflag_t>(ECHO);
  // TCSANOW et non TCSAFLUSH : ce qui est déjà tapé d'avance doit rester.
  (void)::tcsetattr(STDIN_FILENO, TCSANOW, &reglage);
}

void installer(int numero, void (*gestionnaire)(int), struct sigaction* ancien) {
  struct sigaction action {};
  action.sa_handler = gestionnaire;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;
  (void)::sigaction(numero, &action, ancien);
}

// Ctrl-Z : le terminal redevient ce qu'il était, le programme s'arrête pour de
// bon (action par défaut), puis, repris, coupe l'écho de nouveau.
void sArreter() {
  reglerEcho(false);
  installer(SIGTSTP, SIG_DFL, nullptr);
  sigset_t arret;
  sigemptyset(&arret);
  sigaddset(&arret, SIGTSTP);
  (void)::kill(::getpid(), SIGTSTP);
  // Le signal, en attente, arrête le programme dès qu'il est débloqué.
  (void)::sigprocmask(SIG_UNBLOCK, &arret, nullptr);
  (void)::sigprocmask(SIG_BLOCK, &arret, nullptr);
  installer(SIGTSTP, noterArret, nullptr);
  reglerEcho(true);
}

// Ce que Ctrl-Z et la reprise demandent, seulement pendant que l'écho est coupé.
// Vrai après un arrêt par Ctrl-Z, une fois repris : le terminal a jeté la ligne
// commencée, la saisie est à redemander (sans NOFLSH, le shell aurait lu et
// montré ce début).
bool suivreLeTerminal() {
  if (!masque.actif) return false;
  bool arrete = false;
  if (arretDemande != 0) {
    arretDemande = 0;
    sArreter();
    arrete = true;
  }
  if (repriseVue != 0) {
    // Un arrêt venu d'ailleurs (SIGSTOP) : le shell a pu rendre l'écho. Le
    // terminal n'a rien jeté : la saisie continue.
    repriseVue = 0;
    reglerEcho(true);
  }
  return arrete;
}

}  // namespace

void intercepter() {
  sigset_t tous;
  sigfillset(&tous);
  (void)::sigprocmask(SIG_BLOCK, &tous, &masqueDAttente);
  struct sigaction action {};
  action.sa_sigaction = noterSignalDeFin;
  sigfillset(&action.sa_mask);  // un seul gestionnaire à la fois : une seule limite
  // Sans SA_RESTART : une écriture bloquée doit s'interrompre, pas reprendre.
  action.sa_flags = SA_SIGINFO;
  // Le masque du lancement, et les signaux interceptés en plus.
  sigset_t bloques = masqueDAttente;
  for (const int numero : kSignauxDeFin) intercepterUn(numero, action, bloques);
  for (int numero = SIGRTMIN; numero <= SIGRTMAX; ++numero) {
    intercepterUn(numero, action, bloques);
  }
  // SIGALRM, celui de la minuterie d'après un signal de fin, n'arrive qu'aux
  // attentes, même ignoré au lancement (il y est alors jeté sans rien couper).
  sigaddset(&bloques, SIGALRM);
  sigdelset(&masqueDAttente, SIGALRM);
  (void)::sigprocmask(SIG_SETMASK, &bloques, nullptr);
  masquePret = true;
}

bool finDemandee() { return signalDeFin != 0; }

const timespec& limiteDeFin() { return limite; }

void prendreLesSignauxEnSuspens() {
  sigset_t enSuspens;
  if (!masquePret || ::sigpending(&enSuspens) != 0) return;
  bool recevable = false;
  for (int numero = 1; numero < NSIG && !recevable; ++numero) {
    recevable = sigismember(&enSuspens, numero) == 1 && sigismember(&masqueDAttente, numero) == 0;
  }
  if (!recevable) return;
  // Le gestionnaire tourne dès que le masque des attentes est posé.
  sigset_t avant;
  if (::sigprocmask(SIG_SETMASK, &masqueDAttente, &avant) == 0) {
    (void)::sigprocmask(SIG_SETMASK, &avant, nullptr);
  }
}

Attente attendre(int descripteur, short evenement, const timespec* delai) {
  if (suivreLeTerminal()) return Attente::reprise;
  pollfd attente{descripteur, evenement, 0};
  const int pret = ::ppoll(&attente, 1, delai, masquePret ? &masqueDAttente : nullptr);
  if (pret > 0) return Attente::prete;
  if (pret == 0) return Attente::delaiEcoule;
  if (errno != EINTR) return Attente::echec;
  return suivreLeTerminal() ? Attente::reprise : Attente::interrompue;
}

ssize_t ecrire(int descripteur, const char* octets, std::size_t taille) {
  sigset_t avant;
  if (!masquePret || ::sigprocmask(SIG_SETMASK, &masqueDAttente, &avant) != 0) {
    return ::write(descripteur, octets, taille);
  }
  const ssize_t ecrits = ::write(descripteur, octets, taille);
  const int erreur = errno;
  (void)::sigprocmask(SIG_SETMASK, &avant, nullptr);
  errno = erreur;
  return ecrits;
}

bool masquerEcho() {
  if (masque.actif || ::isatty(STDIN_FILENO) == 0 ||
      ::tcgetattr(STDIN_FILENO, &masque.avant) != 0) {
    return false;
  }
  // Bloqués avant de couper l'écho : un Ctrl-Z entre les deux laisserait
  // l'écho coupé derrière le programme arrêté.
  sigset_t terminal;
  sigemptyset(&terminal);
  sigaddset(&terminal, SIGTSTP);
  sigaddset(&terminal, SIGCONT);
  (void)::sigprocmask(SIG_BLOCK, &terminal, &masque.ancienBlocage);
  struct sigaction arret {};
  masque.arretIntercepte =
      ::sigaction(SIGTSTP, nullptr, &arret) == 0 && arret.sa_handler != SIG_IGN;
  if (masque.arretIntercepte) installer(SIGTSTP, noterArret, &masque.ancienArret);
  installer(SIGCONT, noterReprise, &masque.ancienneReprise);
  arretDemande = 0;
  repriseVue = 0;
  termios reglage = masque.avant;
  reglage.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  masque.actif = ::tcsetattr(STDIN_FILENO, TCSANOW, &reglage) == 0;
  if (!masque.actif) rendreEcho();
  return masque.actif;
}

void rendreEcho() {
  if (masque.actif) reglerEcho(false);
  masque.actif = false;
  if (masque.arretIntercepte) (void)::sigaction(SIGTSTP, &masque.ancienArret, nullptr);
  (void)::sigaction(SIGCONT, &masque.ancienneReprise, nullptr);
  masque.arretIntercepte = false;
  // Un Ctrl-Z encore en attente arrête maintenant le programme, l'écho rendu.
  (void)::sigprocmask(SIG_SETMASK, &masque.ancienBlocage, nullptr);
}

}  // namespace console::signaux
