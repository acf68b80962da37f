#pragma once

// Le vrai programme sur un pseudo-terminal : ce que l'utilisateur voit à
// l'écran, ce qu'il tape, ses touches de contrôle (Ctrl-C) et l'écho.

#include <gtest/gtest.h>
#include <sys/types.h>

#include <chrono>
#include <cstddef>
#include <string>

#include "support/execution.hpp"

namespace essai {

// Le terminal change chaque "\n" écrit par le programme en "\r\n".
std::string commeAffiche(const std::string& texte);

// Après un signal, le programme finit, s'arrête ou reprend en une seconde ou
// deux : une attente plus longue dirait qu'une faute le fige, et le cas échoue
// peu après ce qu'il a vu en dernier plutôt qu'au bout du temps de l'essai.
inline constexpr std::chrono::seconds kPermisApresUnSignal{5};

class Terminal {
 public:
  // Du lancement servent `avant`, `dossiersDansDonnee`, `preparer`,
  // `utilisateurOrdinaire`, `ignores`, `bloques`, `strace` et `secondes` (le
  // temps permis de chaque attente).
  // Branchement::sortieDansUnFichier : seule l'entrée est le terminal, la
  // sortie standard va dans un fichier du dossier de travail (voir
  // sortieEcrite). Branchement::entreeDUnFichier : l'entrée est un fichier qui
  // tient `entree`, tapée d'avance ; les deux sorties sont le terminal.
  // Avec Lanceur::bash ou Lanceur::dash, c'est ce shell (interactif, contrôle
  // des tâches, invite "$ ") qui tient le terminal, dans le dossier de
  // travail : l'essai y lance le programme (programme()), Ctrl-Z et fg compris.
  // bash rend au terminal ses propres réglages quand une tâche s'arrête, dash
  // le laisse tel que la tâche l'a mis.
  enum class Branchement { terminal, sortieDansUnFichier, entreeDUnFichier };
  enum class Lanceur { programme, bash, dash };
  explicit Terminal(const Lancement& lancement, Branchement branchement = Branchement::terminal,
                    Lanceur lanceur = Lanceur::programme);
  ~Terminal();
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  // Attend que `texte` (tel que le terminal l'affiche) apparaisse après ce qui
  // a déjà été vu, dans le temps permis (plus court après un signal, voir
  // kPermisApresUnSignal) ; échoue aussitôt si le programme a
  // fermé le terminal sans l'écrire. Si c'est une invite, vérifie ensuite que
  // le programme attend : rien de plus ne sort dans un court délai (ce délai
  // ne peut pas faire échouer à tort : un programme qui attend n'écrit rien).
  ::testing::AssertionResult attendre(const std::string& texte, bool invite = true);

  // Choisit l'interface du responsable et attend l'invite du mot de passe.
  ::testing::AssertionResult jusquAuMotDePasse();

  // L'échec est rendu, pas affirmé ici : une affirmation fatale n'arrêterait que
  // cette fonction, et l'essai continuerait sans la saisie.
  ::testing::AssertionResult taper(const std::string& touches);

  // Ce que le terminal renvoie de ce qui est tapé : l'écho.
  bool echo() const;
  // Rend l'écho, comme un shell qui reprend le terminal d'une tâche arrêtée.
  bool rendreEcho() const;

  // Le processus du programme : ce que /proc en dit (l'appel où il attend).
  pid_t processus() const { return leProgramme(lancement_, pid_); }

  // Tape `touches`, puis attend que le programme en ait lu `octets` : une
  // ligne finie, ou un début que Ctrl-D envoie sans attendre la fin de la ligne.
  ::testing::AssertionResult taperPuisFaireLire(const std::string& touches, std::size_t octets);

  // Un signal envoyé au programme (sous un shell, à la tâche qu'il a lancée),
  // ou une touche qui en fait un (Ctrl-C, Ctrl-\\, Ctrl-Z) tapée : chaque
  // attente qui suit a au plus kPermisApresUnSignal.
  void signaler(int numero);

  // Attend, sans rien lire, que le terminal ne prenne plus un octet : personne
  // ne lit l'écran (un terminal arrêté, un lecteur figé).
  ::testing::AssertionResult attendreEcranPlein();
  // Attend la fin du programme, au plus `delai`, sans lire l'écran ; rend son
  // code de sortie, ou -1 (tué au bout du délai, ou fini autrement).
  int attendreLaFinSansLire(std::chrono::seconds delai);

  // Contenu de donnee/<nom>, ou "<absent>".
  std::string fichier(const std::string& nom) const;
  // Le dossier donnee/ de la session, où un autre programme peut écrire.
  std::string donnee() const { return dossier_.chemin() + "/donnee"; }
  // Ce que le programme a écrit dans le fichier de sa sortie standard.
  std::string sortieEcrite() const;

  // Ce que l'écran a montré depuis une position (position() : après le
  // dernier texte attendu).
  std::string ecranDepuis(std::size_t debut) const { return ecran_.substr(debut); }
  std::size_t position() const { return vu_; }

  // Lit l'écran jusqu'à ce que le programme ferme le terminal, puis rend son
  // code de sortie ; -1 s'il a fini autrement, ou s'il a fallu le tuer au bout
  // du temps permis (ou de `delai`, après un signal qui doit le finir vite).
  int attendreLaFin();
  int attendreLaFin(std::chrono::seconds delai);
  // Après attendreLaFin : le signal qui a fini le programme, 0 s'il a fini
  // autrement.
  int signalDeFin() const { return signal_; }

 private:
  enum class Lecture { kLu, kRien, kFerme };
  Lecture lire(std::chrono::milliseconds delai);
  // Le programme : le processus lancé, ou la tâche que le shell a lancée.
  pid_t processusDuProgramme() const;
  // Attend la fin du programme jusqu'à `limite`, puis le tue ; rend son code
  // de sortie, ou -1, et note le signal qui l'a fini.
  int recueillir(std::chrono::steady_clock::time_point limite);

  DossierTemporaire dossier_;
  Lancement lancement_;
  Lanceur lanceur_;
  std::chrono::seconds permis_;
  bool signale_ = false;
  // Le temps permis d'une attente, réduit une fois un signal envoyé.
  std::chrono::seconds permis() const;
  int maitre_ = -1;
  pid_t pid_ = -1;
  std::string ecran_;
  std::size_t vu_ = 0;
  int signal_ = 0;
};

}  // namespace essai
