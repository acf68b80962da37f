#pragma once

// Lance le vrai programme dans un dossier de travail, avec une saisie tapée
// d'avance, et rend tout ce qu'un utilisateur en voit : les deux flux, le
// statut et le contenu de donnee/ après coup.

#include <sys/resource.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace essai {

// Nom dans donnee/ -> contenu.
using Fichiers = std::map<std::string, std::string>;

// Ce que l'essai attend de voir avant d'agir : le programme a affiché `texte`.
// On attend ce qu'il écrit, jamais un silence, qu'un disque lent ou une
// machine chargée rallongent : l'attente ne cède qu'au temps permis du
// lancement, ou quand le programme a fermé ses sorties sans l'avoir écrit.
// Tant qu'il reste de l'entrée à envoyer, l'attente continue : le programme
// n'attend vraiment qu'une fois toute la saisie partie.
// Un texte qui paraît plusieurs fois dans la session (« Vous choisissez: »)
// ne dit pas à laquelle on en est : donner alors tout ce que le flux montre à
// ce point, ou une fin qui n'y paraît qu'une fois.
struct Attente {
  std::string texte;
  bool surErreur = false;  // l'erreur standard plutôt que la sortie standard
  bool contient = false;   // n'importe où dans le flux, pas seulement à sa fin
  // Avec Lancement::sortieJamaisLue, à la place du texte : le tube de la
  // sortie ne prend plus un octet, le programme est arrêté sur son écriture.
  //   .quand = {.sortiePleine = true}
  bool sortiePleine = false;
  // Seul compte ce que le flux montre après ses `apres` premiers octets : une
  // invite qui revient (« Vous choisissez: ») se reconnaît ainsi à sa nouvelle
  // venue, sans redonner tout ce qui la précède (voir Execution::vus).
  std::size_t apres = 0;
};

// Un signal envoyé dès que l'attente est remplie, l'entrée laissée ouverte :
// le programme est alors arrêté sur sa lecture. Elle le reste jusqu'à la fin :
// seul le signal peut finir la session.
//   .interrompre = essai::Interruption{SIGTERM, {kMenu}}
struct Interruption {
  int signal;
  Attente quand;
};

// Un lecteur lent de la sortie standard : au plus `octets` par lecture, une
// lecture par `intervalle`.
struct LecteurLent {
  std::size_t octets;
  std::chrono::milliseconds intervalle;
};

