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
  if (chargement.lecture != Lecture::entiere) {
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

Remplacement::Remplacement(const char* chemin, Droits droits) {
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
  const bool existe = ::stat(cible_, &ancien) == 0 && S_ISREG(ancien.st_mode);
  // Ailleurs qu'en root, rendre le fichier à un autre propriétaire est refusé :
  // il revient alors à celui qui le réécrit, comme avec tout éditeur. Ce refus
  // n'est donc pas une erreur.
  if (existe && (ancien.st_uid != ::geteuid() || ancien.st_gid != ::getegid())) {
    [[maybe_unused]] const int rendu = ::fchown(descripteur, ancien.st_uid, ancien.st_gid);
  }
  mode_t mode = 0600;
  if (droits == Droits::conserver) mode = existe ? (ancien.st_mode & 07777) : droitsParDefaut();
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

bool Remplacement::terminer(bool ecritOk) {
  if (flux_ == nullptr) return false;
  errno = 0;
  bool ok = ecritOk && std::fflush(flux_) == 0 && ::fsync(::fileno(flux_)) == 0;
  if (!ok) erreur_ = errno != 0 ? errno : EIO;
  if (std::fclose(flux_) != 0 && ok) {
    ok = false;
    erreur_ = errno;
  }
  flux_ = nullptr;
  if (!ok) abandonner();
  return ok;
}

Issue Remplacement::installer() {
  if (temporaire_[0] == '\0') return Issue::echec;
  if (std::rename(temporaire_, cible_) != 0) {
    erreur_ = errno;
    abandonner();
    return Issue::echec;
  }
  temporaire_[0] = '\0';
  return synchroniser();
}

Issue Remplacement::mettreDeCote(char (&copie)[kChemin]) {
  if (temporaire_[0] == '\0') return Issue::echec;
  // link n'écrase jamais : une copie plus ancienne du même nom reste.
  for (int essai = 0; essai < 100; ++essai) {
    if (!nommerCopie(cible_, essai, copie)) {
      erreur_ = ENAMETOOLONG;
      break;
    }
    if (::link(temporaire_, copie) == 0) {
      abandonner();
      return synchroniser();
    }
    erreur_ = errno;
    if (erreur_ != EEXIST) break;
  }
  abandonner();
  return Issue::echec;
}

Issue Remplacement::valider(bool ecritOk) { return terminer(ecritOk) ? installer() : Issue::echec; }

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
