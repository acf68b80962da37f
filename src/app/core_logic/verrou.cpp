#include "app/core_logic/verrou.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>

#include "app/core_logic/client.hpp"
#include "app/core_logic/fichier.hpp"
#include "app/core_logic/responsable.hpp"

namespace verrou {
namespace {

// Les fichiers de donnee/, dont une sauvegarde tuée en chemin a pu laisser un temporaire.
constexpr const char* kFichiers[] = {FICHIER_ARTICLES, FICHIER_CLIENTS, FICHIER_MDP};

bool estTemporaire(const char* nom) {
  return std::any_of(std::begin(kFichiers), std::end(kFichiers), [nom](const char* chemin) {
    return fichier::estTemporaireDe(nom, std::strrchr(chemin, '/') + 1);
  });
}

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
