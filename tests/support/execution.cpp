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
    rlimit limite{0, 0};
    ::setrlimit(RLIMIT_FSIZE, &limite);
  }
  // Le programme part des réglages d'un lancement ordinaire, quels que soient
  // ceux de l'essai (ctest lancé en tâche de fond ignore SIGINT, par exemple).
  for (const int numero : {SIGPIPE, SIGXFSZ, SIGHUP, SIGINT, SIGTERM}) {
    (void)::signal(numero, SIG_DFL);
  }
  sigset_t aucun;
  sigemptyset(&aucun);
  ::sigprocmask(SIG_SETMASK, &aucun, nullptr);
  std::vector<std::string> mots;
  if (const char* lanceur = std::getenv("MAGASIN_LANCEUR")) {
    // Valgrind écrit ses propres fichiers avant que le programme n'ignore SIGXFSZ.
    if (lancement.limiteFichierNulle) (void)::signal(SIGXFSZ, SIG_IGN);
    std::istringstream flux(lanceur);
    for (std::string mot; flux >> mot;) mots.push_back(mot);
  }
  mots.push_back(programme());
  std::vector<char*> arguments;
  arguments.reserve(mots.size() + 1);
  for (std::string& mot : mots) arguments.push_back(mot.data());
  arguments.push_back(nullptr);
  ::execvp(arguments[0], arguments.data());
  ::_exit(127);
}

void fermer(int& descripteur) {
  if (descripteur >= 0) ::close(descripteur);
  descripteur = -1;
}

// Deux bouts de tube fermés à la destruction, pour ne rien laisser ouvert si
// le lancement échoue en chemin. O_CLOEXEC : un autre programme lancé en même
// temps n'en hérite pas (sinon la fin de son entrée ne viendrait jamais).
struct Tube {
  int bouts[2] = {-1, -1};
  Tube() {
    if (::pipe2(bouts, O_CLOEXEC) != 0) echec("pipe");
  }
  ~Tube() {
    fermer(bouts[0]);
    fermer(bouts[1]);
  }
  Tube(const Tube&) = delete;
  Tube& operator=(const Tube&) = delete;
  int prendre(int bout) {
    const int descripteur = bouts[bout];
    bouts[bout] = -1;
    return descripteur;
  }
};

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

Fichiers lireDossier(const std::string& dossier) {
  Fichiers fichiers;
  DIR* flux = ::opendir(dossier.c_str());
  if (flux == nullptr) return fichiers;
  while (dirent* entree = ::readdir(flux)) {
    const std::string nom = entree->d_name;
    struct stat etat {};
    if (::lstat((dossier + "/" + nom).c_str(), &etat) != 0 || !S_ISREG(etat.st_mode)) continue;
    fichiers[nom] = lireFichier(dossier + "/" + nom).value_or("");
  }
  ::closedir(flux);
  return fichiers;
}

void preparerDossier(const Lancement& lancement, const std::string& dossier) {
  const std::string donnee = dossier + "/donnee";
  if (::mkdir(donnee.c_str(), 0755) != 0) echec("mkdir");
  for (const auto& [nom, contenu] : lancement.avant) ecrireFichier(donnee + "/" + nom, contenu);
  for (const std::string& nom : lancement.dossiersDansDonnee) {
    if (::mkdir((donnee + "/" + nom).c_str(), 0755) != 0) echec("mkdir " + nom);
  }
  if (lancement.preparer) lancement.preparer(donnee);
}

Execution::Execution(const Lancement& lancement, const std::string& dossier)
    : lancement_(lancement), dossier_(dossier) {
  Tube entree, sortie, erreur;
  int lue = entree.bouts[0];
  Tube fichier;  // seul son premier bout sert : le fichier de l'entrée
  if (!lancement.fichierEntree.empty()) {
    fichier.bouts[0] = ::open(lancement.fichierEntree.c_str(), O_RDONLY | O_CLOEXEC);
    if (fichier.bouts[0] < 0) echec("open " + lancement.fichierEntree);
    lue = fichier.bouts[0];
  }
  limite_ = std::chrono::steady_clock::now() + std::chrono::seconds(lancement.secondes);
  derniereSortie_ = std::chrono::steady_clock::now();
  (void)::signal(SIGPIPE, SIG_IGN);
  pid_ = ::fork();
  if (pid_ < 0) echec("fork");
  if (pid_ == 0) enfant(lancement, dossier, lue, sortie.bouts[1], erreur.bouts[1]);
  if (lancement.fichierEntree.empty()) entree_ = entree.prendre(1);
  sorties_[0] = sortie.prendre(0);
  sorties_[1] = erreur.prendre(0);
  if (entree_ >= 0) ::fcntl(entree_, F_SETFL, O_NONBLOCK);
}

