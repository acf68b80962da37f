#include "support/execution.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace essai {
namespace {

void echec(const std::string& quoi) {
  throw std::runtime_error(quoi + " : " + std::strerror(errno));
}

void effacerArbre(const std::string& chemin) {
  struct stat etat {};
  if (::lstat(chemin.c_str(), &etat) != 0) return;
  if (S_ISDIR(etat.st_mode)) {
    if (DIR* dossier = ::opendir(chemin.c_str())) {
      while (dirent* entree = ::readdir(dossier)) {
        const std::string nom = entree->d_name;
        if (nom != "." && nom != "..") effacerArbre(chemin + "/" + nom);
      }
      ::closedir(dossier);
    }
    ::rmdir(chemin.c_str());
  } else {
    ::unlink(chemin.c_str());
  }
}

[[noreturn]] void enfant(const Lancement& lancement, const std::string& dossier, int entree,
                         int sortie, int erreur) {
  if (::chdir(dossier.c_str()) != 0) ::_exit(127);
  ::dup2(entree, STDIN_FILENO);
  ::dup2(sortie, STDOUT_FILENO);
  ::dup2(lancement.fluxMeles ? sortie : erreur, STDERR_FILENO);
  if (lancement.limiteFichierNulle) {
    ::signal(SIGXFSZ, SIG_IGN);
    rlimit limite{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limite);
  }
  ::signal(SIGPIPE, SIG_DFL);
  std::vector<std::string> mots = lancement.prefixe;
  if (mots.empty()) {
    if (const char* lanceur = std::getenv("MAGASIN_LANCEUR")) {
      std::istringstream flux(lanceur);
      for (std::string mot; flux >> mot;) mots.push_back(mot);
    }
  }
  mots.push_back(programme());
  std::vector<char*> arguments;
  for (std::string& mot : mots) arguments.push_back(mot.data());
  arguments.push_back(nullptr);
  ::execvp(arguments[0], arguments.data());
  ::_exit(127);
}

Fichiers lireDossier(const std::string& dossier, std::map<std::string, mode_t>& droits) {
  Fichiers fichiers;
  DIR* flux = ::opendir(dossier.c_str());
  if (flux == nullptr) return fichiers;
  while (dirent* entree = ::readdir(flux)) {
    const std::string nom = entree->d_name;
    const std::string chemin = dossier + "/" + nom;
    struct stat etat {};
    if (::lstat(chemin.c_str(), &etat) != 0 || !S_ISREG(etat.st_mode)) continue;
    fichiers[nom] = lireFichier(chemin).value_or("");
    droits[nom] = etat.st_mode & 07777;
  }
  ::closedir(flux);
  return fichiers;
}

}  // namespace

std::string programme() { return MAGASIN_BINAIRE; }

DossierTemporaire::DossierTemporaire() {
  const char* racine = std::getenv("TMPDIR");
  std::string modele =
      std::string(racine != nullptr && *racine != '\0' ? racine : "/tmp") + "/magasin-essai-XXXXXX";
  if (::mkdtemp(modele.data()) == nullptr) echec("mkdtemp");
  chemin_ = modele;
}

DossierTemporaire::~DossierTemporaire() { effacerArbre(chemin_); }

void ecrireFichier(const std::string& chemin, const std::string& contenu) {
  std::ofstream flux(chemin, std::ios::binary | std::ios::trunc);
  flux << contenu;
  if (!flux) throw std::runtime_error("écriture impossible : " + chemin);
}

std::optional<std::string> lireFichier(const std::string& chemin) {
  std::ifstream flux(chemin, std::ios::binary);
  if (!flux) return std::nullopt;
  std::ostringstream contenu;
  contenu << flux.rdbuf();
  return contenu.str();
}

