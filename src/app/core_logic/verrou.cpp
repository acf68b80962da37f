#include "app/core_logic/verrou.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <cstring>

namespace verrou {
namespace {

// Les noms des fichiers de donnee/ ; mkstemp complète ".nom." de six caractères.
constexpr const char* kFichiers[] = {"articles.txt", "client.txt", "mdp.txt"};
constexpr std::size_t kSuffixe = 6;

void effacerTemporaires(int dossier) {
  const int copie = ::dup(dossier);
  if (copie < 0) return;
  DIR* flux = ::fdopendir(copie);
  if (flux == nullptr) {
    (void)::close(copie);
    return;
  }
  while (const dirent* entree = ::readdir(flux)) {
    if (!estTemporaire(entree->d_name)) continue;
    struct stat etat {};
    if (::fstatat(dossier, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(etat.st_mode)) {
      (void)::unlinkat(dossier, entree->d_name, 0);
    }
  }
  (void)::closedir(flux);
}

}  // namespace

bool estTemporaire(const char* nom) {
  if (nom[0] != '.') return false;
  for (const char* fichier : kFichiers) {
    const std::size_t longueur = std::strlen(fichier);
    if (std::strncmp(nom + 1, fichier, longueur) != 0 || nom[1 + longueur] != '.') continue;
    const char* suffixe = nom + 2 + longueur;
    if (std::strlen(suffixe) != kSuffixe) return false;
    for (std::size_t i = 0; i < kSuffixe; ++i) {
      if (std::isalnum(static_cast<unsigned char>(suffixe[i])) == 0) return false;
    }
    return true;
  }
  return false;
}

Session::Session(const char* dossier) {
  descripteur_ = ::open(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descripteur_ < 0) return;
  int pris = 0;
  do {
    pris = ::flock(descripteur_, LOCK_EX | LOCK_NB);
  } while (pris != 0 && errno == EINTR);
  if (pris != 0) {
    occupee_ = errno == EWOULDBLOCK;
    (void)::close(descripteur_);
    descripteur_ = -1;
    return;
  }
  effacerTemporaires(descripteur_);
}

Session::~Session() {
  if (descripteur_ >= 0) (void)::close(descripteur_);
}

}  // namespace verrou
