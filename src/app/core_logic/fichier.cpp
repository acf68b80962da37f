#include "app/core_logic/fichier.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace fichier {
namespace {

// Un mot fixe avant la partie au hasard : aucun fichier d'une personne ne
// porte ce nom, et le nettoyage au démarrage ne touche qu'à ceux-là.
constexpr char kMarqueTemporaire[] = "sauvegarde-magasin-";
constexpr std::size_t kTailleMarque = sizeof kMarqueTemporaire - 1;
// Ce que mkostemp remplace à la fin du nom d'un temporaire.
constexpr char kSuffixeTemporaire[] = "XXXXXX";
constexpr std::size_t kTailleSuffixe = sizeof kSuffixeTemporaire - 1;
// Comme le noyau : au-delà, les liens bouclent.
constexpr int kSautsMax = 40;

mode_t droitsParDefaut() {
  const mode_t masque = ::umask(0);
  ::umask(masque);
  return static_cast<mode_t>(0666 & ~masque);
}

// Longueur de la partie dossier de `chemin`, barre finale comprise (0 sans dossier).
std::size_t longueurDossier(const char* chemin) {
  const char* barre = std::strrchr(chemin, '/');
  return barre == nullptr ? 0 : static_cast<std::size_t>(barre - chemin + 1);
}

// Le dossier doit être synchronisé aussi, sinon le renommage peut se perdre.
// 0, ou l'erreur qui empêche de le confirmer.
int synchroniserDossier(const char* chemin) {
  char dossier[kChemin];
  const std::size_t longueur = longueurDossier(chemin);
  if (longueur == 0) {
    std::strcpy(dossier, ".");
  } else {
    std::memcpy(dossier, chemin, longueur);
    dossier[longueur] = '\0';
  }
  const int descripteur = ::open(dossier, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (descripteur < 0) return errno;
  const int erreur = ::fsync(descripteur) == 0 ? 0 : errno;
  (void)::close(descripteur);
  return erreur;
}

// Le nom d'une copie en conflit : la date dit de quelle session elle vient,
// un numéro la distingue d'une autre de la même seconde. En temps universel,
// compté ici : l'heure locale de la bibliothèque C lirait TZ, et le programme
// ne lit rien de son environnement.
bool nommerCopie(const char* cible, int essai, char (&copie)[kChemin]) {
  using namespace std::chrono;
  const auto maintenant = floor<seconds>(system_clock::now());
  const auto jour = floor<days>(maintenant);
  const year_month_day date{jour};
  const hh_mm_ss heure{maintenant - jour};
  char horodatage[32];
  (void)std::snprintf(horodatage, sizeof horodatage, "%04d%02u%02u-%02d%02d%02d",
                      static_cast<int>(date.year()), static_cast<unsigned>(date.month()),
                      static_cast<unsigned>(date.day()), static_cast<int>(heure.hours().count()),
                      static_cast<int>(heure.minutes().count()),
                      static_cast<int>(heure.seconds().count()));
  const int ecrits =
      essai == 0
          ? std::snprintf(copie, sizeof copie, "%s.conflit-%s", cible, horodatage)
          : std::snprintf(copie, sizeof copie, "%s.conflit-%s-%d", cible, horodatage, essai + 1);
  return ecrits > 0 && static_cast<std::size_t>(ecrits) < sizeof copie;
}

}  // namespace

// Suit les liens symboliques jusqu'au fichier désigné, qui peut ne pas encore
// exister. Faux (ELOOP, ENAMETOOLONG…) quand il n'y a pas de fin.
bool suivreLiens(const char* chemin, char (&cible)[kChemin], int& erreur) {
  if (std::strlen(chemin) >= kChemin) {
    erreur = ENAMETOOLONG;
    return false;
  }
  std::strcpy(cible, chemin);
  for (int saut = 0; saut <= kSautsMax; ++saut) {
    struct stat etat {};
    if (::lstat(cible, &etat) != 0 || !S_ISLNK(etat.st_mode)) return true;
    char lien[kChemin];
    const ssize_t lus = ::readlink(cible, lien, sizeof lien - 1);
    if (lus < 0) {
      erreur = errno;
      return false;
    }
    const auto taille = static_cast<std::size_t>(lus);
    lien[taille] = '\0';
    // Un lien relatif part du dossier du lien.
    const std::size_t dossier = lien[0] == '/' ? 0 : longueurDossier(cible);
    if (dossier + taille >= kChemin) {
      erreur = ENAMETOOLONG;
      return false;
    }
    std::memcpy(cible + dossier, lien, taille + 1);
  }
  erreur = ELOOP;
  return false;
}

bool estTemporaireDe(const char* nom, const char* fichier) {
  const std::size_t longueur = std::strlen(fichier);
  if (nom[0] != '.' || std::strncmp(nom + 1, fichier, longueur) != 0 || nom[1 + longueur] != '.') {
    return false;
  }
  const char* marque = nom + 2 + longueur;
  if (std::strncmp(marque, kMarqueTemporaire, kTailleMarque) != 0) return false;
  const char* suffixe = marque + kTailleMarque;
  if (std::strlen(suffixe) != kTailleSuffixe) return false;
  for (std::size_t i = 0; i < kTailleSuffixe; ++i) {
    if (std::isalnum(static_cast<unsigned char>(suffixe[i])) == 0) return false;
  }
  return true;
}

const char* raison(int erreur) {
  return erreur == kPasUnFichierOrdinaire ? "Not a regular file" : std::strerror(erreur);
}

bool changeDepuis(const char* chemin, const Chargement& chargement) {
  int erreur = 0;
  std::FILE* flux = ouvrirLecture(chemin, erreur);
  if (flux == nullptr) {
    // Un dossier ne se remplace pas : le renommage échouera et le dira.
    if (erreur == EISDIR) return false;
    return !(erreur == ENOENT && chargement.lecture == Lecture::absente);
  }
  struct stat etat {};
  const bool autreTaille = ::fstat(::fileno(flux), &etat) != 0 ||
                           static_cast<std::uint64_t>(etat.st_size) != chargement.empreinte.taille;
  if (chargement.lecture != Lecture::entiere || autreTaille) {
    (void)std::fclose(flux);
    return true;
  }
  Empreinte relue;
  for (int c = std::getc(flux); c != EOF; c = std::getc(flux)) {
    relue.ajouter(static_cast<unsigned char>(c));
  }
  const bool illisible = std::ferror(flux) != 0;
  (void)std::fclose(flux);
  return illisible || !(relue == chargement.empreinte);
}

Attributs attributsDe(std::FILE* flux) {
  struct stat etat {};
  if (::fstat(::fileno(flux), &etat) != 0) return {};
  return {.connus = true,
          .mode = static_cast<unsigned>(etat.st_mode & 07777),
          .proprietaire = static_cast<unsigned>(etat.st_uid),
          .groupe = static_cast<unsigned>(etat.st_gid)};
}

int synchroniserDossierDe(const char* chemin) {
  char cible[kChemin];
  int erreur = 0;
  if (!suivreLiens(chemin, cible, erreur)) return erreur;
  return synchroniserDossier(cible);
}

bool estTemporaireGarde(unsigned mode) { return (mode & S_ISVTX) != 0; }

bool ecriturePermise(const char* chemin) {
  struct stat etat {};
  // Un fichier absent sera créé ; une autre erreur, le remplacement la dira.
  if (::stat(chemin, &etat) != 0) return true;
  if (::geteuid() == 0) return (etat.st_mode & 0222) != 0;
  return ::faccessat(AT_FDCWD, chemin, W_OK, AT_EACCESS) == 0;
}

std::FILE* ouvrirLecture(const char* chemin, int& erreur) {
  // O_NONBLOCK : un tube nommé sans écrivain ne fait pas attendre.
  const int descripteur = ::open(chemin, O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
  if (descripteur < 0) {
    erreur = errno;
    return nullptr;
  }
  struct stat etat {};
  if (::fstat(descripteur, &etat) != 0 || !S_ISREG(etat.st_mode)) {
    erreur = S_ISDIR(etat.st_mode) ? EISDIR : kPasUnFichierOrdinaire;
    (void)::close(descripteur);
    return nullptr;
  }
  std::FILE* flux = ::fdopen(descripteur, "r");
  if (flux == nullptr) {
    erreur = errno;
    (void)::close(descripteur);
  }
  return flux;
}

Remplacement::Remplacement(const char* chemin, Droits droits, const Attributs& siAbsent) {
  temporaire_[0] = '\0';
  if (!suivreLiens(chemin, cible_, erreur_)) return;
  // Le temporaire est caché dans le même dossier, pour que le renommage reste atomique.
  const std::size_t dossier = longueurDossier(cible_);
  const int ecrits =
      std::snprintf(temporaire_, sizeof temporaire_, "%.*s.%s.%s%s", static_cast<int>(dossier),
                    cible_, cible_ + dossier, kMarqueTemporaire, kSuffixeTemporaire);
  if (ecrits < 0 || static_cast<std::size_t>(ecrits) >= sizeof temporaire_) {
    erreur_ = ENAMETOOLONG;
    temporaire_[0] = '\0';
    return;
  }
  const int descripteur = ::mkostemp(temporaire_, O_CLOEXEC);
  if (descripteur < 0) {
    erreur_ = errno;
    temporaire_[0] = '\0';
    return;
  }
  struct stat ancien {};
  Attributs modele = siAbsent;
  if (::stat(cible_, &ancien) == 0 && S_ISREG(ancien.st_mode)) {
    modele = {.connus = true,
              .mode = static_cast<unsigned>(ancien.st_mode & 07777),
              .proprietaire = static_cast<unsigned>(ancien.st_uid),
              .groupe = static_cast<unsigned>(ancien.st_gid)};
  }
  // Ailleurs qu'en root, rendre le fichier à un autre propriétaire est refusé :
  // il revient alors à celui qui le réécrit, comme avec tout éditeur. Ce refus
  // n'est donc pas une erreur.
  if (modele.connus && (modele.proprietaire != ::geteuid() || modele.groupe != ::getegid())) {
    [[maybe_unused]] const int rendu = ::fchown(descripteur, modele.proprietaire, modele.groupe);
  }
  mode_t mode = 0600;
  if (droits == Droits::conserver) {
    mode = modele.connus ? static_cast<mode_t>(modele.mode) : droitsParDefaut();
  }
  if (::fchmod(descripteur, mode) != 0) {
    erreur_ = errno;
    (void)::close(descripteur);
    abandonner();
    return;
  }
  descripteur_ = descripteur;
}

Remplacement::~Remplacement() {
  if (descripteur_ >= 0) {
    (void)::close(descripteur_);  // temporaire abandonné : il est effacé juste après
    descripteur_ = -1;
  }
  abandonner();
}

bool Remplacement::ecrire(std::span<const char> octets) {
  while (ecritOk_ && !octets.empty()) {
    if (descripteur_ < 0) return false;
    const ssize_t ecrits = ::write(descripteur_, octets.data(), octets.size());
    if (ecrits < 0 && errno == EINTR) continue;
    if (ecrits <= 0) {
      // Une erreur passagère (EIO) ne se voit qu'ici : le fichier resterait
      // incomplet sans que la fermeture le dise.
      erreur_ = ecrits < 0 ? errno : EIO;
      ecritOk_ = false;
      break;
    }
    octets = octets.subspan(static_cast<std::size_t>(ecrits));
  }
  return ecritOk_;
}

bool Remplacement::terminer() {
  if (descripteur_ < 0) return false;
  bool ok = ecritOk_;
  if (ok && ::fsync(descripteur_) != 0) {
    ok = false;
    erreur_ = errno;
  }
  if (::close(descripteur_) != 0 && ok) {
    ok = false;
    erreur_ = errno;
  }
  descripteur_ = -1;
  if (!ok) abandonner();
  return ok;
}

Issue Remplacement::installer() {
  if (temporaire_[0] == '\0' || descripteur_ >= 0) return Issue::echec;
  if (std::rename(temporaire_, cible_) != 0) {
    erreur_ = errno;
    abandonner();
    return Issue::echec;
  }
  temporaire_[0] = '\0';
  return synchroniser();
}

namespace {

// Le système de fichiers ne connaît pas les options de renameat2 (exFAT, NFS,
// vieux noyaux) : on fait sans.
bool sansOptionsDeRenommage(int erreur) { return erreur == EINVAL || erreur == ENOSYS; }

int renommer(const char* de, const char* vers, unsigned options) {
  return ::renameat2(AT_FDCWD, de, AT_FDCWD, vers, options) == 0 ? 0 : errno;
}

}  // namespace

Issue Remplacement::installerSiInchange(const Chargement& lu) {
  if (temporaire_[0] == '\0' || descripteur_ >= 0) return Issue::echec;
  struct stat etat {};
  const bool present = ::lstat(cible_, &etat) == 0;
  if (!present && errno == ENOENT) {
    // Disparu depuis le chargement : c'est un changement.
    if (lu.lecture != Lecture::absente) return Issue::conflit;
    // Absent au chargement : s'il est apparu entre-temps, le renommage le voit.
    const int erreur = renommer(temporaire_, cible_, RENAME_NOREPLACE);
    if (erreur == 0) {
      temporaire_[0] = '\0';
      return synchroniser();
    }
    if (erreur == EEXIST) return Issue::conflit;
    if (!sansOptionsDeRenommage(erreur)) {
      erreur_ = erreur;
      abandonner();
      return Issue::echec;
    }
    return installerEnRelisant(lu);
  }
  // Un dossier ou un fichier spécial : la relecture et le renommage disent ce qu'il en est.
  if (!present || !S_ISREG(etat.st_mode) || lu.lecture != Lecture::entiere) {
    return installerEnRelisant(lu);
  }
  const int erreur = renommer(temporaire_, cible_, RENAME_EXCHANGE);
  if (erreur == ENOENT) return Issue::conflit;  // effacé juste avant l'échange
  if (sansOptionsDeRenommage(erreur)) return installerEnRelisant(lu);
  if (erreur != 0) {
    erreur_ = erreur;
    abandonner();
    return Issue::echec;
  }
  // L'ancien fichier est maintenant sous le nom du temporaire : ce qu'un autre
  // programme y a écrit jusqu'à l'échange s'y trouve.
  if (changeDepuis(temporaire_, lu)) {
    const int retour = renommer(temporaire_, cible_, RENAME_EXCHANGE);
    if (retour == 0) return Issue::conflit;
    // Impossible de le remettre : il reste sous le nom d'une copie, rien ne se perd.
    char copie[kChemin];
    if (nommerNouvelleCopie(copie) && ::link(temporaire_, copie) == 0) abandonner();
    erreur_ = retour;
    return Issue::echec;
  }
  abandonner();
  return synchroniser();
}

Issue Remplacement::installerEnRelisant(const Chargement& lu) {
  // Relu au dernier moment : ce qu'un autre programme a écrit pendant la
  // session n'est pas écrasé, et ce qui a été saisi n'est pas perdu.
  if (changeDepuis(cible_, lu)) return Issue::conflit;
  return installer();
}

bool Remplacement::nommerNouvelleCopie(char (&copie)[kChemin]) {
  for (int essai = 0; essai < 100; ++essai) {
    if (!nommerCopie(cible_, essai, copie)) {
      erreur_ = ENAMETOOLONG;
      return false;
    }
    struct stat etat {};
    if (::lstat(copie, &etat) != 0 && errno == ENOENT) return true;
  }
  erreur_ = EEXIST;
  return false;
}

Issue Remplacement::mettreDeCote(char (&copie)[kChemin]) {
  if (temporaire_[0] == '\0' || descripteur_ >= 0) return Issue::echec;
  if (copie[0] != '\0') {
    // La copie de la session elle-même : la remplacer ne perd rien.
    if (std::rename(temporaire_, copie) == 0) {
      temporaire_[0] = '\0';
      return synchroniser();
    }
    erreur_ = errno;
    abandonner();
    return Issue::echec;
  }
  // Aucun de ces moyens n'écrase un fichier : une copie plus ancienne du même
  // nom reste. link d'abord ; sans liens physiques (FAT, exFAT : EPERM), un
  // renommage qui refuse d'écraser ; sans lui, le nom réservé par O_EXCL, que
  // le renommage remplace.
  int erreur = 0;
  for (int essai = 0; essai < 100; ++essai) {
    if (!nommerCopie(cible_, essai, copie)) {
      erreur = ENAMETOOLONG;
      break;
    }
    if (::link(temporaire_, copie) == 0) {
      abandonner();
      return synchroniser();
    }
    erreur = errno;
    if (erreur == EEXIST) continue;
    erreur = renommer(temporaire_, copie, RENAME_NOREPLACE);
    if (erreur == 0) {
      temporaire_[0] = '\0';
      return synchroniser();
    }
    if (erreur == EEXIST) continue;
    const int reserve = ::open(copie, O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
    if (reserve < 0) {
      erreur = errno;
      if (erreur == EEXIST) continue;
      break;
    }
    (void)::close(reserve);
    if (std::rename(temporaire_, copie) == 0) {
      temporaire_[0] = '\0';
      return synchroniser();
    }
    erreur = errno;
    (void)::unlink(copie);
    break;
  }
  erreur_ = erreur;
  // Le seul exemplaire de ce qui a été saisi : il reste, marqué pour que le
  // nettoyage du démarrage ne le prenne pas pour un reste d'arrêt brutal.
  struct stat etat {};
  if (::stat(temporaire_, &etat) == 0 &&
      ::chmod(temporaire_, (etat.st_mode & 07777) | S_ISVTX) == 0) {
    std::memcpy(copie, temporaire_, sizeof copie);
    temporaire_[0] = '\0';
    (void)synchroniserDossier(copie);
    return Issue::garde;
  }
  // Pas même marqué : il reste quand même, sans être annoncé, puisque le
  // démarrage suivant l'effacera.
  copie[0] = '\0';
  temporaire_[0] = '\0';
  return Issue::echec;
}

Issue Remplacement::synchroniser() {
  erreur_ = synchroniserDossier(cible_);
  return erreur_ == 0 ? Issue::remplace : Issue::nonConfirme;
}

void Remplacement::abandonner() {
  if (temporaire_[0] == '\0') return;
  ::unlink(temporaire_);
  temporaire_[0] = '\0';
}

}  // namespace fichier
