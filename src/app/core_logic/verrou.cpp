#include "app/core_logic/verrou.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <span>
#include <tuple>

#include "app/core_logic/fichier.hpp"

namespace verrou {
namespace {

constexpr std::size_t kFichiersMax = Session::kFichiersMax;

// Un nom d'entrée de dossier, sans son chemin : readdir n'en rend pas de plus long.
using Nom = std::array<char, NAME_MAX + 1>;

// Un dossier à verrouiller, et les noms des fichiers de données qu'il tient.
struct Dossier {
  int descripteur = -1;
  dev_t peripherique = 0;
  ino_t inoeud = 0;
  std::array<char, fichier::kChemin> chemin{};
  // Ses trois noms, et ceux des cibles de liens qui y mènent.
  std::array<Nom, 2 * kFichiersMax> fichiers{};
  std::size_t nbFichiers = 0;

  // Un nom trop long pour une entrée de dossier ne peut pas avoir de temporaire.
  void retenir(const char* nom) {
    const std::size_t longueur = std::strlen(nom);
    if (longueur >= Nom{}.size()) return;
    const auto retenus = std::span(fichiers).first(nbFichiers);
    if (std::any_of(retenus.begin(), retenus.end(),
                    [nom](const Nom& f) { return std::strcmp(f.data(), nom) == 0; })) {
      return;
    }
    std::memcpy(fichiers[nbFichiers++].data(), nom, longueur + 1);
  }
};

// Le dossier donné et les vrais dossiers des cibles des trois fichiers.
using Dossiers = std::array<Dossier, 1 + kFichiersMax>;

void copier(std::array<char, fichier::kChemin>& vers, const char* texte) {
  (void)std::snprintf(vers.data(), vers.size(), "%s", texte);
}

const char* nomSansDossier(const char* chemin) {
  const char* barre = std::strrchr(chemin, '/');
  return barre == nullptr ? chemin : barre + 1;
}

bool estTemporaire(const char* nom, const Dossier& dossier) {
  const auto retenus = std::span(dossier.fichiers).first(dossier.nbFichiers);
  return std::any_of(retenus.begin(), retenus.end(), [nom](const Nom& fichier) {
    return fichier::estTemporaireDe(nom, fichier.data());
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
    if (!estTemporaire(entree->d_name, dossier)) continue;
    struct stat etat {};
    if (::fstatat(dossier.descripteur, entree->d_name, &etat, AT_SYMLINK_NOFOLLOW) == 0 &&
        S_ISREG(etat.st_mode) && etat.st_uid == ::geteuid() &&
        !fichier::estTemporaireGarde(static_cast<unsigned>(etat.st_mode))) {
      (void)::unlinkat(dossier.descripteur, entree->d_name, 0);
    }
  }
  (void)::closedir(flux);
}

// Ouvre le dossier ; 0, ENOENT s'il n'existe pas, ou l'erreur qui l'empêche.
int ouvrir(const char* chemin, Dossier& dossier) {
  copier(dossier.chemin, chemin);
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
bool dossierDeLaCible(const char* chemin, std::array<char, fichier::kChemin>& dossier,
                      std::array<char, fichier::kChemin>& nom) {
  struct stat etat {};
  if (::lstat(chemin, &etat) != 0 || !S_ISLNK(etat.st_mode)) return false;
  char cible[fichier::kChemin];
  int erreur = 0;
  if (!fichier::suivreLiens(chemin, cible, erreur)) return false;
  const char* sansDossier = nomSansDossier(cible);
  copier(nom, sansDossier);
  const auto longueur = static_cast<std::size_t>(sansDossier - cible);
  if (longueur == 0) {
    copier(dossier, ".");
  } else {
    std::memcpy(dossier.data(), cible, longueur);
    dossier[longueur] = '\0';
  }
  return true;
}

bool memeDossier(const Dossier& a, const Dossier& b) {
  return a.peripherique == b.peripherique && a.inoeud == b.inoeud;
}

// Le dossier lui-même, puis le vrai dossier de chaque fichier qui est un lien,
// chacun une fois (par périphérique et inœud). 0, ou l'erreur qui empêche
// d'en ouvrir un, dont `enCause` reçoit le chemin.
int rassembler(std::span<const char* const> fichiers, Dossiers& dossiers, std::size_t& nombre,
               char (&enCause)[fichier::kChemin]) {
  for (const char* donnee : fichiers) {
    std::array<char, fichier::kChemin> chemin;  // écrit avant d'être lu
    std::array<char, fichier::kChemin> nom;     // de même
    if (!dossierDeLaCible(donnee, chemin, nom)) continue;
    Dossier& cible = dossiers[nombre];
    const int erreur = ouvrir(chemin.data(), cible);
    if (erreur == ENOENT) continue;  // lien vers nulle part : la sauvegarde le dira
    if (erreur != 0) {
      ++nombre;  // son descripteur, s'il en a un, sera fermé avec les autres
      (void)std::snprintf(enCause, sizeof enCause, "%s", chemin.data());
      return erreur;
    }
    const auto vus = std::span(dossiers).first(nombre);
    const auto meme = std::find_if(vus.begin(), vus.end(),
                                   [&cible](const Dossier& d) { return memeDossier(d, cible); });
    if (meme == vus.end()) {
      dossiers[nombre++].retenir(nom.data());
    } else {
      (void)::close(cible.descripteur);
      cible = Dossier{};
      meme->retenir(nom.data());
    }
  }
  return 0;
}

// Sans attendre, dans un ordre fixe pour toutes les sessions. 0,
// EWOULDBLOCK si une autre session en tient un, ou l'erreur du verrou.
int verrouiller(std::span<Dossier> dossiers, char (&enCause)[fichier::kChemin]) {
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
      (void)std::snprintf(enCause, sizeof enCause, "%s", dossier.chemin.data());
      return erreur;
    }
  }
  return 0;
}

}  // namespace

Session::Session(const char* chemin, std::span<const char* const> fichiers) {
  fichiers = fichiers.first(std::min(fichiers.size(), kFichiersMax));
  Dossiers dossiers{};
  std::size_t nombre = 1;
  (void)std::snprintf(enCause_, sizeof enCause_, "%s/", chemin);
  int erreur = ouvrir(chemin, dossiers[0]);
  // Sans dossier, il n'y a rien à garder.
  if (erreur == ENOENT) return;
  copier(dossiers[0].chemin, enCause_);
  for (const char* donnee : fichiers) dossiers[0].retenir(nomSansDossier(donnee));
  if (erreur == 0) erreur = rassembler(fichiers, dossiers, nombre, enCause_);
  if (erreur == 0) erreur = verrouiller(std::span(dossiers).first(nombre), enCause_);
  if (erreur != 0) {
    etat_ = erreur == EWOULDBLOCK ? Etat::occupee : Etat::impossible;
    erreur_ = erreur;
    for (const Dossier& dossier : std::span(dossiers).first(nombre)) {
      if (dossier.descripteur >= 0) (void)::close(dossier.descripteur);
    }
    return;
  }
  etat_ = Etat::tenue;
  for (std::size_t i = 0; i < nombre; ++i) {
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
