#pragma once

// Lance le vrai programme dans un dossier de travail neuf, avec une saisie
// tapée d'avance, et rend tout ce qu'un utilisateur en voit : les deux flux,
// le statut et le contenu de donnee/ après coup.

#include <sys/types.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace essai {

// Nom dans donnee/ -> contenu.
using Fichiers = std::map<std::string, std::string>;

struct Lancement {
  std::string entree;
  // Sinon, l'entrée est lue de ce fichier (un très gros texte n'a pas à
  // passer par la mémoire de l'essai, qui compterait dans celle du programme).
  std::string fichierEntree;
  Fichiers avant;
  bool sansDossierDonnee = false;               // pas même de dossier donnee/
  std::vector<std::string> dossiersDansDonnee;  // des dossiers à la place de fichiers
  std::map<std::string, mode_t> droitsAvant;    // droits à donner aux fichiers d'avant
  bool fluxMeles = false;           // sortie et erreur dans un même fichier, dans l'ordre
  bool limiteFichierNulle = false;  // ulimit -f 0, SIGXFSZ ignoré : toute écriture échoue
  int secondes = 20;                // au-delà, le programme est tué
  // Tué par SIGKILL dès qu'il attend la suite de la saisie, laissée ouverte
  // (rien n'est sorti depuis ce délai) : une coupure en pleine session.
  std::optional<int> tuerQuandIlAttendMs;
  // Lanceur placé devant le programme (valgrind ...) ; à défaut, les mots de
  // la variable d'environnement MAGASIN_LANCEUR.
  std::vector<std::string> prefixe;
};

struct Resultat {
  int statut = -1;  // code de sortie, ou -1 si le programme n'a pas fini normalement
  int signal = 0;   // signal qui l'a tué, s'il y a lieu
  bool tempsDepasse = false;
  long memoireMaxKo = 0;  // pic de mémoire résidente
  std::string sortie;
  std::string erreur;  // vide quand fluxMeles : tout est dans sortie
  Fichiers apres;      // fichiers ordinaires de donnee/ après l'exécution
  std::map<std::string, mode_t> droitsApres;
};

// Chemin du programme construit.
std::string programme();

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

}  // namespace essai
