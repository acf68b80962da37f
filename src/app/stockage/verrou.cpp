#include "app/stockage/verrou.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iterator>
#include <tuple>

#include "app/stockage/lecture.hpp"
#include "app/stockage/noms.hpp"

namespace stockage {
namespace {

using Dossier = Verrou::Dossier;

// Ce que tient le fichier `nom` du dossier : l'indice de la première des
// `versions` qu'il tient, ou -1 (absent, illisible, autre contenu). Lu
// seulement si sa taille est celle de l'une d'elles : un énorme fichier ne
// retarde pas le départ.
int versionTenue(int dossier, const char* nom, std::span<const Empreinte> versions) {
  int erreur = 0;
  const int descripteur = ouvrirLecture(dossier, nom, erreur);
  if (descripteur < 0) return -1;
  const std::int64_t taille = tailleDe(descripteur);
  const bool tailleConnue =
      std::any_of(versions.begin(), versions.end(), [taille](const Empreinte& version) {
        return static_cast<std::int64_t>(version.taille) == taille;
      });
  Empreinte lue;
  const bool relu =
      tailleConnue && empreinteDe(descripteur, static_cast<std::uint64_t>(taille), lue);
  (void)::close(descripteur);
  if (!relu) return -1;
  const auto trouvee = std::find(versions.begin(), versions.end(), lue);
  return trouvee == versions.end() ? -1 : static_cast<int>(trouvee - versions.begin());
}

// Un reste qui peut s'effacer sans rien perdre. Direct, il ne tient que des
// octets de la session jamais annoncés, entiers ou non. Sinon, son nom donne
// C, ce que la session connaissait du fichier, et N, ce qu'elle y écrivait :
// quand lui et le fichier tiennent chacun C ou N, aucune version d'un autre
// programme n'est en jeu. Un nom d'avant les empreintes ne dit rien : le reste
// s'efface seulement s'il tient ce que tient le fichier.
bool effacable(int dossier, const char* reste, const char* fichier, const Versions& versions) {
  if (versions.direct) return true;
  if (!versions.nommees) {
    int erreur = 0;
    const int descripteur = ouvrirLecture(dossier, fichier, erreur);
    if (descripteur < 0) return false;
    Empreinte duFichier;
    const bool lu = empreinteDe(descripteur, kSansLimite, duFichier);
    (void)::close(descripteur);
    return lu && versionTenue(dossier, reste, std::span(&duFichier, 1)) == 0;
  }
  const std::array<Empreinte, 2> deux = {versions.connu, versions.nouveau};
  return versionTenue(dossier, fichier, deux) >= 0 && versionTenue(dossier, reste, deux) >= 0;
}

bool estTemporaire(const char* nom, const Dossier& dossier, const char*& fichier,
                   Versions& versions) {
  for (std::size_t i = 0; i < dossier.nbFichiers; ++i) {
    if (estTemporaireDe(nom, dossier.fichiers[i].data(), versions)) {
      fichier = dossier.fichiers[i].data();
      return true;
    }
  }
  return false;
}

// Le chemin d'un nom du dossier, pour le dire.
Chemin dansLeDossier(const Dossier& dossier, const char* nom) {
  Chemin chemin = dossier.chemin;
  (void)chemin.ajouter(nom);
  return chemin;
}

void nettoyerLeDossier(const Dossier& dossier, Constat& constat) {
  const int copie = ::dup(dossier.descripteur);
  if (copie < 0) return;
  DIR* flux = ::fdopendir(copie);
  if (flux == nullptr) {
    (void)::close(copie);
    return;
  }
  bool renomme = false;
  while (const dirent* entree = ::readdir(flux)) {
    const char* fichier = nullptr;
    Versions versions;
    if (!estTemporaire(entree->d_name, dossier, fichier, versions)) continue;
    // Seuls les fichiers ordinaires de l'utilisateur : rien d'autre dans le
    // dossier n'est à lui d'effacer ni de renommer.
    struct stat etat {};
    if (::fstatat(dossier.descripteur, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) != 0 ||
        !S_ISREG(etat.st_mode) || etat.st_uid != ::geteuid()) {
      continue;
    }
    if (effacable(dossier.descripteur, entree->d_name, fichier, versions)) {
      (void)::unlinkat(dossier.descripteur, entree->d_name, 0);
      continue;
    }
    Chemin nom;
    int erreur = 0;
    if (!renommerEnCopie(dossier.descripteur, entree->d_name, fichier, nom, erreur)) continue;
    renomme = true;
    constat.versionGardee(dansLeDossier(dossier, fichier).c_str(),
                          dansLeDossier(dossier, nom.c_str()).c_str());
  }
  (void)::closedir(flux);
  if (renomme) (void)::fsync(dossier.descripteur);
}

// Ouvre le dossier ; 0, ENOENT s'il n'existe pas, ou l'erreur qui l'empêche.
int ouvrir(const char* chemin, Dossier& dossier) {
  (void)dossier.chemin.copier(chemin);
  dossier.descripteur = ::openat(AT_FDCWD, chemin, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dossier.descripteur < 0) return errno;
  struct stat etat {};
  if (::fstatat(dossier.descripteur, "", &etat, AT_EMPTY_PATH) != 0) return errno;
  dossier.peripherique = etat.st_dev;
  dossier.inoeud = etat.st_ino;
  return 0;
}

// Le vrai dossier d'un fichier de données qui est un lien symbolique, et le
// nom de sa cible ; faux si le fichier n'est pas un lien.
bool dossierDeLaCible(const char* chemin, Chemin& dossier, Chemin& nom) {
  struct stat etat {};
  if (::fstatat(AT_FDCWD, chemin, &etat, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISLNK(etat.st_mode))
    return false;
  Chemin cible;
  int erreur = 0;
  if (!suivreLiens(chemin, cible, erreur)) return false;
  (void)nom.copier(nomSansDossier(cible.c_str()));
  return dossierDe(cible.c_str(), dossier);
}

bool memeDossier(const Dossier& a, const Dossier& b) {
  return a.peripherique == b.peripherique && a.inoeud == b.inoeud;
}

// Sans attendre, dans un ordre fixe pour toutes les sessions. 0,
// EWOULDBLOCK si une autre session en tient un, ou l'erreur du verrou.
int verrouiller(std::span<Dossier> dossiers, Chemin& enCause) {
  const auto avant = [](const Dossier& a, const Dossier& b) {
    return std::tie(a.peripherique, a.inoeud) < std::tie(b.peripherique, b.inoeud);
  };
  // Un tri par insertion : quatre dossiers au plus. Incorporé ici, std::sort
  // fait voir à GCC 12 son seuil de 16 éléments, jamais atteint, comme un
  // accès hors du tableau (-Warray-bounds).
  for (auto suivant = dossiers.begin(); suivant != dossiers.end(); ++suivant) {
    std::rotate(std::upper_bound(dossiers.begin(), suivant, *suivant, avant), suivant,
                std::next(suivant));
  }
  for (const Dossier& dossier : dossiers) {
    int pris = 0;
    do {
      pris = ::flock(dossier.descripteur, LOCK_EX | LOCK_NB);
    } while (pris != 0 && errno == EINTR);
    if (pris != 0) {
      const int erreur = errno;
      enCause = dossier.chemin;
      return erreur;
    }
  }
  return 0;
}

}  // namespace

// Un nom trop long pour une entrée de dossier ne peut pas avoir de temporaire.
void Verrou::Dossier::retenir(const char* nom) {
  const std::size_t longueur = std::strlen(nom);
  if (longueur >= Nom{}.size()) return;
  for (std::size_t i = 0; i < nbFichiers; ++i) {
    if (std::strcmp(fichiers[i].data(), nom) == 0) return;
  }
  std::memcpy(fichiers[nbFichiers++].data(), nom, longueur + 1);
}

Verrou::Verrou(const char* chemin, std::span<const char* const> fichiers) {
  fichiers = fichiers.first(std::min(fichiers.size(), kFichiersMax));
  nombre_ = 1;
  Dossier& donnee = dossiers_[0];
  (void)enCause_.copier(chemin);
  (void)enCause_.ajouter("/");
  int erreur = ouvrir(chemin, donnee);
  // Sans dossier, il n'y a rien à garder.
  if (erreur == ENOENT) {
    nombre_ = 0;
    return;
  }
  donnee.chemin = enCause_;
  for (const char* fichier : fichiers) donnee.retenir(nomSansDossier(fichier));
  // Le vrai dossier de chaque fichier qui est un lien, chacun une fois (par
  // périphérique et inœud).
  for (const char* fichier : fichiers) {
    if (erreur != 0) break;
    Chemin dossier;
    Chemin nom;
    if (!dossierDeLaCible(fichier, dossier, nom)) continue;
    Dossier& cible = dossiers_[nombre_];
    erreur = ouvrir(dossier.c_str(), cible);
    if (erreur == ENOENT) {  // lien vers nulle part : la sauvegarde le dira
      erreur = 0;
      continue;
    }
    if (erreur != 0) {
      ++nombre_;  // son descripteur, s'il en a un, sera fermé avec les autres
      enCause_ = dossier;
      break;
    }
    const auto vus = std::span(dossiers_).first(nombre_);
    const auto meme = std::find_if(vus.begin(), vus.end(),
                                   [&cible](const Dossier& d) { return memeDossier(d, cible); });
    if (meme == vus.end()) {
      dossiers_[nombre_++].retenir(nom.c_str());
    } else {
      (void)::close(cible.descripteur);
      cible = Dossier{};
      meme->retenir(nom.c_str());
    }
  }
  if (erreur == 0) erreur = verrouiller(std::span(dossiers_).first(nombre_), enCause_);
  if (erreur != 0) {
    etat_ = erreur == EWOULDBLOCK ? Etat::occupe : Etat::impossible;
    erreur_ = erreur;
    for (Dossier& dossier : std::span(dossiers_).first(nombre_)) {
      if (dossier.descripteur >= 0) (void)::close(dossier.descripteur);
      dossier.descripteur = -1;
    }
    nombre_ = 0;
    return;
  }
  etat_ = Etat::tenu;
}

void Verrou::nettoyer(Constat& constat) {
  for (const Dossier& dossier : std::span(dossiers_).first(nombre_)) {
    nettoyerLeDossier(dossier, constat);
  }
}

Verrou::~Verrou() {
  for (const Dossier& dossier : std::span(dossiers_).first(nombre_)) {
    if (dossier.descripteur >= 0) (void)::close(dossier.descripteur);
  }
}

}  // namespace stockage