// Un lancement du programme, réglé en un seul endroit ; un cas de table en
// porte un (Cas::lancement) pour tout ce qui n'est pas l'entrée et les fichiers.
struct Lancement {
  std::string entree;
  // Sinon, l'entrée est lue de ce fichier (un très gros texte n'a pas à
  // passer par la mémoire de l'essai, qui compterait dans celle du programme).
  std::string fichierEntree;
  // Et la sortie standard va dans ce fichier ordinaire (Resultat::sortie le
  // rend), qui ne fait jamais attendre. Un chemin relatif part du dossier de
  // travail.
  std::string fichierSortie;
  Fichiers avant;
  std::vector<std::string> dossiersDansDonnee;  // des dossiers à la place de fichiers
  // Appelé avec le chemin de donnee/ une fois `avant` posé : liens, tubes, droits…
  std::function<void(const std::string&)> preparer;
  // Un dossier de travail existant, gardé après coup ; à défaut, un dossier
  // neuf est créé avec son donnee/, puis effacé.
  std::string dossier;
  bool fluxMeles = false;           // sortie et erreur dans un même fichier, dans l'ordre
  bool limiteFichierNulle = false;  // ulimit -f 0 : toute écriture d'un fichier échoue
  // Sinon, la taille au-delà de laquelle l'écriture d'un fichier échoue, en octets.
  std::optional<rlim_t> limiteFichier;
  // Quand les essais tournent en root : le programme tourne sous l'utilisateur
  // 65534 (groupe 65534, sans groupes supplémentaires), changé dans l'enfant
  // juste avant exec, pour que les droits des fichiers comptent. Le dossier de
  // travail, donnee/ et les fichiers de `avant` et `dossiersDansDonnee` lui
  // appartiennent avant `preparer`, qui peut ensuite retirer des droits ; le
  // programme lancé est une copie posée dans le dossier de travail.
  // Sans effet hors de root : l'essai tourne déjà sans privilège.
  bool utilisateurOrdinaire = false;
  // Avec utilisateurOrdinaire, ses groupes supplémentaires (aucun par défaut).
  std::vector<gid_t> groupesSupplementaires;
  int secondes = 20;  // au-delà, le programme est tué (attentes comprises)
  std::optional<Interruption> interrompre;
  // Après le signal de l'interruption, le temps laissé au programme pour finir :
  // au-delà, il est tué (Resultat::tempsDepasse). Un programme qu'une faute
  // fige échoue ainsi peu après ce qu'on attendait de lui.
  int secondesPourFinir = 5;
  // La sortie standard est fermée après ces octets, comme par « | head -c N ».
  std::optional<std::size_t> fermerSortieApres;
  // La sortie standard est un tube que personne ne lit (un terminal arrêté
  // par Ctrl-S, un lecteur figé) : il se remplit, puis le programme ne peut
  // plus écrire. Resultat::sortie rend ce que le tube a gardé.
  bool sortieJamaisLue = false;
  // Avec sortieJamaisLue : ce délai après le premier signal, le tube se lit de
  // nouveau, d'un coup, comme un terminal que Ctrl-Q relance.
  std::optional<std::chrono::milliseconds> sortieLueApresLeSignal;
  // Signaux ignorés dès le lancement, comme sous nohup (SIGHUP) ou en tâche
  // de fond d'un shell sans contrôle des tâches (SIGINT, SIGQUIT). Les autres
  // partent de leur action par défaut, quels que soient ceux de l'essai.
  std::vector<int> ignores;
  // Signaux bloqués dès le lancement (le sigprocmask d'un parent, puis exec).
  std::vector<int> bloques;
  // La sortie standard est lue lentement, comme par un lecteur qui peine.
  std::optional<LecteurLent> lecteurLent;
  // Le programme tourne sous strace avec ces options, par exemple une
  // injection (« -e trace=ppoll -e inject=ppoll:delay_exit=1000000 ») ; sa
  // trace est jetée.
  std::string strace;
};

// Ce qui, dans un dossier, n'est pas un fichier ordinaire : nom -> sa nature
// (« dossier », « lien vers <cible> », « tube », « autre »).
using Autres = std::map<std::string, std::string>;

struct Resultat {
  int statut = -1;  // code de sortie, ou -1 si le programme n'a pas fini normalement
  int signal = 0;   // signal qui l'a tué, s'il y a lieu
  bool tempsDepasse = false;
  long memoireMaxKo = 0;  // pic de mémoire résidente
  std::string sortie;
  std::string erreur;  // vide quand fluxMeles : tout est dans sortie
  Fichiers apres;      // fichiers ordinaires de donnee/ après l'exécution
  // Le reste de donnee/, avant le lancement (préparation faite) et après :
  // un dossier ou un lien que le programme aurait laissé se voit ici.
  Autres autresAvant;
  Autres autresApres;
  bool attenteManquee = false;  // l'attente de l'interruption n'a pas été remplie
  // Du signal de l'interruption à la fin du programme ; négatif sans interruption.
  double secondesApresSignal = -1;
};

// Chemin du programme construit.
std::string programme();

// L'utilisateur des lancements sans privilège : nobody, sur Debian et ailleurs.
constexpr uid_t kUtilisateurOrdinaire = 65534;
constexpr gid_t kGroupeOrdinaire = 65534;
// Vrai si le lancement tourne sous l'utilisateur ordinaire : il le demande et
// les essais tournent en root.
bool sansPrivilege(const Lancement& lancement);
// Dans l'enfant, juste avant exec : y passe s'il le faut. Faux (errno) si
// c'est refusé.
bool devenirUtilisateurOrdinaire(const Lancement& lancement);
// Le programme que lance `lancement` dans `dossier` : programme(), ou, sous
// l'utilisateur ordinaire, sa copie dans le dossier de travail (hors de
// donnee/), car le chemin de la construction peut lui être fermé (un clone
// sous /root).
std::string programmeDuLancement(const Lancement& lancement, const std::string& dossier);

