#include "app/core_logic/fichier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace fichier {
namespace {

mode_t droitsParDefaut() {
  const mode_t masque = ::umask(0);
  ::umask(masque);
  return static_cast<mode_t>(0666 & ~masque);
}

// Le dossier doit être synchronisé aussi, sinon le renommage peut se perdre.
void synchroniserDossier(const char* chemin) {
  char dossier[256];
  const char* barre = std::strrchr(chemin, '/');
  if (barre == nullptr) {
    std::strcpy(dossier, ".");
  } else {
    const std::size_t longueur = static_cast<std::size_t>(barre - chemin);
    std::memcpy(dossier, chemin, longueur);
    dossier[longueur] = '\0';
  }
  const int descripteur = ::open(dossier, O_RDONLY | O_DIRECTORY);
  if (descripteur < 0) return;
  (void)::fsync(descripteur);
  (void)::close(descripteur);
}

}  // namespace

std::FILE* ouvrirLecture(const char* chemin) {
  std::FILE* flux = std::fopen(chemin, "r");
  if (flux == nullptr) return nullptr;
  struct stat etat {};
  if (::fstat(::fileno(flux), &etat) == 0 && S_ISDIR(etat.st_mode)) {
    (void)std::fclose(flux);
    errno = EISDIR;
    return nullptr;
  }
  return flux;
}

Remplacement::Remplacement(const char* chemin, Droits droits) : chemin_(chemin) {
  // Le temporaire est caché dans le même dossier, pour que le renommage reste atomique.
  const char* barre = std::strrchr(chemin, '/');
  const std::size_t dossier = barre == nullptr ? 0 : static_cast<std::size_t>(barre - chemin + 1);
  (void)std::snprintf(temporaire_, sizeof temporaire_, "%.*s.%s.XXXXXX", static_cast<int>(dossier),
                      chemin, chemin + dossier);
  const int descripteur = ::mkstemp(temporaire_);
  if (descripteur < 0) {
    erreur_ = errno;
    temporaire_[0] = '\0';
    return;
  }
  mode_t mode = 0600;
  if (droits == Droits::conserver) {
    struct stat ancien {};
    mode = ::stat(chemin, &ancien) == 0 && S_ISREG(ancien.st_mode) ? (ancien.st_mode & 07777)
                                                                   : droitsParDefaut();
  }
  flux_ = ::fchmod(descripteur, mode) == 0 ? ::fdopen(descripteur, "w") : nullptr;
  if (flux_ == nullptr) {
    erreur_ = errno;
    ::close(descripteur);
    abandonner();
  }
}

Remplacement::~Remplacement() {
  if (flux_ != nullptr) {
    (void)std::fclose(flux_);  // temporaire abandonné : il est effacé juste après
    flux_ = nullptr;
  }
  abandonner();
}

bool Remplacement::valider(bool ecritOk) {
  if (flux_ == nullptr) return false;
  errno = 0;
  bool ok = ecritOk && std::fflush(flux_) == 0 && ::fsync(::fileno(flux_)) == 0;
  if (!ok) erreur_ = errno != 0 ? errno : EIO;
  if (std::fclose(flux_) != 0 && ok) {
    ok = false;
    erreur_ = errno;
  }
  flux_ = nullptr;
  if (ok && std::rename(temporaire_, chemin_) != 0) {
    ok = false;
    erreur_ = errno;
  }
  if (!ok) {
    abandonner();
    return false;
  }
  temporaire_[0] = '\0';
  synchroniserDossier(chemin_);
  return true;
}

void Remplacement::abandonner() {
  if (temporaire_[0] == '\0') return;
  ::unlink(temporaire_);
  temporaire_[0] = '\0';
}

}  // namespace fichier
