#pragma once

// La lecture de l'entrée standard : nombres et mots comme scanf, reste de ligne
// jeté, fin de l'entrée, signaux de fin et saisie sans écho.

#include <cstddef>
#include <optional>
#include <span>

#include "app/commun/remplacement.hpp"
#include "app/console/console_sortie.hpp"

namespace console {

// Vrai dès qu'une lecture a trouvé la fin de l'entrée avant toute valeur (un
// signal de fin compte pour elle) : plus rien ne viendra, et chaque lecture
// suivante échoue aussitôt. Un écran le regarde après chaque lecture ratée et
// rend la main sans rien changer ; son pilote finit alors la session. Une
// valeur plutôt qu'une exception : le programme n'a ainsi rien à dérouler, et
// son lancement rien à charger pour cela.
bool entreeFinie();

// Lectures à la manière de "%d", "%f", "%lf" : les blancs (retours à la ligne
// compris) sont sautés. Faux quand aucune valeur utilisable n'a été lue : pas
// de nombre, entier hors de 32 bits, réel non fini, ou la fin de l'entrée
// (entreeFinie). Le caractère qui arrête le nombre reste à lire.
bool lireEntier(int& valeur);
bool lireReel(float& valeur);
bool lireDouble(double& valeur);

// Lecture d'un mot ("%s") : garde au plus destination.size() - 1 octets suivis
// d'un zéro et consomme le reste du mot, quelle que soit sa longueur.
// Renvoie le nombre d'octets gardés. Rien s'il n'y a plus de mot
// (entreeFinie), ou quand la saisie reprend depuis son invite en chemin
// (Source::Lu) : ce qui était lu du mot est jeté, comme le terminal l'a jeté,
// et il se relit en entier.
[[nodiscard]] std::optional<std::size_t> lireMot(std::span<char> destination);

// Tout signal qui finirait le programme (SIGHUP, SIGINT, SIGTERM, SIGQUIT,
// SIGUSR1, les signaux temps réel…), sauf ceux d'une faute du programme, finit
// la saisie comme la fin de l'entrée, à la prochaine attente d'une saisie ou
// d'une écriture. SIGPIPE et SIGXFSZ nés d'une écriture ratée restent des
// erreurs d'écriture. Une fois, au lancement.
void finirSurSignal();

// Jette le reste de la ligne, retour à la ligne compris (s'arrête en silence à
// la fin de l'entrée).
void viderLigne();

// D'où viennent les octets lus. Le programme lit le descripteur 0 ; un essai met
// sa source à la place, le temps d'une EntreeRemplacee.
class Source {
 public:
  struct Lu {
    std::size_t octets = 0;  // au plus octets.size() ; 0 sans reprise : plus rien ne viendra
    // Rien n'est lu : le programme, arrêté par Ctrl-Z pendant une saisie
    // masquée, a repris (fg), et le terminal a jeté la ligne commencée.
    bool reprise = false;
  };
  virtual Lu lire(std::span<char> octets) = 0;
  // Seul le descripteur 0 peut être un terminal à masquer.
  virtual bool litLeDescripteurZero() const { return false; }

 protected:
  ~Source() = default;
};

// Le descripteur 0, par read(2) : la sortie est vidée avant d'attendre, et
// l'attente s'interrompt sur un signal de fin.
class SourceSysteme final : public Source {
 public:
  Lu lire(std::span<char> octets) override;
  bool litLeDescripteurZero() const override { return true; }
};

// La place de la source : tout ce qui a été lu avant, fin de l'entrée
// comprise, est oublié quand elle change, et l'est encore quand celle d'avant
// revient.
struct PlaceDeLaSource {
  using Remplacee = Source;
  static Source* echanger(Source* nouvelle);
};

// Pendant sa vie, la console lit une autre source, depuis le début.
using EntreeRemplacee = Remplacement<PlaceDeLaSource>;

// Ce que le programme fait juste avant d'attendre ce que l'utilisateur tape, la
// sortie pas encore vidée : l'interface y met ses fichiers à jour, pour que ce
// que l'écran va montrer soit déjà sur le disque. Pas d'attente, pas d'appel :
// une entrée toujours prête (un tube plein, un fichier) n'en fait aucun.
class AvantDAttendre {
 public:
  virtual void avantDAttendre() = 0;

 protected:
  ~AvantDAttendre() = default;
};

struct PlaceDeLAvantDAttendre {
  using Remplacee = AvantDAttendre;
  static AvantDAttendre* echanger(AvantDAttendre* nouveau);
};

// Pendant sa vie, la console appelle celui-là avant chaque attente.
using AvantChaqueAttente = Remplacement<PlaceDeLAvantDAttendre>;

// Écrit `invite`, puis, pendant sa vie, ce qui est tapé sur un terminal ne
// s'affiche pas (mot de passe). Un Ctrl-Z rend le terminal tel qu'il était le
// temps de l'arrêt.
class SaisieMasquee {
 public:
  explicit SaisieMasquee(Texte invite);
  ~SaisieMasquee();
  SaisieMasquee(const SaisieMasquee&) = delete;
  SaisieMasquee& operator=(const SaisieMasquee&) = delete;

  // Un mot comme lireMot ; après Ctrl-Z et fg, l'invite revient et le mot se
  // retape en entier, car le terminal a jeté la ligne commencée. Rien
  // seulement à la fin de l'entrée.
  [[nodiscard]] std::optional<std::size_t> lireMot(std::span<char> destination) const;

 private:
  Texte invite_;
  bool masquee_;
};

// Relit un nombre (int, float ou double) jusqu'à ce que `accepte` le prenne. Chaque
// refus jette le reste de la ligne puis appelle `refus`, qui affiche la plainte.
// Rien à la fin de l'entrée.
inline bool lireNombre(int& valeur) { return lireEntier(valeur); }
inline bool lireNombre(float& valeur) { return lireReel(valeur); }
inline bool lireNombre(double& valeur) { return lireDouble(valeur); }

template <typename Nombre, typename Accepte, typename Refus>
[[nodiscard]] std::optional<Nombre> lireAccepte(Accepte accepte, Refus refus) {
  for (;;) {
    Nombre valeur{};
    if (lireNombre(valeur) && accepte(valeur)) return valeur;
    if (entreeFinie()) return std::nullopt;
    viderLigne();
    refus();
  }
}

}  // namespace console