// Dans l'enfant, juste avant exec : les signaux d'un lancement ordinaire (action
// par défaut, aucun bloqué), sauf `ignores` et `bloques`.
void reglerSignaux(const Lancement& lancement);

// Les mots de la commande qui lance `chemin` : sous strace si le lancement le
// demande, sinon sous MAGASIN_LANCEUR s'il est donné (valgrind).
std::vector<std::string> commande(const Lancement& lancement, const std::string& chemin);
// Le processus du programme : `lance`, ou, sous strace, son enfant.
pid_t leProgramme(const Lancement& lancement, pid_t lance);
// Le premier enfant de `parent` (attendu deux secondes au plus), ou `parent`
// s'il n'en a pas : le programme qu'un strace ou un shell a lancé.
pid_t premierEnfant(pid_t parent);
// Dans l'enfant : exec de cette commande (le statut 127 si elle échoue).
[[noreturn]] void executer(const Lancement& lancement, const std::string& chemin);

// Pose `avant` et `dossiersDansDonnee` dans dossier/donnee (créé), les donne à
// l'utilisateur ordinaire s'il le faut, puis appelle `preparer`. Un dossier
// passé par `Lancement::dossier` se prépare ainsi, avec le même lancement.
void preparerDossier(const Lancement& lancement, const std::string& dossier);

// Un programme en cours : on le fait tourner, on peut attendre qu'il attende,
// lui envoyer un signal, puis on récolte ce qu'il a laissé. Le dossier de
// travail doit être prêt.
class Execution {
 public:
  Execution(const Lancement& lancement, const std::string& dossier);
  ~Execution();
  Execution(const Execution&) = delete;
  Execution& operator=(const Execution&) = delete;

  // Lit les flux et envoie l'entrée jusqu'à ce que le programme ferme ses
  // sorties. Faux au bout du temps permis (le programme est alors tué).
  bool pomper();
  // Lit et envoie jusqu'à ce que l'attente soit remplie. Faux au bout du temps
  // permis, ou si le programme a fermé ses sorties sans l'avoir remplie.
  bool attendre(const Attente& attente);
  // Le premier signal envoyé ouvre Resultat::secondesApresSignal.
  void signaler(int numero);
  // Désormais, le programme a au plus `secondes` pour finir.
  void limiter(std::chrono::seconds secondes);
  // L'appel système où le programme attend (numéro de /proc/<pid>/syscall) ;
  // -1 s'il tourne ou ne se lit pas.
  long appelEnCours() const;
  // Son argument `rang` (0 : le premier), tel que /proc/<pid>/syscall l'écrit
  // (« 0x0 ») ; vide s'il tourne ou ne se lit pas.
  std::string argumentDeLAppel(int rang) const;
  // Son état, tel que /proc/<pid>/stat l'écrit : 'S' s'il attend, 'T' arrêté
  // (SIGSTOP), 't' retenu par strace… ; '?' s'il ne se lit pas.
  char etat() const;
  // Les octets reçus jusqu'ici de la sortie (ou de l'erreur) standard : la
  // place d'où une attente suivante cherche ce qui vient après.
  std::size_t vus(bool surErreur = false) const {
    return (surErreur ? resultat_.erreur : resultat_.sortie).size();
  }
  // Avec Lancement::sortieJamaisLue : un autre écrit dans le tube de la sortie
  // jusqu'à ce qu'il soit plein, par morceaux d'une page. Rend les octets
  // écrits, que Resultat::sortie rendra avec ceux du programme.
  std::size_t remplirLaSortie();
  // Avec Lancement::sortieJamaisLue : prend, sans attendre, tout ce que le
  // tube de la sortie tient (Resultat::sortie le rendra) ; rend les octets pris.
  std::size_t viderLaSortie();
  // Tape encore `texte`, après ce qui est déjà parti (avant fermerEntree) ;
  // il part pendant l'attente suivante.
  void ajouterEntree(const std::string& texte);
  // L'entrée se termine : le programme verra la fin de la saisie.
  void fermerEntree();
  // Attend la fin du programme (le tue au bout du temps permis) et rend tout.
  Resultat recolter();

