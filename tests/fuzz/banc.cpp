#include "banc.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

namespace banc {
namespace {

std::string dossierDeTravail;

void effacerDossierDeTravail() {
  std::error_code ignoree;
  if (!dossierDeTravail.empty()) std::filesystem::remove_all(dossierDeTravail, ignoree);
}

std::string racineTemporaire() {
  // Sur tmpfs, les fsync des sauvegardes ne coûtent presque rien.
  if (::access("/dev/shm", W_OK) == 0) return "/dev/shm";
  const char* tmpdir = std::getenv("TMPDIR");
  return tmpdir != nullptr && *tmpdir != '\0' ? tmpdir : "/tmp";
}

}  // namespace

void echec(const std::string& propriete) {
  (void)std::fprintf(stderr, "\n*** propriété violée : %s\n", propriete.c_str());
  std::abort();
}

void travaillerDansUnDossierNeuf() {
  std::string modele = racineTemporaire() + "/magasin-fuzz-XXXXXX";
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
  exiger(static_cast<bool>(flux.flush()), "fichier de données non écrit");
}

std::optional<std::string> lireDonnee(const char* chemin) {
  std::ifstream flux(chemin, std::ios::binary);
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

}  // namespace banc
