/*
 * Builds, draws and recognises the names used beside a data file, and resolves the symbolic links
 * that lead to it. nommerTemporaire and nommerCopie produce a template ending in six placeholder
 * characters; creerAuNomLibre and renommerEnCopie then call tirerSuffixe until the system accepts
 * a free name. estTemporaireDe is the inverse of nommerTemporaire and must change with it, since
 * it takes the same parts off in the same order. Functions that build a name return false when a
 * Chemin is full, and the name is then incomplete.
 */
#include "app/stockage/noms.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace stockage {
namespace {

// Un mot fixe avant les empreintes : aucun fichier d'une personne ne porte ce
// nom, et le nettoyage au démarrage ne touche qu'à ceux-là.
constexpr std::string_view kMarqueTemporaire = "sauvegarde-magasin-";
constexpr std::string_view kMarqueCopie = ".conflit-";
constexpr std::string_view kSuffixe = "XXXXXX";
constexpr std::string_view kDirect = "direct";
// Comme le noyau : au-delà, les liens bouclent.
constexpr int kSautsMax = 40;
// Des noms tirés parmi 62^6 : ceux qui sont pris n'épuisent jamais les essais.
constexpr int kTiragesMax = 100;

constexpr char kChiffresHexa[] = "0123456789abcdef";
constexpr char kAlphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
// Leaves out the terminating NUL, which must never be drawn: 62 characters remain.
constexpr std::size_t kLettres = sizeof kAlphabet - 1;

bool estAlphanumerique(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

// Capitals are refused because ajouterEmpreinte writes only lowercase digits.
int valeurHexa(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Seize chiffres pour le hachage, puis la taille sans zéros de tête.
bool ajouterEmpreinte(Chemin& nom, const Empreinte& empreinte) {
  // Exactly enough for the longest case: 16 digits of hash and 16 for a 64-bit size.
  char texte[32];
  std::size_t n = 0;
  for (int decalage = 60; decalage >= 0; decalage -= 4) {
    texte[n++] = kChiffresHexa[(empreinte.hachage >> decalage) & 0xFU];
  }
  char taille[16];
  std::size_t chiffres = 0;
  std::uint64_t reste = empreinte.taille;
  // Digits come out lowest first and are copied back in reverse: 300 is 0x12c, stored as "c21",
  // written as "12c". The test comes last so that a size of 0 still writes one digit, which
  // lireEmpreinte requires.
  do {
    taille[chiffres++] = kChiffresHexa[reste & 0xFU];
    reste >>= 4;
  } while (reste != 0);
  while (chiffres > 0) texte[n++] = taille[--chiffres];
  return nom.ajouter({texte, n});
}

// Lit une empreinte écrite par ajouterEmpreinte ; faux si ce n'en est pas une.
bool lireEmpreinte(std::string_view texte, Empreinte& empreinte) {
  // 16 digits of hash plus 1 to 16 of size; with this bound the shifts below cannot push a digit
  // out of either field.
  if (texte.size() < 17 || texte.size() > 32) return false;
  empreinte = {.hachage = 0, .taille = 0};
  for (std::size_t i = 0; i < texte.size(); ++i) {
    const int valeur = valeurHexa(texte[i]);
    if (valeur < 0) return false;
    std::uint64_t& champ = i < 16 ? empreinte.hachage : empreinte.taille;
    champ = (champ << 4) | static_cast<std::uint64_t>(valeur);
  }
  return true;
}

// Pads with zeros on the left and keeps only the last `chiffres` digits: 7 on two digits gives
// "07". `chiffres` must not exceed 8, the size of the buffer.
bool ajouterChiffres(Chemin& nom, unsigned valeur, int chiffres) {
  char texte[8];
  for (int i = chiffres - 1; i >= 0; --i) {
    texte[i] = static_cast<char>('0' + valeur % 10);
    valeur /= 10;
  }
  return nom.ajouter({texte, static_cast<std::size_t>(chiffres)});
}

// Un tirage qui change à chaque appel et d'un processus à l'autre. Pas besoin
// d'un hasard sûr : un nom pris se tire de nouveau.
std::uint64_t tirage() {
  static std::uint64_t etat = 0;
  // Seeded at the first call from the clock and the process number, then only advanced, so that
  // draws within one process differ even in the same clock tick.
  if (etat == 0) {
    timespec t{};
    (void)::clock_gettime(CLOCK_REALTIME, &t);
    etat = (static_cast<std::uint64_t>(t.tv_sec) * 1'000'000'000U +
            static_cast<std::uint64_t>(t.tv_nsec)) ^
           (static_cast<std::uint64_t>(::getpid()) << 32U);
  }
  etat += 0x9E3779B97F4A7C15ULL;  // splitmix64
  std::uint64_t z = etat;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

}  // namespace

std::size_t longueurDossier(const char* chemin) {
  const char* barre = std::strrchr(chemin, '/');
  return barre == nullptr ? 0 : static_cast<std::size_t>(barre - chemin + 1);
}

const char* nomSansDossier(const char* chemin) { return chemin + longueurDossier(chemin); }

bool dossierDe(const char* chemin, Chemin& dossier) {
  const std::size_t longueur = longueurDossier(chemin);
  // The bar is kept so that "/x" gives "/", while "x", with no directory, gives ".".
  return longueur == 0 ? dossier.copier(".") : dossier.copier({chemin, longueur});
}

bool suivreLiens(const char* chemin, Chemin& cible, int& erreur) {
  if (!cible.copier(chemin)) {
    erreur = ENAMETOOLONG;
    return false;
  }
  // One pass more than the links allowed: after 40 links, the 41st pass can still find the target.
  // A 41st link ends in ELOOP.
  for (int saut = 0; saut <= kSautsMax; ++saut) {
    struct stat etat {};
    // Any failure of the stat ends the search with success, not only a missing file; the later
    // open will report the real error.
    if (::fstatat(AT_FDCWD, cible.c_str(), &etat, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISLNK(etat.st_mode))
      return true;
    char lien[kChemin];
    const ssize_t lus = ::readlink(cible.c_str(), lien, sizeof lien - 1);
    if (lus < 0) {
      erreur = errno;
      return false;
    }
    // readlink writes no final NUL, so the length comes from its result. A link "donnee/a" to "b"
    // then becomes "donnee/b": the name is cut after its last bar and the target appended.
    const std::string_view vers(lien, static_cast<std::size_t>(lus));
    // Un lien relatif part du dossier du lien.
    cible.couper(vers.starts_with('/') ? 0 : longueurDossier(cible.c_str()));
    if (!cible.ajouter(vers)) {
      erreur = ENAMETOOLONG;
      return false;
    }
  }
  erreur = ELOOP;
  return false;
}

void retenirCible(const char* chemin, Chemin& cible) {
  int erreur = 0;
  // On failure `cible` may hold a path followed halfway, so it is overwritten with the starting
  // name.
  if (!suivreLiens(chemin, cible, erreur)) (void)cible.copier(chemin);
}

bool nommerTemporaire(const char* cible, const Empreinte* connu, const Empreinte& nouveau,
                      Chemin& nom) {
  // The directory part comes first, unchanged, so the temporary sits in the target's own directory
  // and a rename between them stays on one file system.
  const std::size_t dossier = longueurDossier(cible);
  nom.effacer();
  return nom.ajouter({cible, dossier}) && nom.ajouter(".") && nom.ajouter(cible + dossier) &&
         nom.ajouter(".") && nom.ajouter(kMarqueTemporaire) &&
         (connu == nullptr ? nom.ajouter(kDirect) : ajouterEmpreinte(nom, *connu)) &&
         nom.ajouter("-") && ajouterEmpreinte(nom, nouveau) && nom.ajouter("-") &&
         nom.ajouter(kSuffixe);
}

bool nommerCopie(const char* cible, Chemin& nom) {
  using namespace std::chrono;
  const auto maintenant = floor<seconds>(system_clock::now());
  // What remains after removing whole days is the time since midnight: 34200 seconds give
  // 09:30:00.
  const auto jour = floor<days>(maintenant);
  const year_month_day date{jour};
  const hh_mm_ss heure{maintenant - jour};
  nom.effacer();
  return nom.ajouter(cible) && nom.ajouter(kMarqueCopie) &&
         ajouterChiffres(nom, static_cast<unsigned>(static_cast<int>(date.year())), 4) &&
         ajouterChiffres(nom, static_cast<unsigned>(date.month()), 2) &&
         ajouterChiffres(nom, static_cast<unsigned>(date.day()), 2) && nom.ajouter("-") &&
         ajouterChiffres(nom, static_cast<unsigned>(heure.hours().count()), 2) &&
         ajouterChiffres(nom, static_cast<unsigned>(heure.minutes().count()), 2) &&
         ajouterChiffres(nom, static_cast<unsigned>(heure.seconds().count()), 2) &&
         nom.ajouter("-") && nom.ajouter(kSuffixe);
}

// Overwrites the last six characters whatever they are, so it can be called again on a name
// already drawn. One 64-bit draw is enough for six divisions by 62.
void tirerSuffixe(Chemin& nom) {
  if (nom.taille() < kSuffixe.size()) return;
  std::uint64_t bits = tirage();
  for (std::size_t i = nom.taille() - kSuffixe.size(); i < nom.taille(); ++i) {
    nom[i] = kAlphabet[bits % kLettres];
    bits /= kLettres;
  }
}

int creerAuNomLibre(int dossier, Chemin& nom, int options, mode_t mode) {
  for (int essai = 0; essai < kTiragesMax; ++essai) {
    tirerSuffixe(nom);
    const int descripteur =
        ::openat(dossier, nom.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | options, mode);
    // O_EXCL makes the test and the creation a single step. Only a taken name is worth another
    // draw; any other error goes back at once with its errno.
    if (descripteur >= 0 || errno != EEXIST) return descripteur;
  }
  errno = EEXIST;
  return -1;
}

// `de` keeps its name on failure, and `copie` may then hold a name that was tried but not
// obtained.
bool renommerEnCopie(int dossier, const char* de, const char* cible, Chemin& copie, int& erreur) {
  if (!nommerCopie(cible, copie)) {
    erreur = ENAMETOOLONG;
    return false;
  }
  const Chemin modele = copie;
  for (int essai = 0; essai < kTiragesMax; ++essai) {
    tirerSuffixe(copie);
    if (::renameat2(dossier, de, dossier, copie.c_str(), RENAME_NOREPLACE) == 0) return true;
    erreur = errno;
    if (erreur == EEXIST) continue;
    // Le système de fichiers ne connaît pas les options de renameat2 (exFAT,
    // NFS, vieux noyaux) : on fait sans.
    if (erreur != EINVAL && erreur != ENOSYS) return false;
    copie = modele;
    // The empty file holds the name, so the plain rename below, which overwrites, replaces nothing
    // but this reservation.
    const int reserve = creerAuNomLibre(dossier, copie, 0, 0600);
    if (reserve < 0) {
      erreur = errno;
      return false;
    }
    (void)::close(reserve);
    if (::renameat(dossier, de, dossier, copie.c_str()) == 0) return true;
    // Saved before unlinkat, which may change errno, removes the empty reservation.
    erreur = errno;
    (void)::unlinkat(dossier, copie.c_str(), 0);
    return false;
  }
  erreur = EEXIST;
  return false;
}

namespace {

// Des morceaux d'un nom aux bornes déjà vérifiées : substr, qui les vérifierait
// encore, lierait au programme l'exception qu'il lève et tout ce qu'elle tire.
std::string_view debutDe(std::string_view texte, std::size_t longueur) {
  // The caller must ensure that `longueur` does not exceed the size of the text.
  return {texte.data(), longueur};
}
std::string_view finDe(std::string_view texte, std::size_t depuis) {
  return {texte.data() + depuis, texte.size() - depuis};
}

}  // namespace

// Takes the name apart from the front, then the drawn suffix from the back, and reads the two
// versions from what is left. `versions` is meaningful only when the result is true: a refusal may
// leave it untouched or half filled.
bool estTemporaireDe(const char* nom, const char* fichier, Versions& versions) {
  std::string_view reste(nom);
  const std::string_view donnee(fichier);
  if (!reste.starts_with('.')) return false;
  reste.remove_prefix(1);
  if (!reste.starts_with(donnee)) return false;
  reste.remove_prefix(donnee.size());
  if (!reste.starts_with('.')) return false;
  reste.remove_prefix(1);
  if (!reste.starts_with(kMarqueTemporaire)) return false;
  reste.remove_prefix(kMarqueTemporaire.size());
  if (reste.size() < kSuffixe.size()) return false;
  const std::string_view suffixe = finDe(reste, reste.size() - kSuffixe.size());
  for (const char c : suffixe) {
    if (!estAlphanumerique(c)) return false;
  }
  reste.remove_suffix(kSuffixe.size());
  versions = {};
  // Le nom d'avant les empreintes : le suffixe seul.
  if (reste.empty()) return true;
  if (!reste.ends_with('-')) return false;
  reste.remove_suffix(1);
  // Neither "direct" nor a hexadecimal digest contains a dash, so the first one is the separator.
  const std::size_t tiret = reste.find('-');
  if (tiret == std::string_view::npos) return false;
  const std::string_view connu = debutDe(reste, tiret);
  // For a direct temporary, `connu` keeps its default value and describes no file.
  versions.direct = connu == kDirect;
  if (!versions.direct && !lireEmpreinte(connu, versions.connu)) return false;
  if (!lireEmpreinte(finDe(reste, tiret + 1), versions.nouveau)) return false;
  versions.nommees = true;
  return true;
}

}  // namespace stockage