Resultat lancer(const Lancement& lancement) {
  DossierTemporaire travail;
  const std::string donnee = travail.chemin() + "/donnee";
  if (!lancement.sansDossierDonnee) {
    if (::mkdir(donnee.c_str(), 0755) != 0) echec("mkdir");
    for (const auto& [nom, contenu] : lancement.avant) ecrireFichier(donnee + "/" + nom, contenu);
    for (const auto& [nom, droits] : lancement.droitsAvant)
      ::chmod((donnee + "/" + nom).c_str(), droits);
    for (const std::string& nom : lancement.dossiersDansDonnee)
      ::mkdir((donnee + "/" + nom).c_str(), 0755);
  }

  int entree[2], sortie[2], erreur[2];
  if (::pipe(entree) != 0 || ::pipe(sortie) != 0 || ::pipe(erreur) != 0) echec("pipe");
  if (!lancement.fichierEntree.empty()) {
    const int fichier = ::open(lancement.fichierEntree.c_str(), O_RDONLY);
    if (fichier < 0) echec("open " + lancement.fichierEntree);
    ::close(entree[0]);
    entree[0] = fichier;
  }
  const pid_t pid = ::fork();
  if (pid < 0) echec("fork");
  if (pid == 0) {
    ::close(entree[1]);
    ::close(sortie[0]);
    ::close(erreur[0]);
    enfant(lancement, travail.chemin(), entree[0], sortie[1], erreur[1]);
  }
  ::close(entree[0]);
  ::close(sortie[1]);
  ::close(erreur[1]);
  ::fcntl(entree[1], F_SETFL, O_NONBLOCK);
  ::signal(SIGPIPE, SIG_IGN);

  Resultat resultat;
  std::size_t envoye = 0;
  int aEcrire = entree[1];
  if (!lancement.fichierEntree.empty()) {
    ::close(aEcrire);
    aEcrire = -1;
  }
  if (aEcrire >= 0 && lancement.entree.empty() && !lancement.tuerQuandIlAttendMs) {
    ::close(aEcrire);
    aEcrire = -1;
  }
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(lancement.secondes);
  auto derniereSortie = std::chrono::steady_clock::now();
  bool tue = false;
  bool sortieOuverte = true;
  bool erreurOuverte = true;
  char morceau[1 << 16];
  while (sortieOuverte || erreurOuverte) {
    const auto reste = std::chrono::duration_cast<std::chrono::milliseconds>(
                           limite - std::chrono::steady_clock::now())
                           .count();
    if (reste <= 0) {
      resultat.tempsDepasse = true;
      ::kill(pid, SIGKILL);
      break;
    }
    const bool toutEnvoye = envoye == lancement.entree.size();
    if (lancement.tuerQuandIlAttendMs && toutEnvoye && !tue &&
        std::chrono::steady_clock::now() - derniereSortie >
            std::chrono::milliseconds(*lancement.tuerQuandIlAttendMs)) {
      ::kill(pid, SIGKILL);
      tue = true;
    }
    pollfd attente[3] = {{sortieOuverte ? sortie[0] : -1, POLLIN, 0},
                         {erreurOuverte ? erreur[0] : -1, POLLIN, 0},
                         {envoye < lancement.entree.size() ? aEcrire : -1, POLLOUT, 0}};
    const int attenteMs = lancement.tuerQuandIlAttendMs ? 20 : static_cast<int>(reste);
    if (::poll(attente, 3, attenteMs) < 0 && errno != EINTR) echec("poll");
    for (int i = 0; i < 2; ++i) {
      if ((attente[i].revents & (POLLIN | POLLHUP | POLLERR)) == 0) continue;
      const ssize_t lus = ::read(attente[i].fd, morceau, sizeof morceau);
      if (lus > 0) {
        derniereSortie = std::chrono::steady_clock::now();
        (i == 0 ? resultat.sortie : resultat.erreur).append(morceau, static_cast<std::size_t>(lus));
      } else {
        (i == 0 ? sortieOuverte : erreurOuverte) = false;
      }
    }
    if (aEcrire >= 0 && envoye < lancement.entree.size() &&
        (attente[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) {
      const ssize_t ecrits =
          ::write(aEcrire, lancement.entree.data() + envoye,
                  std::min<std::size_t>(lancement.entree.size() - envoye, 1 << 16));
      if (ecrits > 0) envoye += static_cast<std::size_t>(ecrits);
      if (ecrits < 0 && errno != EAGAIN) envoye = lancement.entree.size();
      if (envoye == lancement.entree.size() && !lancement.tuerQuandIlAttendMs) {
        ::close(aEcrire);
        aEcrire = -1;
      }
    }
  }
  if (aEcrire >= 0) ::close(aEcrire);
  ::close(sortie[0]);
  ::close(erreur[0]);
  int etat = 0;
  rusage usage{};
  while (::wait4(pid, &etat, 0, &usage) < 0 && errno == EINTR) {
  }
  resultat.memoireMaxKo = usage.ru_maxrss;
  if (WIFEXITED(etat)) resultat.statut = WEXITSTATUS(etat);
  if (WIFSIGNALED(etat)) resultat.signal = WTERMSIG(etat);
  resultat.apres = lireDossier(donnee, resultat.droitsApres);
  return resultat;
}

std::string visible(const std::string& octets) {
  std::string texte;
  for (const char c : octets) {
    switch (c) {
      case '\t':
        texte += "\\t";
        break;
      case '\033':
        texte += "\\033";
        break;
      case '\r':
        texte += "\\r";
        break;
      case '\n':
        texte += "\\n\n";
        break;
      default:
        texte += c;
    }
  }
  return texte;
}

}  // namespace essai
