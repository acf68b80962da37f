#include "support/execution.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <signal.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/time.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <string_view>
#include <utility>

namespace essai {
namespace {

void echec(const std::string& quoi) {
  throw std::runtime_error(quoi + " : " + std::strerror(errno));
}

void effacerArbre(const std::string& chemin) {
  struct stat etat {};
  if (::lstat(chemin.c_str(), &etat) != 0) return;
  if (S_ISDIR(etat.st_mode)) {
    // Un dossier qu'un essai a fermé (0300 ne se liste pas, 0500 ne se vide
    // pas) est rouvert d'abord : root n'en a pas besoin, mais un utilisateur
    // ordinaire le laisserait sinon, avec ce qu'il contient.
    if ((etat.st_mode & S_IRWXU) != S_IRWXU) {
      (void)::chmod(chemin.c_str(), (etat.st_mode & 07777) | S_IRWXU);
    }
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

// Dit à l'essai, sur l'erreur du programme, pourquoi le lancement n'a pas eu lieu.
[[noreturn]] void renoncer(const char* quoi) {
  const std::string texte = std::string("essai : ") + quoi + " : " + std::strerror(errno) + "\n";
  // Rien à faire de plus si même cela échoue.
  [[maybe_unused]] const ssize_t ecrits = ::write(STDERR_FILENO, texte.data(), texte.size());
  ::_exit(127);
}

void ajouterMots(std::vector<std::string>& mots, const std::string& texte) {
  std::istringstream flux(texte);
  for (std::string mot; flux >> mot;) mots.push_back(mot);
}

// `chemin` est choisi avant le changement d'utilisateur, qui en décide.
[[noreturn]] void enfant(const Lancement& lancement, const std::string& dossier,
                         const std::string& chemin, int entree, int sortie, int erreur) {
  ::dup2(entree, STDIN_FILENO);
  ::dup2(sortie, STDOUT_FILENO);
  ::dup2(lancement.fluxMeles ? sortie : erreur, STDERR_FILENO);
  if (!devenirUtilisateurOrdinaire(lancement)) renoncer("changement d'utilisateur");
  if (::chdir(dossier.c_str()) != 0) renoncer(("chdir " + dossier).c_str());
  const bool limite = lancement.limiteFichierNulle || lancement.limiteFichier.has_value();
  if (limite) {
    const rlim_t octets = lancement.limiteFichierNulle ? 0 : *lancement.limiteFichier;
    rlimit taille{octets, octets};
    ::setrlimit(RLIMIT_FSIZE, &taille);
  }
  reglerSignaux(lancement);
  // Valgrind écrit ses propres fichiers avant que le programme n'ignore SIGXFSZ.
  if (limite && lancement.strace.empty() && std::getenv("MAGASIN_LANCEUR") != nullptr) {
    (void)::signal(SIGXFSZ, SIG_IGN);
  }
  executer(lancement, chemin);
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

namespace {

// Hors de root, un fichier que l'essai a rendu illisible (chmod 0) l'est aussi
// pour lui : le droit de lecture est prêté le temps de la lecture, puis rendu,
// pour que les droits restent ceux que le programme a laissés.
std::string lireFichierProtege(const std::string& chemin, const struct stat& etat) {
  if (::access(chemin.c_str(), R_OK) == 0 || etat.st_uid != ::geteuid()) {
    return lireFichier(chemin).value_or("");
  }
  const mode_t droits = etat.st_mode & 07777;
  if (::chmod(chemin.c_str(), droits | S_IRUSR) != 0) return "";
  std::string texte = lireFichier(chemin).value_or("");
  (void)::chmod(chemin.c_str(), droits);
  return texte;
}

}  // namespace

std::string programme() { return MAGASIN_BINAIRE; }

std::vector<std::string> commande(const Lancement& lancement, const std::string& chemin) {
  std::vector<std::string> mots;
  if (!lancement.strace.empty()) {
    mots = {"strace", "-f", "-qq", "-o", "/dev/null"};
    ajouterMots(mots, lancement.strace);
  } else if (const char* lanceur = std::getenv("MAGASIN_LANCEUR")) {
    ajouterMots(mots, lanceur);
  }
  mots.push_back(chemin);
  return mots;
}

void executer(const Lancement& lancement, const std::string& chemin) {
  std::vector<std::string> mots = commande(lancement, chemin);
  if (!lancement.strace.empty()) {
    // LeakSanitizer ne travaille pas sous ptrace.
    const char* options = std::getenv("ASAN_OPTIONS");
    (void)::setenv("ASAN_OPTIONS",
                   (std::string(options != nullptr ? options : "") + ":detect_leaks=0").c_str(), 1);
  }
  std::vector<char*> arguments;
  arguments.reserve(mots.size() + 1);
  for (std::string& mot : mots) arguments.push_back(mot.data());
  arguments.push_back(nullptr);
  ::execvp(arguments[0], arguments.data());
  renoncer(("exec " + mots[0]).c_str());
}

void reglerSignaux(const Lancement& lancement) {
  // Quels que soient les réglages de l'essai : ctest lancé en tâche de fond
  // ignore SIGINT et SIGQUIT, par exemple.
  for (int numero = 1; numero < NSIG; ++numero) {
    if (numero != SIGKILL && numero != SIGSTOP) (void)::signal(numero, SIG_DFL);
  }
  // 32 et 33, que la bibliothèque C se réserve et que signal() refuse, par
  // l'appel système : make les ignore, et ses enfants en héritent.
  for (const int numero : {32, 33}) {
    struct {
      void (*action)(int);
      unsigned long options;
      void (*retour)();
      unsigned long masque;
    } parDefaut{SIG_DFL, 0, nullptr, 0};
    (void)::syscall(SYS_rt_sigaction, numero, &parDefaut, nullptr, sizeof parDefaut.masque);
  }
  for (const int numero : lancement.ignores) (void)::signal(numero, SIG_IGN);
  // Un signal de faute envoyé par un essai ne laisse pas de fichier core.
  rlimit sansCore{0, 0};
  (void)::setrlimit(RLIMIT_CORE, &sansCore);
  sigset_t bloques;
  sigemptyset(&bloques);
  for (const int numero : lancement.bloques) sigaddset(&bloques, numero);
  ::sigprocmask(SIG_SETMASK, &bloques, nullptr);
}

bool sansPrivilege(const Lancement& lancement) {
  return lancement.utilisateurOrdinaire && ::geteuid() == 0;
}

std::string programmeDuLancement(const Lancement& lancement, const std::string& dossier) {
  if (!sansPrivilege(lancement)) return programme();
  return dossier + "/magasin";
}

bool devenirUtilisateurOrdinaire(const Lancement& lancement) {
  if (!sansPrivilege(lancement)) return true;
  // Le groupe d'abord : une fois l'utilisateur changé, on ne le pourrait plus.
  const std::vector<gid_t>& groupes = lancement.groupesSupplementaires;
  return ::setgroups(groupes.size(), groupes.data()) == 0 &&
         ::setresgid(kGroupeOrdinaire, kGroupeOrdinaire, kGroupeOrdinaire) == 0 &&
         ::setresuid(kUtilisateurOrdinaire, kUtilisateurOrdinaire, kUtilisateurOrdinaire) == 0;
}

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

int descripteurDe(const std::string& contenu) {
  const int descripteur = ::memfd_create("contenu", MFD_CLOEXEC);
  if (descripteur < 0) return -1;
  if (::write(descripteur, contenu.data(), contenu.size()) !=
          static_cast<ssize_t>(contenu.size()) ||
      ::lseek(descripteur, 0, SEEK_SET) != 0) {
    (void)::close(descripteur);
    return -1;
  }
  return descripteur;
}

Contenu lireDossier(const std::string& dossier) {
  Contenu contenu;
  DIR* flux = ::opendir(dossier.c_str());
  struct stat ferme {};
  // Hors de root, un dossier à soi que l'essai a fermé (0300) se lit comme un
  // fichier protégé : le droit de lecture est prêté le temps de la lecture.
  if (flux == nullptr && errno == EACCES && ::stat(dossier.c_str(), &ferme) == 0 &&
      ferme.st_uid == ::geteuid() &&
      ::chmod(dossier.c_str(), ferme.st_mode | S_IRUSR | S_IXUSR) == 0) {
    contenu = lireDossier(dossier);
    (void)::chmod(dossier.c_str(), ferme.st_mode & 07777);
    return contenu;
  }
  if (flux == nullptr) return contenu;
  while (dirent* entree = ::readdir(flux)) {
    const std::string nom = entree->d_name;
    if (nom == "." || nom == "..") continue;
    const std::string chemin = dossier + "/" + nom;
    struct stat etat {};
    if (::lstat(chemin.c_str(), &etat) != 0) {
      contenu.autres[nom] = std::string("illisible : ") + std::strerror(errno);
    } else if (S_ISREG(etat.st_mode)) {
      contenu.fichiers[nom] = lireFichierProtege(chemin, etat);
    } else if (S_ISDIR(etat.st_mode)) {
      contenu.autres[nom] = "dossier";
    } else if (S_ISLNK(etat.st_mode)) {
      char cible[4096] = {};
      const ssize_t taille = ::readlink(chemin.c_str(), cible, sizeof cible - 1);
      contenu.autres[nom] =
          "lien vers " + std::string(cible, static_cast<std::size_t>(std::max<ssize_t>(taille, 0)));
    } else if (S_ISFIFO(etat.st_mode)) {
      contenu.autres[nom] = "tube";
    } else {
      contenu.autres[nom] = "autre";
    }
  }
  ::closedir(flux);
  return contenu;
}

EtatDuDossier etatDe(const std::string& dossier) {
  const Contenu contenu = lireDossier(dossier);
  const auto nature = [&](const std::string& nom, const std::string& quoi) {
    struct stat etat {};
    if (::lstat((dossier + "/" + nom).c_str(), &etat) != 0) return quoi + " disparu";
    char droits[8];
    (void)std::snprintf(droits, sizeof droits, "%04o", etat.st_mode & 07777);
    return quoi + " " + droits;
  };
  EtatDuDossier etat;
  for (const auto& [nom, octets] : contenu.fichiers) etat[nom] = {nature(nom, "fichier"), octets};
  for (const auto& [nom, quoi] : contenu.autres) etat[nom] = {nature(nom, quoi), ""};
  return etat;
}

void preparerDossier(const Lancement& lancement, const std::string& dossier) {
  const std::string donnee = dossier + "/donnee";
  if (::mkdir(donnee.c_str(), 0755) != 0) echec("mkdir");
  std::vector<std::string> poses = {dossier, donnee};
  for (const auto& [nom, contenu] : lancement.avant) {
    ecrireFichier(donnee + "/" + nom, contenu);
    poses.push_back(donnee + "/" + nom);
  }
  for (const std::string& nom : lancement.dossiersDansDonnee) {
    if (::mkdir((donnee + "/" + nom).c_str(), 0755) != 0) echec("mkdir " + nom);
    poses.push_back(donnee + "/" + nom);
  }
  if (sansPrivilege(lancement)) {
    std::filesystem::copy_file(programme(), programmeDuLancement(lancement, dossier),
                               std::filesystem::copy_options::overwrite_existing);
    for (const std::string& chemin : poses) {
      if (::lchown(chemin.c_str(), kUtilisateurOrdinaire, kGroupeOrdinaire) != 0) {
        echec("lchown " + chemin);
      }
    }
  }
  if (lancement.preparer) lancement.preparer(donnee);
}

Execution::Execution(const Lancement& lancement, const std::string& dossier)
    : lancement_(lancement), dossier_(dossier) {
  Tube entree, sortie, erreur;
  int lue = entree.bouts[0];
  Tube fichier;  // seul son premier bout sert : le fichier de l'entrée
  fermer(fichier.bouts[0]);
  fermer(fichier.bouts[1]);
  if (!lancement.fichierEntree.empty()) {
    fichier.bouts[0] = ::open(lancement.fichierEntree.c_str(), O_RDONLY | O_CLOEXEC);
    if (fichier.bouts[0] < 0) echec("open " + lancement.fichierEntree);
    lue = fichier.bouts[0];
  }
  resultat_.autresAvant = lireDossier(dossier + "/donnee").autres;
  limite_ = std::chrono::steady_clock::now() + std::chrono::seconds(lancement.secondes);
  (void)::signal(SIGPIPE, SIG_IGN);
  const std::string chemin = programmeDuLancement(lancement, dossier);
  Tube ecrite;  // seul son second bout sert : le fichier de la sortie
  fermer(ecrite.bouts[0]);
  fermer(ecrite.bouts[1]);
  std::string& fichierSortie = lancement_.fichierSortie;
  if (!fichierSortie.empty() && !fichierSortie.starts_with('/')) {
    fichierSortie = dossier + "/" + fichierSortie;
  }
  if (!fichierSortie.empty()) {
    ecrite.bouts[1] = ::open(fichierSortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (ecrite.bouts[1] < 0) echec("open " + fichierSortie);
  }
  const int sortieDuProgramme = ecrite.bouts[1] >= 0 ? ecrite.bouts[1] : sortie.bouts[1];
  pid_ = ::fork();
  if (pid_ < 0) echec("fork");
  if (pid_ == 0) enfant(lancement, dossier, chemin, lue, sortieDuProgramme, erreur.bouts[1]);
  if (lancement.fichierEntree.empty()) entree_ = entree.prendre(1);
  if (lancement.sortieJamaisLue) sortieGardee_ = sortie.prendre(1);
  // Le tube de la sortie ne sert pas quand elle va dans un fichier : fermé ici,
  // il ne se lit plus.
  sorties_[0] = lancement.fichierSortie.empty() ? sortie.prendre(0) : -1;
  sorties_[1] = erreur.prendre(0);
  if (entree_ >= 0) ::fcntl(entree_, F_SETFL, O_NONBLOCK);
}

Execution::~Execution() {
  fermer(entree_);
  fermer(sortieGardee_);
  fermer(sorties_[0]);
  fermer(sorties_[1]);
  if (pid_ > 0) {
    ::kill(pid_, SIGKILL);
    while (::waitpid(pid_, nullptr, 0) < 0 && errno == EINTR) {
    }
  }
}

void Execution::lire(int flux, bool lentement) {
  char morceau[1 << 16];
  std::size_t taille = sizeof morceau;
  if (flux == 0 && lentement) {
    taille = std::min(taille, lancement_.lecteurLent->octets);
    prochaineLecture_ = std::chrono::steady_clock::now() + lancement_.lecteurLent->intervalle;
  }
  const ssize_t lus = ::read(sorties_[flux], morceau, taille);
  if (lus <= 0) {
    fermer(sorties_[flux]);
    return;
  }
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

bool Execution::remplie(const Attente& attente) const {
  if (envoye_ != lancement_.entree.size()) return false;
  if (attente.sortiePleine) {
    pollfd place{sortieGardee_, POLLOUT, 0};
    return sortieGardee_ >= 0 && ::poll(&place, 1, 0) == 0;
  }
  const std::string& flux = attente.surErreur ? resultat_.erreur : resultat_.sortie;
  if (flux.size() < attente.apres) return false;
  const std::string_view neuf = std::string_view(flux).substr(attente.apres);
  return attente.contient ? neuf.find(attente.texte) != std::string_view::npos
                          : neuf.ends_with(attente.texte);
}

// Un tour de lecture et d'écriture, jusqu'à ce que le programme ferme ses
// sorties ou, s'il y en a une, que l'attente soit remplie.
// La sortie jamais lue ne compte pas : elle ne se ferme pas.
bool Execution::sortiesOuvertes() const {
  return (sorties_[0] >= 0 && sortieGardee_ < 0) || sorties_[1] >= 0;
}

// Le programme n'a pas fini (il n'est pas récolté pour autant).
bool Execution::enCours() const {
  siginfo_t info{};
  return ::waitid(P_PID, static_cast<id_t>(pid_), &info, WEXITED | WNOHANG | WNOWAIT) == 0 &&
         info.si_pid == 0;
}

bool Execution::avancer(const Attente* attente) {
  // Un tube plein ne réveille pas poll : on regarde souvent, tant que le
  // programme tourne.
  const bool tubePlein = attente != nullptr && attente->sortiePleine;
  while (sortiesOuvertes() || (tubePlein && enCours())) {
    if (attente != nullptr && remplie(*attente)) return true;
    const auto maintenant = std::chrono::steady_clock::now();
    if (maintenant >= limite_) {
      resultat_.tempsDepasse = true;
      ::kill(pid_, SIGKILL);
      return false;
    }
    const bool toutEnvoye = envoye_ == lancement_.entree.size();
    if (toutEnvoye && fermerApresEnvoi_) fermer(entree_);
    if (signale_ && !finVue_ && !enCours()) {
      finVue_ = true;
      resultat_.secondesApresSignal = std::chrono::duration<double>(maintenant - signal_).count();
    }
    // Le lecteur lent ne regarde la sortie qu'à son heure. Le programme fini,
    // il prend le reste d'un coup : plus rien n'attend qu'il lise.
    const bool lentement = lancement_.lecteurLent.has_value() && enCours();
    const bool aSonHeure = !lentement || maintenant >= prochaineLecture_;
    const std::optional<std::chrono::milliseconds>& relance = lancement_.sortieLueApresLeSignal;
    const bool lue = sortieGardee_ < 0 || (relance && signale_ && maintenant >= signal_ + *relance);
    pollfd attentes[3] = {{!lue || !aSonHeure ? -1 : sorties_[0], POLLIN, 0},
                          {sorties_[1], POLLIN, 0},
                          {toutEnvoye ? -1 : entree_, POLLOUT, 0}};
    const auto reste =
        std::chrono::duration_cast<std::chrono::milliseconds>(limite_ - maintenant).count();
    // Après le signal, la fin du programme et la relance de la lecture se
    // guettent de près.
    const long long tour = tubePlein || !aSonHeure || (signale_ && !finVue_) ? 10 : 1000;
    if (::poll(attentes, 3, static_cast<int>(std::min<long long>(reste + 1, tour))) < 0 &&
        errno != EINTR) {
      echec("poll");
    }
    for (int flux = 0; flux < 2; ++flux) {
      if ((attentes[flux].revents & (POLLIN | POLLHUP | POLLERR)) != 0) lire(flux, lentement);
    }
    if ((attentes[2].revents & (POLLOUT | POLLERR | POLLHUP)) != 0) ecrire();
  }
  return attente == nullptr || remplie(*attente);
}

bool Execution::pomper() { return avancer(nullptr); }

bool Execution::attendre(const Attente& attente) { return avancer(&attente); }

pid_t premierEnfant(pid_t parent) {
  const std::string enfants =
      "/proc/" + std::to_string(parent) + "/task/" + std::to_string(parent) + "/children";
  for (int essai = 0; essai < 2000; ++essai) {
    const std::string texte = lireFichier(enfants).value_or("");
    if (!texte.empty() && std::isdigit(static_cast<unsigned char>(texte[0])) != 0) {
      return static_cast<pid_t>(std::stol(texte));
    }
    ::usleep(1000);
  }
  return parent;
}

pid_t leProgramme(const Lancement& lancement, pid_t lance) {
  // strace l'a lancé : son premier enfant.
  return lancement.strace.empty() ? lance : premierEnfant(lance);
}

void Execution::signaler(int numero) {
  if (!signale_) signal_ = std::chrono::steady_clock::now();
  signale_ = true;
  ::kill(leProgramme(lancement_, pid_), numero);
}

void Execution::limiter(std::chrono::seconds secondes) {
  limite_ = std::min(limite_, std::chrono::steady_clock::now() + secondes);
}

namespace {

// Les mots de /proc/<pid>/syscall : le numéro de l'appel, puis ses arguments.
// Rien quand le programme tourne (« running ») ou ne se lit pas.
std::vector<std::string> motsDeLAppel(pid_t pid) {
  const std::string texte = lireFichier("/proc/" + std::to_string(pid) + "/syscall").value_or("");
  if (texte.empty() || std::isdigit(static_cast<unsigned char>(texte[0])) == 0) return {};
  std::vector<std::string> mots;
  ajouterMots(mots, texte);
  return mots;
}

}  // namespace

long Execution::appelEnCours() const {
  const std::vector<std::string> mots = motsDeLAppel(leProgramme(lancement_, pid_));
  return mots.empty() ? -1 : std::stol(mots[0]);
}

char Execution::etat() const {
  // « pid (nom) état … » : le nom peut contenir des blancs, pas la dernière parenthèse.
  const std::string texte =
      lireFichier("/proc/" + std::to_string(leProgramme(lancement_, pid_)) + "/stat").value_or("");
  const std::size_t fin = texte.rfind(')');
  return fin != std::string::npos && fin + 2 < texte.size() ? texte[fin + 2] : '?';
}

std::string Execution::argumentDeLAppel(int rang) const {
  const std::vector<std::string> mots = motsDeLAppel(leProgramme(lancement_, pid_));
  const auto place = static_cast<std::size_t>(rang) + 1;
  return place < mots.size() ? mots[place] : "";
}

std::size_t Execution::remplirLaSortie() {
  // Des pages entières dans un tube où le programme n'a rien laissé : chacune
  // prend une place libre, et la dernière le remplit sans faire attendre.
  const std::string page(4096, '#');
  std::size_t ecrits = 0;
  pollfd place{sortieGardee_, POLLOUT, 0};
  while (sortieGardee_ >= 0 && ::poll(&place, 1, 0) > 0 && (place.revents & POLLOUT) != 0) {
    const ssize_t n = ::write(sortieGardee_, page.data(), page.size());
    if (n <= 0) break;
    ecrits += static_cast<std::size_t>(n);
  }
  return ecrits;
}

std::size_t Execution::viderLaSortie() {
  std::size_t pris = 0;
  char morceau[1 << 16];
  pollfd pret{sorties_[0], POLLIN, 0};
  while (sorties_[0] >= 0 && ::poll(&pret, 1, 0) > 0 && (pret.revents & POLLIN) != 0) {
    const ssize_t lus = ::read(sorties_[0], morceau, sizeof morceau);
    if (lus <= 0) break;
    resultat_.sortie.append(morceau, static_cast<std::size_t>(lus));
    pris += static_cast<std::size_t>(lus);
  }
  return pris;
}

void Execution::ajouterEntree(const std::string& texte) { lancement_.entree += texte; }

void Execution::fermerEntree() {
  fermerApresEnvoi_ = true;
  if (envoye_ == lancement_.entree.size()) fermer(entree_);
}

Resultat Execution::recolter() {
  if (!resultat_.tempsDepasse) pomper();
  fermer(entree_);
  // Le tube jamais lu reste ouvert jusqu'à la fin : fermé, il deviendrait
  // une sortie partie, où l'écriture échoue au lieu d'attendre.
  if (sortieGardee_ < 0) fermer(sorties_[0]);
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
  if (signale_ && !finVue_) {
    resultat_.secondesApresSignal =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - signal_).count();
  }
  pid_ = -1;
  if (sortieGardee_ >= 0) {
    // Le programme fini, le tube rend ce qu'il a gardé.
    fermer(sortieGardee_);
    char morceau[1 << 16];
    for (ssize_t lus; (lus = ::read(sorties_[0], morceau, sizeof morceau)) > 0;) {
      resultat_.sortie.append(morceau, static_cast<std::size_t>(lus));
    }
    fermer(sorties_[0]);
  }
  if (!lancement_.fichierSortie.empty()) {
    resultat_.sortie = lireFichier(lancement_.fichierSortie).value_or("");
  }
  resultat_.memoireMaxKo = usage.ru_maxrss;
  if (WIFEXITED(etat)) resultat_.statut = WEXITSTATUS(etat);
  if (WIFSIGNALED(etat)) resultat_.signal = WTERMSIG(etat);
  Contenu apres = lireDossier(dossier_ + "/donnee");
  resultat_.apres = std::move(apres.fichiers);
  resultat_.autresApres = std::move(apres.autres);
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
  bool manquee = false;
  if (lancement.interrompre) {
    manquee = !execution.attendre(lancement.interrompre->quand);
    execution.signaler(lancement.interrompre->signal);
    execution.limiter(std::chrono::seconds(lancement.secondesPourFinir));
  } else {
    // Après un signal, l'entrée reste ouverte : la fin de l'entrée qui le
    // suivrait finirait aussi la session, même s'il n'avait pas été pris.
    execution.fermerEntree();
  }
  Resultat resultat = execution.recolter();
  resultat.attenteManquee = manquee;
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

std::string premierEcart(const std::string& obtenue, const std::string& attendue) {
  const auto [ici, la] =
      std::mismatch(obtenue.begin(), obtenue.end(), attendue.begin(), attendue.end());
  if (ici == obtenue.end() && la == attendue.end()) return "";
  const auto place = static_cast<std::size_t>(ici - obtenue.begin());
  const std::size_t debut = place - std::min<std::size_t>(place, 200);
  return "octet " + std::to_string(place) + " (" + std::to_string(obtenue.size()) + " octets, " +
         std::to_string(attendue.size()) + " attendus) : « " + visible(obtenue.substr(debut, 400)) +
         " » au lieu de « " + visible(attendue.substr(debut, 400)) + " »";
}

SousStrace::SousStrace(const std::string& options) {
  ::setenv("MAGASIN_LANCEUR", ("strace -f -qq " + options).c_str(), 1);
  if (const char* sanitizer = std::getenv("ASAN_OPTIONS")) ancien_ = sanitizer;
  ::setenv("ASAN_OPTIONS", (ancien_.value_or("") + ":detect_leaks=0").c_str(), 1);
}

SousStrace::~SousStrace() {
  ::unsetenv("MAGASIN_LANCEUR");
  if (ancien_) {
    ::setenv("ASAN_OPTIONS", ancien_->c_str(), 1);
  } else {
    ::unsetenv("ASAN_OPTIONS");
  }
}

}  // namespace essai
