/*
 * Opens regular files for reading, delivers their bytes in blocks, and digests them so that a
 * later call can tell whether the content still matches. ouvrirLecture hands out a descriptor that
 * its caller must close; Source and empreinteDe read from it, advance its offset and leave it
 * open. changeDepuis joins the pieces: it reopens the path, compares sizes, then digests the
 * content only if the sizes agree.
 */
#include "app/stockage/lecture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace stockage {
namespace {

// read(2), repris s'il est interrompu ; -1 et errno en cas d'erreur.
ssize_t lire(int descripteur, char* octets, std::size_t taille) {
  for (;;) {
    const ssize_t lus = ::read(descripteur, octets, taille);
    if (lus >= 0 || errno != EINTR) return lus;
  }
}

}  // namespace

int ouvrirLecture(int dossier, const char* chemin, int& erreur) {
  // O_NONBLOCK : un tube nommé sans écrivain ne fait pas attendre.
  const int descripteur = ::openat(dossier, chemin, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descripteur < 0) {
    erreur = errno;
    return -1;
  }
  struct stat etat {};
  if (::fstatat(descripteur, "", &etat, AT_EMPTY_PATH) != 0 || !S_ISREG(etat.st_mode)) {
    erreur = S_ISDIR(etat.st_mode) ? EISDIR : kPasUnFichierOrdinaire;
    (void)::close(descripteur);
    return -1;
  }
  return descripteur;
}

Attributs attributsDe(const struct stat& etat) {
  return {.connus = true,
          .mode = static_cast<unsigned>(etat.st_mode & 07777),
          .proprietaire = static_cast<unsigned>(etat.st_uid),
          .groupe = static_cast<unsigned>(etat.st_gid)};
}

Attributs attributsDe(int descripteur) {
  struct stat etat {};
  if (::fstatat(descripteur, "", &etat, AT_EMPTY_PATH) != 0) return {};
  return attributsDe(etat);
}

std::int64_t tailleDe(int descripteur) {
  struct stat etat {};
  return ::fstatat(descripteur, "", &etat, AT_EMPTY_PATH) == 0
             ? static_cast<std::int64_t>(etat.st_size)
             : -1;
}

bool Source::remplir() {
  if (finie_) return false;
  const ssize_t lus = lire(descripteur_, tampon_.data(), tampon_.size());
  if (lus <= 0) {
    // Une erreur de lecture au milieu du fichier n'est pas sa fin.
    enErreur_ = lus < 0;
    // Set for an end and for an error alike, so no later call reads the descriptor again.
    finie_ = true;
    return false;
  }
  debut_ = 0;
  fin_ = static_cast<std::size_t>(lus);
  // The whole block is digested at once, ahead of what avancer has consumed: the digest is that of
  // the file only once the end is reached.
  empreinte_.ajouter({tampon_.data(), fin_});
  return true;
}

bool empreinteDe(int descripteur, std::uint64_t tailleMax, Empreinte& empreinte) {
  empreinte = {};
  std::array<char, 8192> tampon;  // écrit avant d'être lu
  for (;;) {
    const ssize_t lus = lire(descripteur, tampon.data(), tampon.size());
    if (lus < 0) return false;
    if (lus == 0) return true;
    empreinte.ajouter({tampon.data(), static_cast<std::size_t>(lus)});
    // Checked after each block, so reading stops at most one block past the limit.
    if (empreinte.taille > tailleMax) return false;
  }
}

bool changeDepuis(const char* chemin, Lecture lecture, const Empreinte& connue) {
  int erreur = 0;
  const int descripteur = ouvrirLecture(AT_FDCWD, chemin, erreur);
  // A failed open means "unchanged" only if the file was missing then and is missing now; EACCES,
  // for instance, counts as a change.
  if (descripteur < 0) return !(erreur == ENOENT && lecture == Lecture::absente);
  bool change = lecture != Lecture::entiere ||
                tailleDe(descripteur) != static_cast<std::int64_t>(connue.taille);
  if (!change) {
    Empreinte relue;
    // The known size is also the reading limit, in case the file grows after tailleDe.
    change = !empreinteDe(descripteur, connue.taille, relue) || !(relue == connue);
  }
  (void)::close(descripteur);
  return change;
}

}  // namespace stockage