 private:
  void lire(int flux, bool lentement);
  void ecrire();
  bool remplie(const Attente& attente) const;
  bool avancer(const Attente* attente);
  bool sortiesOuvertes() const;
  bool enCours() const;

  Lancement lancement_;
  std::string dossier_;
  pid_t pid_ = -1;
  int entree_ = -1;
  int sorties_[2] = {-1, -1};
  int sortieGardee_ = -1;  // avec sortieJamaisLue : l'écriture du tube, pour le voir plein
  std::size_t envoye_ = 0;
  bool fermerApresEnvoi_ = false;
  std::chrono::steady_clock::time_point limite_;
  std::chrono::steady_clock::time_point prochaineLecture_;  // du lecteur lent
  bool signale_ = false;
  bool finVue_ = false;
  std::chrono::steady_clock::time_point signal_;
  Resultat resultat_;
};

// Prépare un dossier neuf (ou prend `lancement.dossier`), fait tout tourner
// jusqu'au bout et rend le résultat.
Resultat lancer(const Lancement& lancement);

// Rend visibles tabulations, séquences de couleur et fins de ligne, pour que
// l'écart entre deux sorties se lise dans le rapport d'un essai.
std::string visible(const std::string& octets);

// Vide quand les deux sorties sont les mêmes ; sinon, le premier octet qui
// diffère et ce qui l'entoure, rendus visibles : des sorties de plusieurs
// dizaines de Kio ne se montrent pas en entier.
std::string premierEcart(const std::string& obtenue, const std::string& attendue);

// Un dossier temporaire (dans TMPDIR, sinon /tmp) effacé avec son contenu à
// la destruction, dossiers qu'un essai a fermés (0300, 0500) compris.
class DossierTemporaire {
 public:
  DossierTemporaire();
  ~DossierTemporaire();
  DossierTemporaire(const DossierTemporaire&) = delete;
  DossierTemporaire& operator=(const DossierTemporaire&) = delete;
  const std::string& chemin() const { return chemin_; }

 private:
  std::string chemin_;
};

void ecrireFichier(const std::string& chemin, const std::string& contenu);
std::optional<std::string> lireFichier(const std::string& chemin);
// Un descripteur ouvert en lecture au début d'un fichier anonyme qui tient
// `contenu` (memfd), ou -1 : de quoi lire des octets comme d'un fichier.
int descripteurDe(const std::string& contenu);
// Ce que contient un dossier : ses fichiers ordinaires, et le reste à part
// (les liens ne sont pas suivis).
struct Contenu {
  Fichiers fichiers;
  Autres autres;
};
Contenu lireDossier(const std::string& dossier);
// Ce que montre un dossier, nom par nom : sa nature et ses droits
// (« fichier 0644 », « dossier 0755 »…) et, pour un fichier, ses octets.
struct EntreeDuDossier {
  std::string nature;
  std::string octets;
  bool operator==(const EntreeDuDossier&) const = default;
};
using EtatDuDossier = std::map<std::string, EntreeDuDossier>;
EtatDuDossier etatDe(const std::string& dossier);

// Le temps de sa vie, chaque programme lancé l'est sous strace, avec ces
// options (« -o journal -e trace=… -e inject=… ») ; LeakSanitizer, qui ne
// travaille pas sous ptrace, est coupé de même.
class SousStrace {
 public:
  explicit SousStrace(const std::string& options);
  ~SousStrace();
  SousStrace(const SousStrace&) = delete;
  SousStrace& operator=(const SousStrace&) = delete;

 private:
  std::optional<std::string> ancien_;
};

}  // namespace essai
