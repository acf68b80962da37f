#pragma once

// Lance le vrai programme dans un dossier de travail, avec une saisie tapée
// d'avance, et rend tout ce qu'un utilisateur en voit : les deux flux, le
// statut et le contenu de donnee/ après coup.

#include <sys/types.h>

#include <chrono>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace essai {

// Nom dans donnee/ -> contenu.
using Fichiers = std::map<std::string, std::string>;

// Un signal envoyé quand le programme attend la suite de la saisie, laissée
// ouverte : toute l'entrée est partie et rien n'est sorti depuis `silenceMs`.
struct Interruption {
  int signal;
  int silenceMs = 300;
};

struct Lancement {
  std::string entree;
  // Sinon, l'entrée est lue de ce fichier (un très gros texte n'a pas à
  // passer par la mémoire de l'essai, qui compterait dans celle du programme).
  std::string fichierEntree;
  Fichiers avant;
  std::vector<std::string> dossiersDansDonnee;  // des dossiers à la place de fichiers
  // Appelé avec le chemin de donnee/ une fois `avant` posé : liens, tubes, droits…
  std::function<void(const std::string&)> preparer;
  // Un dossier de travail existant, gardé après coup ; à défaut, un dossier
  // neuf est créé avec son donnee/, puis effacé.
  std::string dossier;
  bool fluxMeles = false;           // sortie et erreur dans un même fichier, dans l'ordre
  bool limiteFichierNulle = false;  // ulimit -f 0 : toute écriture d'un fichier échoue
  int secondes = 20;                // au-delà, le programme est tué
  std::optional<Interruption> interrompre;
  // La sortie standard est fermée après ces octets, comme par « | head -c N ».
  std::optional<std::size_t> fermerSortieApres;
};

struct Resultat {
  int statut = -1;  // code de sortie, ou -1 si le programme n'a pas fini normalement
  int signal = 0;   // signal qui l'a tué, s'il y a lieu
  bool tempsDepasse = false;
  long memoireMaxKo = 0;  // pic de mémoire résidente
  std::string sortie;
  std::string erreur;  // vide quand fluxMeles : tout est dans sortie
  Fichiers apres;      // fichiers ordinaires de donnee/ après l'exécution
};

// Chemin du programme construit.
std::string programme();

// Pose `avant` et `dossiersDansDonnee` dans dossier/donnee (créé), puis appelle `preparer`.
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
  // sorties, ou, avec `silenceMs`, jusqu'à ce qu'il attende : toute l'entrée
  // est partie et rien n'est sorti depuis ce délai. Faux au bout du temps permis.
  bool pomper(std::optional<int> silenceMs = std::nullopt);
  void signaler(int numero) const;
  // L'entrée se termine : le programme verra la fin de la saisie.
  void fermerEntree();
  // Attend la fin du programme (le tue au bout du temps permis) et rend tout.
  Resultat recolter();

 private:
  void lire(int flux);
  void ecrire();

  Lancement lancement_;
  std::string dossier_;
  pid_t pid_ = -1;
  int entree_ = -1;
  int sorties_[2] = {-1, -1};
  std::size_t envoye_ = 0;
  bool fermerApresEnvoi_ = false;
  std::chrono::steady_clock::time_point limite_;
  std::chrono::steady_clock::time_point derniereSortie_;
  Resultat resultat_;
};

// Prépare un dossier neuf (ou prend `lancement.dossier`), fait tout tourner
// jusqu'au bout et rend le résultat.
Resultat lancer(const Lancement& lancement);

// Rend visibles tabulations, séquences de couleur et fins de ligne, pour que
// l'écart entre deux sorties se lise dans le rapport d'un essai.
std::string visible(const std::string& octets);

// Un dossier temporaire effacé avec son contenu à la destruction.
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
// Fichiers ordinaires d'un dossier (les liens ne sont pas suivis).
Fichiers lireDossier(const std::string& dossier);

}  // namespace essai
