#include "app/stockage/disque.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <utility>

#include "app/stockage/lecture.hpp"
#include "app/stockage/noms.hpp"

namespace stockage {
namespace {

constinit DisqueSysteme disqueSysteme;
constinit Disque* disqueCourant = &disqueSysteme;

// Ceux du fichier en place s'il est un fichier ordinaire, sinon ceux du
// chargement : un tube ou un dossier mis à sa place ne donne pas les siens.
Attributs modeleDe(const char* cible, const Attributs& charges) {
  struct stat etat {};
  if (::fstatat(AT_FDCWD, cible, &etat, 0) == 0 && S_ISREG(etat.st_mode)) return attributsDe(etat);
  return charges;
}

Reecrit change() { return {.fin = Reecrit::Fin::change}; }

// Le temporaire écrit et forcé, ou ce qui l'en a empêché.
bool ecrireEtForcer(Reecriture& reecriture, std::span<const char> octets) {
  return reecriture.ecrire(octets) && reecriture.forcer();
}

}  // namespace

Disque& disque() { return *disqueCourant; }

Disque* PlaceDuDisque::echanger(Disque* nouveau) { return std::exchange(disqueCourant, nouveau); }

bool DisqueSysteme::ecriturePermise(const char* chemin) {
  struct stat etat {};
  // Un fichier absent sera créé ; une autre erreur, la réécriture la dira.
  if (::fstatat(AT_FDCWD, chemin, &etat, 0) != 0) return true;
  if (::geteuid() == 0) return (etat.st_mode & 0222) != 0;
  return ::faccessat(AT_FDCWD, chemin, W_OK, AT_EACCESS) == 0;
}

Reecrit DisqueSysteme::remplacerSiInchange(const Suivi& suivi, Droits droits,
                                           std::span<const char> octets, Chemin& autre) {
  // Un nom qui ne mène plus à ce que la session a chargé (un autre lien, une
  // boucle) n'est plus ce fichier : un changement venu d'ailleurs.
  Chemin cible;
  int erreur = 0;
  if (!suivreLiens(suivi.chemin, cible, erreur) || cible.vue() != suivi.cible.vue()) {
    return change();
  }
  struct stat etat {};
  const bool present = ::fstatat(AT_FDCWD, cible.c_str(), &etat, AT_SYMLINK_NOFOLLOW) == 0;
  const bool absent = !present && errno == ENOENT;
  // Un dossier, un tube, un fichier apparu ou disparu depuis le chargement.
  if (present ? !S_ISREG(etat.st_mode) || suivi.lecture != Lecture::entiere
              : !absent || suivi.lecture != Lecture::absente) {
    return change();
  }
  // Déjà changé : rien à écrire ici, les octets iront à la copie.
  if (present && changeDepuis(cible.c_str(), suivi.lecture, suivi.empreinte)) return change();
  const Empreinte nouvelle = Empreinte::de(octets);
  Reecriture reecriture(cible.c_str(), nouvelle, droits,
                        present ? attributsDe(etat) : suivi.attributs);
  if (!ecrireEtForcer(reecriture, octets)) return reecriture.echec();
  if (absent) return reecriture.creerSansEcraser();
  return reecriture.echangerSiInchange(suivi.lecture, suivi.empreinte, autre);
}

Reecrit DisqueSysteme::remplacer(const Suivi& suivi, Droits droits, std::span<const char> octets) {
  Chemin cible;
  int erreur = 0;
  if (!suivreLiens(suivi.chemin, cible, erreur)) {
    return {.fin = Reecrit::Fin::echec, .erreur = erreur, .aLOuverture = true};
  }
  Reecriture reecriture(cible.c_str(), Empreinte::de(octets), droits,
                        modeleDe(cible.c_str(), suivi.attributs));
  if (!ecrireEtForcer(reecriture, octets)) return reecriture.echec();
  return reecriture.remplacer();
}

Reecrit DisqueSysteme::ecrireCopie(const Suivi& suivi, std::span<const char> octets,
                                   Chemin& copie) {
  // Dans le dossier du fichier chargé, d'après son nom : même quand son nom
  // ne mène plus nulle part.
  const char* cible = suivi.cible.c_str();
  Reecriture reecriture(cible, Empreinte::de(octets), Droits::conserver,
                        modeleDe(cible, suivi.attributs));
  if (!ecrireEtForcer(reecriture, octets)) return reecriture.echec();
  if (copie.vide()) return reecriture.nouvelleCopie(copie);
  return reecriture.remplacerLaCopie(copie.c_str());
}

}  // namespace stockage
