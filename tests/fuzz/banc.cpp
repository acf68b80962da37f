/*
 * Gives the fuzz targets their private folder, their access to data files, and their guards around
 * signals and session length. The folder is set up first, because the file functions use paths
 * relative to it. Signals are blocked before the other threads start, since a thread inherits its
 * creator's mask, and the main thread takes its mask back later. The watch thread and Chronometre
 * share one atomic start time, and a failed check ends in abort().
 */
#include "banc.hpp"

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <thread>

namespace banc {
namespace {

// Stays empty until mkdtemp has succeeded, so the exit handler has nothing to remove before that.
std::string dossierDeTravail;

// Début de la session en cours, en millisecondes d'horloge monotone ; 0 hors session.
std::atomic<long long> debutDeSession{0};

long long maintenant() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(
             std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

void effacerDossierDeTravail() {
  std::error_code ignoree;
  // With an error_code, a failed removal does not throw out of the exit handler.
  if (!dossierDeTravail.empty()) std::filesystem::remove_all(dossierDeTravail, ignoree);
}

std::string racineTemporaire() {
  // Sur tmpfs, les fsync des sauvegardes ne coûtent presque rien.
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmpdir = std::getenv("TMPDIR");
  // An empty TMPDIR counts as unset.
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

}  // namespace

void echec(const std::string& propriete) {
  (void)std::fprintf(stderr, "\n*** propriété violée : %s\n", propriete.c_str());
  std::abort();
}

void travaillerDansUnDossierNeuf() {
  std::string modele = racineTemporaire() + "/magasin-fuzz-XXXXXX";
  // mkdtemp replaces the six X in place, so modele then holds the real name.
  if (::mkdtemp(modele.data()) == nullptr) echec("dossier de travail non créé");
  dossierDeTravail = modele;
  (void)std::atexit(effacerDossierDeTravail);
  if (::chdir(dossierDeTravail.c_str()) != 0 || ::mkdir("donnee", 0700) != 0) {
    echec("dossier donnee/ non créé");
  }
}

void ecrireDonnee(const char* chemin, std::string_view octets) {
  std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
  flux.write(octets.data(), static_cast<std::streamsize>(octets.size()));
  // The flush pushes buffered bytes out now, so a failed opening or write is caught here.
  exiger(static_cast<bool>(flux.flush()), "fichier de données non écrit");
}

std::optional<std::string> lireDonnee(const char* chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  // An absent file gives nullopt, an empty one an empty string.
  if (!flux) return std::nullopt;
  return std::string(std::istreambuf_iterator<char>(flux), std::istreambuf_iterator<char>());
}

void effacerDonnee(const char* chemin) { (void)::unlink(chemin); }

std::string contenuDeDonnee() {
  std::string noms;
  for (const auto& entree : std::filesystem::directory_iterator("donnee")) {
    noms += entree.path().filename().string() + " ";
  }
  return noms;
}

SignauxGardes::SignauxGardes() {
  // The index is the signal number, so slot 0 goes unused and 65 slots reach signal 64.
  for (int numero = 1; numero < static_cast<int>(actions_.size()); ++numero) {
    (void)::sigaction(numero, nullptr, &actions_[static_cast<std::size_t>(numero)]);
  }
  (void)::sigprocmask(SIG_BLOCK, nullptr, &masque_);
}

// The mask comes back last: a signal left pending is then delivered to the restored handler.
SignauxGardes::~SignauxGardes() {
  for (int numero = 1; numero < static_cast<int>(actions_.size()); ++numero) {
    // The system does not let the action of these two be changed.
    if (numero == SIGKILL || numero == SIGSTOP) continue;
    (void)::sigaction(numero, &actions_[static_cast<std::size_t>(numero)], nullptr);
  }
  (void)::sigprocmask(SIG_SETMASK, &masque_, nullptr);
}

namespace {
sigset_t masqueDuFilPrincipal;
bool masqueARendre = false;
}  // namespace

void reserverLesSignauxAuFilPrincipal() {
  sigset_t tous;
  sigfillset(&tous);
  if (::pthread_sigmask(SIG_BLOCK, &tous, &masqueDuFilPrincipal) == 0) masqueARendre = true;
}

void rendreLesSignauxAuFilPrincipal() {
  // Makes later calls harmless: the mask is given back once per successful reservation.
  if (!masqueARendre) return;
  masqueARendre = false;
  (void)::pthread_sigmask(SIG_SETMASK, &masqueDuFilPrincipal, nullptr);
}

void veillerSurLaDuree(int secondes) {
  std::thread([secondes] {
    for (;;) {
      std::this_thread::sleep_for(std::chrono::milliseconds(100));
      // Read once into a local: if the session ended between two reads, the subtraction would use
      // 0 and report a huge duration.
      const long long debut = debutDeSession.load();
      if (debut != 0 && maintenant() - debut > secondes * 1000LL) {
        (void)std::fprintf(stderr, "\n*** propriété violée : la session finit (plus de %d s)\n",
                           secondes);
        std::abort();
      }
    }
  }).detach();
}

// There is a single start time, so two sessions must not overlap: the end of one would stop the
// watch on the other.
Chronometre::Chronometre() { debutDeSession.store(maintenant()); }
Chronometre::~Chronometre() { debutDeSession.store(0); }

}  // namespace banc