Execution::~Execution() {
  fermer(entree_);
  fermer(sorties_[0]);
  fermer(sorties_[1]);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void Execution::lire(int flux) {
  char morceau[1 << 16];
  const ssize_t lus = ::read(sorties_[flux], morceau, sizeof morceau);
  if (lus <= 0) {
    fermer(sorties_[flux]);
    return;
  }
  derniereSortie_ = std::chrono::steady_clock::now();
  std::string& texte = flux == 0 ? resultat_.sortie : resultat_.erreur;
  texte.append(morceau, static_cast<std::size_t>(lus));
  // Comme un lecteur qui s'en va : le programme écrit ensuite dans le vide.
  if (flux == 0 && lancement_.fermerSortieApres && texte.size() >= *lancement_.fermerSortieApres) {
    texte.resize(*lancement_.fermerSortieApres);
    fermer(sorties_[0]);
  }
}

void Execution::ecrire() {
  const std::string& texte = lancement_.entree;
  const ssize_t ecrits = ::write(entree_, texte.data() + envoye_,
                                 std::min<std::size_t>(texte.size() - envoye_, 1 << 16));
  if (ecrits > 0) envoye_ += static_cast<std::size_t>(ecrits);
  // Le programme ne lit plus : le reste ne partira jamais.
  if (ecrits < 0 && errno != EAGAIN) envoye_ = texte.size();
}

bool Execution::pomper(std::optional<int> silenceMs) {
  while (sorties_[0] >= 0 || sorties_[1] >= 0) {
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant >= limite_) {
      resultat_.tempsDepasse = true;
      ::kill(pid_, SIGKILL);
      return false;
    }
    const bool toutEnvoye = envoye_ == lancement_.entree.size();
    if (toutEnvoye && fermerApresEnvoi_) fermer(entree_);
    if (silenceMs && toutEnvoye &&
        maintenant - derniereSortie_ > std::chrono::milliseconds(*silenceMs)) {
      return true;
    }
    pollfd attente[3] = {{sorties_[0], POLLIN, 0},
                         {sorties_[1], POLLIN, 0},
                         {toutEnvoye ? -1 : entree_, POLLOUT, 0}};
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite_ - maintenant).count();
    const int attenteMs = silenceMs ? 20 : static_cast<int>(std::min<long long>(reste, 1000));
    if (::poll(attente, 3, attenteMs) < 0 && errno != EINTR) echec("poll");
    for (int flux = 0; flux < 2; ++flux) {
      if ((attente[flux].revents & (POLLIN | POLLHUP | POLLERR)) != 0) lire(flux);
    }
    if ((attente[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) ecrire();
  }
  return true;
}

void Execution::signaler(int numero) const { ::kill(pid_, numero); }

void Execution::fermerEntree() {
  fermerApresEnvoi_ = true;
  if (envoye_ == lancement_.entree.size()) fermer(entree_);
}

Resultat Execution::recolter() {
  if (!resultat_.tempsDepasse) pomper();
  fermer(entree_);
  fermer(sorties_[0]);
  fermer(sorties_[1]);
  // Ses sorties fermées (ou la sortie standard lâchée), le programme peut
  // encore écrire ses fichiers : on l'attend, dans le temps permis.
  int etat = 0;
  rusage usage{};
  for (;;) {
    const pid_t fini = ::wait4(pid_, &etat, WNOHANG, &usage);
    if (fini == pid_) break;
    if (fini < 0 && errno != EINTR) echec("wait4");
    if (std::chrono::steady_clock::now() >= limite_ && !resultat_.tempsDepasse) {
      resultat_.tempsDepasse = true;
      ::kill(pid_, SIGKILL);
    }
    ::usleep(1000);
  }
  pid_ = -1;
  resultat_.memoireMaxKo = usage.ru_maxrss;
  if (WIFEXITED(etat)) resultat_.statut = WEXITSTATUS(etat);
  if (WIFSIGNALED(etat)) resultat_.signal = WTERMSIG(etat);
  resultat_.apres = lireDossier(dossier_ + "/donnee");
  return resultat_;
}

Resultat lancer(const Lancement& lancement) {
  std::optional<DossierTemporaire> neuf;
  std::string dossier = lancement.dossier;
  if (dossier.empty()) {
    neuf.emplace();
    dossier = neuf->chemin();
    preparerDossier(lancement, dossier);
  }
  Execution execution(lancement, dossier);
  if (lancement.interrompre) {
    execution.pomper(lancement.interrompre->silenceMs);
    execution.signaler(lancement.interrompre->signal);
  }
  execution.fermerEntree();
  return execution.recolter();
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
