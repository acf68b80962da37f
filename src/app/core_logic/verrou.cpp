#include "app/core_logic/verrou.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include "app/core_logic/client.hpp"
#include "app/core_logic/fichier.hpp"
#include "app/core_logic/responsable.hpp"

namespace verrou {
namespace {

// Les fichiers de donnee/, dont une sauvegarde tuée en chemin a pu laisser un temporaire.
constexpr const char* kFichiers[] = {FICHIER_ARTICLES, FICHIER_CLIENTS, FICHIER_MDP};

// Un dossier à verrouiller, et les noms des fichiers de données qu'il tient.
struct Dossier {
  int descripteur = -1;
  dev_t peripherique = 0;
  ino_t inoeud = 0;
  std::string chemin;
  std::vector<std::string> fichiers;
};

const char* nomSansDossier(const char* chemin) {
  const char* barre = std::strrchr(chemin, '/');
  return barre == nullptr ? chemin : barre + 1;
}

bool estTemporaire(const char* nom, const std::vector<std::string>& fichiers) {
  return std::any_of(fichiers.begin(), fichiers.end(), [nom](const std::string& fichier) {
    return fichier::estTemporaireDe(nom, fichier.c_str());
  });
}

// Seuls les fichiers ordinaires de l'utilisateur, au nom d'un temporaire :
// rien d'autre dans le dossier n'est à lui d'effacer.
void effacerTemporaires(const Dossier& dossier) {
  const int copie = ::dup(dossier.descripteur);
  if (copie < 0) return;
  DIR* flux = ::fdopendir(copie);
  if (flux == nullptr) {
    (void)::close(copie);
    return;
  }
  while (const dirent* entree = ::readdir(flux)) {
    if (!estTemporaire(entree->d_name, dossier.fichiers)) continue;
    struct stat etat {};
    if (::fstatat(dossier.descripteur, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(etat.st_mode) && etat.st_uid == ::geteuid()) {
      (void)::unlinkat(dossier.descripteur, entree->d_name, 0);
    }
  }
  (void)::closedir(flux);
}

// Ouvre le dossier ; 0, ENOENT s'il n'existe pas, ou l'erreur qui l'empêche.
int ouvrir(const char* chemin, Dossier& dossier) {
  dossier.chemin = chemin;
  dossier.descripteur = ::open(chemin, O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dossier.descripteur < 0) return errno;
  struct stat etat {};
  if (::fstat(dossier.descripteur, &etat) != 0) return errno;
  dossier.peripherique = etat.st_dev;
  dossier.inoeud = etat.st_ino;
  return 0;
}

// Le vrai dossier d'un fichier de données qui est un lien symbolique, et le
// nom de sa cible ; faux si le fichier n'est pas un lien.
bool dossierDeLaCible(const char* chemin, std::string& dossier, std::string& nom) {
  struct stat etat {};
  if (::lstat(chemin, &etat) != 0 || !S_ISLNK(etat.st_mode)) return false;
  char cible[fichier::kChemin];
  int erreur = 0;
  if (!fichier::suivreLiens(chemin, cible, erreur)) return false;
  nom = nomSansDossier(cible);
  dossier.assign(cible, static_cast<std::size_t>(nomSansDossier(cible) - cible));
  if (dossier.empty()) dossier = ".";
  return true;
}

// Le dossier lui-même, puis le vrai dossier de chaque fichier qui est un lien,
// chacun une fois (par périphérique et inœud). 0, ou l'erreur qui empêche
// d'en ouvrir un, dont `enCause` reçoit le chemin.
int rassembler(std::vector<Dossier>& dossiers, std::string& enCause) {
  for (const char* donnee : kFichiers) {
    std::string chemin;
    std::string nom;
    if (!dossierDeLaCible(donnee, chemin, nom)) continue;
    Dossier cible;
    const int erreur = ouvrir(chemin.c_str(), cible);
    if (erreur == ENOENT) continue;  // lien vers nulle part : la sauvegarde le dira
    if (erreur != 0) {
      enCause = chemin;
      return erreur;
    }
    auto meme = std::find_if(dossiers.begin(), dossiers.end(), [&cible](const Dossier& d) {
      return d.peripherique == cible.peripherique && d.inoeud == cible.inoeud;
    });
    if (meme == dossiers.end()) {
      meme = dossiers.insert(dossiers.end(), std::move(cible));
    } else {
      (void)::close(cible.descripteur);
    }
    if (std::find(meme->fichiers.begin(), meme->fichiers.end(), nom) == meme->fichiers.end()) {
      meme->fichiers.push_back(nom);
    }
  }
  return 0;
}

// Sans attendre, dans un ordre fixe pour toutes les sessions. 0,
// EWOULDBLOCK si une autre session en tient un, ou l'erreur du verrou.
int verrouiller(std::vector<Dossier>& dossiers, std::string& enCause) {
  std::sort(dossiers.begin(), dossiers.end(), [](const Dossier& a, const Dossier& b) {
    return std::tie(a.peripherique, a.inoeud) < std::tie(b.peripherique, b.inoeud);
  });
  for (const Dossier& dossier : dossiers) {
    int pris = 0;
    do {
      pris = ::flock(dossier.descripteur, LOCK_EX | LOCK_NB);
    } while (pris != 0 && errno == EINTR);
    if (pris != 0) {
      enCause = dossier.chemin;
      return errno;
    }
  }
  return 0;
}

}  // namespace

Session::Session(const char* chemin) {
  std::vector<Dossier> dossiers(1);
  std::string enCause = std::string(chemin) + "/";
  int erreur = ouvrir(chemin, dossiers[0]);
  // Sans dossier, il n'y a rien à garder.
  if (erreur == ENOENT) return;
  dossiers[0].chemin = enCause;
  for (const char* donnee : kFichiers) dossiers[0].fichiers.emplace_back(nomSansDossier(donnee));
  if (erreur == 0) erreur = rassembler(dossiers, enCause);
  if (erreur == 0) erreur = verrouiller(dossiers, enCause);
  if (erreur != 0) {
    etat_ = erreur == EWOULDBLOCK ? Etat::occupee : Etat::impossible;
    erreur_ = erreur;
    (void)std::snprintf(enCause_, sizeof enCause_, "%s", enCause.c_str());
    for (const Dossier& dossier : dossiers) {
      if (dossier.descripteur >= 0) (void)::close(dossier.descripteur);
    }
    return;
  }
  etat_ = Etat::tenue;
  for (std::size_t i = 0; i < dossiers.size(); ++i) {
    effacerTemporaires(dossiers[i]);
    descripteurs_[i] = dossiers[i].descripteur;
  }
}

Session::~Session() {
  for (const int descripteur : descripteurs_) {
    if (descripteur >= 0) (void)::close(descripteur);
  }
}

}  // namespace verrou
