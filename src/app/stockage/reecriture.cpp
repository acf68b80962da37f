#include "app/stockage/reecriture.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>

#include "app/stockage/lecture.hpp"
#include "app/stockage/noms.hpp"

namespace stockage {
namespace {

mode_t droitsParDefaut() {
  const mode_t masque = ::umask(0);
  ::umask(masque);
  return static_cast<mode_t>(0666 & ~masque);
}

// Le système de fichiers ne connaît pas les options de renameat2 (exFAT, NFS,
// vieux noyaux) : on fait sans.
bool sansOptionsDeRenommage(int erreur) { return erreur == EINVAL || erreur == ENOSYS; }

int renommer(const char* de, const char* vers, unsigned options) {
  return ::renameat2(AT_FDCWD, de, AT_FDCWD, vers, options) == 0 ? 0 : errno;
}

// Le dossier doit être forcé aussi, sinon le renommage peut se perdre. 0, ou
// l'erreur qui empêche de le confirmer.
int forcerLeDossierDe(const char* chemin) {
  Chemin dossier;
  if (!dossierDe(chemin, dossier)) return ENAMETOOLONG;
  const int descripteur = ::openat(AT_FDCWD, dossier.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descripteur < 0) return errno;
  const int erreur = ::fsync(descripteur) == 0 ? 0 : errno;
  (void)::close(descripteur);
  return erreur;
}

}  // namespace

Temporaire::~Temporaire() {
  (void)fermer();
  effacer();
}

bool Temporaire::creer(const Chemin& nom) {
  nom_ = nom;
  descripteur_ = creerAuNomLibre(AT_FDCWD, nom_, 0, 0600);
  aEffacer_ = descripteur_ >= 0;
  return aEffacer_;
}

bool Temporaire::renommer(Chemin nom) {
  for (int essai = 0; essai < 100; ++essai) {
    tirerSuffixe(nom);
    int erreur = stockage::renommer(nom_.c_str(), nom.c_str(), RENAME_NOREPLACE);
    // Sans les options de renameat2, un renommage simple : le nom tiré est
    // encore libre, à coup sûr ou presque, dans ce coin caché du dossier.
    if (sansOptionsDeRenommage(erreur)) {
      erreur = ::rename(nom_.c_str(), nom.c_str()) == 0 ? 0 : errno;
    }
    if (erreur == 0) {
      nom_ = nom;
      return true;
    }
    if (erreur != EEXIST) {
      errno = erreur;
      return false;
    }
  }
  errno = EEXIST;
  return false;
}

int Temporaire::fermer() {
  if (descripteur_ < 0) return 0;
  const int erreur = ::close(descripteur_) == 0 ? 0 : errno;
  descripteur_ = -1;
  return erreur;
}

void Temporaire::effacer() {
  if (!aEffacer_) return;
  (void)::unlinkat(AT_FDCWD, nom_.c_str(), 0);
  aEffacer_ = false;
}

Reecriture::Reecriture(const char* cible, const Empreinte& nouveau, Droits droits,
                       const Attributs& modele)
    : cible_(cible), nouvelle_(nouveau) {
  // Direct tant qu'il n'est pas entier : un reste à moitié écrit s'efface
  // toujours. Il ne prend le nom qui porte C qu'une fois forcé, juste avant
  // l'échange.
  Chemin nom;
  if (!nommerTemporaire(cible, nullptr, nouveau, nom)) {
    erreur_ = ENAMETOOLONG;
    return;
  }
  if (!temporaire_.creer(nom)) {
    erreur_ = errno;
    return;
  }
  cree_ = true;
  ouvert_ = preparer(droits, modele);
}

// Le propriétaire et le groupe de l'ancien fichier, puis ses droits. Rendre
// le fichier à un autre propriétaire n'est permis qu'à root : ailleurs, il
// revient à celui qui le réécrit, comme avec tout éditeur. Un groupe qui ne
// peut être rendu retire tout droit au groupe et aux autres : le fichier n'est
// jamais lisible d'un groupe qui ne le lisait pas. Là où les droits ne se
// changent pas (FAT, exFAT), le fichier convient s'il n'est pas plus lisible.
bool Reecriture::preparer(Droits droits, const Attributs& modele) {
  const int descripteur = temporaire_.descripteur();
  bool groupeRendu = true;
  if (modele.connus) {
    struct stat cree {};
    if (::fstatat(descripteur, "", &cree, AT_EMPTY_PATH) != 0) {
      erreur_ = errno;
      return false;
    }
    if (modele.proprietaire != cree.st_uid) {
      [[maybe_unused]] const int rendu =
          ::fchown(descripteur, modele.proprietaire, static_cast<gid_t>(-1));
    }
    groupeRendu = modele.groupe == cree.st_gid ||
                  ::fchown(descripteur, static_cast<uid_t>(-1), modele.groupe) == 0;
  }
  mode_t voulu = 0600;
  if (droits == Droits::conserver) {
    voulu = modele.connus ? static_cast<mode_t>(modele.mode) : droitsParDefaut();
  }
  if (!groupeRendu) voulu &= static_cast<mode_t>(~077);
  if (::fchmod(descripteur, voulu) == 0) return true;
  const int refus = errno;
  struct stat cree {};
  if (::fstatat(descripteur, "", &cree, AT_EMPTY_PATH) == 0 && (cree.st_mode & 0444 & ~voulu) == 0)
    return true;
  erreur_ = refus;
  return false;
}

bool Reecriture::ecrire(std::span<const char> octets) {
  while (ouvert_ && ecrit_ && !octets.empty()) {
    const ssize_t ecrits = ::write(temporaire_.descripteur(), octets.data(), octets.size());
    if (ecrits < 0 && errno == EINTR) continue;
    if (ecrits <= 0) {
      // Une erreur passagère (EIO) ne se voit qu'ici : le fichier resterait
      // incomplet sans que la fermeture le dise.
      erreur_ = ecrits < 0 ? errno : EIO;
      ecrit_ = false;
    } else {
      octets = octets.subspan(static_cast<std::size_t>(ecrits));
    }
  }
  return ouvert_ && ecrit_;
}

bool Reecriture::forcer() {
  if (!ouvert_ || !ecrit_) return false;
  if (::fsync(temporaire_.descripteur()) != 0) {
    erreur_ = errno;
    ecrit_ = false;
  }
  return ecrit_;
}

Reecrit Reecriture::echec() const {
  return {.fin = Reecrit::Fin::echec, .erreur = erreur_, .aLOuverture = !cree_};
}

Reecrit Reecriture::rate(int erreur) {
  erreur_ = erreur;
  return {.fin = Reecrit::Fin::echec, .erreur = erreur};
}

Reecrit Reecriture::confirmer(Reecrit::Fin fin) {
  temporaire_.laisser();
  int erreur = ::fsync(temporaire_.descripteur()) == 0 ? 0 : errno;
  const int fermeture = temporaire_.fermer();
  if (erreur == 0) erreur = fermeture;
  if (erreur == 0) erreur = forcerLeDossierDe(cible_);
  return {.fin = fin, .erreurDisque = erreur};
}

Reecrit Reecriture::creerSansEcraser() {
  if (!ecrit_) return echec();
  const int erreur = renommer(temporaire_.nom(), cible_, RENAME_NOREPLACE);
  if (erreur == 0) return confirmer(Reecrit::Fin::remplace);
  if (erreur == EEXIST) return {.fin = Reecrit::Fin::change};
  if (sansOptionsDeRenommage(erreur)) return renommerSiInchange(Lecture::absente, {});
  return rate(erreur);
}

Reecrit Reecriture::echangerSiInchange(Lecture lecture, const Empreinte& connue, Chemin& autre) {
  if (!ecrit_) return echec();
  // Relu d'abord : un changement déjà fait ne passe pas par l'échange, dont le
  // retour laisserait un instant le fichier de l'autre programme sous le nom
  // d'un temporaire.
  if (changeDepuis(cible_, lecture, connue)) return {.fin = Reecrit::Fin::change};
  // Entier et forcé, il prend le nom qui dit C et N : après l'échange, ce nom
  // tient l'ancien fichier, que le démarrage suivant saura juger.
  Chemin nom;
  if (!nommerTemporaire(cible_, &connue, nouvelle_, nom)) return rate(ENAMETOOLONG);
  if (!temporaire_.renommer(nom)) return rate(errno);
  const int echange = renommer(temporaire_.nom(), cible_, RENAME_EXCHANGE);
  if (echange == ENOENT) return {.fin = Reecrit::Fin::change};  // effacé juste avant
  if (sansOptionsDeRenommage(echange)) return renommerSiInchange(lecture, connue);
  if (echange != 0) return rate(echange);
  // L'ancien fichier est maintenant sous le nom du temporaire : ce qu'un autre
  // programme y a écrit jusqu'à l'échange s'y trouve. Effacé entre-temps, il
  // n'a plus rien à rendre : les octets de la session sont en place.
  struct stat ancien {};
  const bool disparu =
      ::fstatat(AT_FDCWD, temporaire_.nom(), &ancien, AT_SYMLINK_NOFOLLOW) != 0 && errno == ENOENT;
  if (disparu || !changeDepuis(temporaire_.nom(), lecture, connue)) {
    temporaire_.effacer();
    return confirmer(Reecrit::Fin::remplace);
  }
  const int retour = renommer(temporaire_.nom(), cible_, RENAME_EXCHANGE);
  if (retour == 0) return {.fin = Reecrit::Fin::change};
  // Le fichier tient les nouveaux octets, le temporaire la version de l'autre
  // programme : elle prend le nom d'une copie, ou reste sous le sien, que le
  // démarrage suivant gardera. Les deux versions sont nommées.
  temporaire_.laisser();
  int erreur = 0;
  if (!renommerEnCopie(AT_FDCWD, temporaire_.nom(), cible_, autre, erreur)) {
    (void)autre.copier(temporaire_.nom());
  }
  Reecrit fait = confirmer(Reecrit::Fin::echangeNonRendu);
  fait.erreur = retour;
  return fait;
}

Reecrit Reecriture::renommerSiInchange(Lecture lecture, const Empreinte& connue) {
  if (!ecrit_) return echec();
  // Relu au dernier moment : ce qu'un autre programme a écrit pendant la
  // session n'est pas écrasé.
  if (changeDepuis(cible_, lecture, connue)) return {.fin = Reecrit::Fin::change};
  return remplacer();
}

Reecrit Reecriture::remplacer() { return remplacerLaCopie(cible_); }

Reecrit Reecriture::remplacerLaCopie(const char* copie) {
  if (!ecrit_) return echec();
  if (std::rename(temporaire_.nom(), copie) != 0) return rate(errno);
  return confirmer(Reecrit::Fin::remplace);
}

Reecrit Reecriture::nouvelleCopie(Chemin& copie) {
  if (!ecrit_) return echec();
  int erreur = 0;
  if (renommerEnCopie(AT_FDCWD, temporaire_.nom(), cible_, copie, erreur)) {
    return confirmer(Reecrit::Fin::remplace);
  }
  copie.effacer();
  return rate(erreur);
}

}  // namespace stockage
