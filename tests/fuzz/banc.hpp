#pragma once

// Ce que partagent les cibles de libFuzzer : un dossier de travail en mémoire
// où les chargements trouvent donnee/, une sortie gardée en mémoire, et
// l'arrêt qui nomme la propriété violée. (L'entrée tapée vient de
// support/entree_memoire.hpp.)

#include <signal.h>

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "app/console/console_sortie.hpp"

namespace banc {

// Une propriété violée : le message part sur l'erreur standard, puis abort(),
// pour que libFuzzer garde l'entrée qui l'a montrée.
[[noreturn]] void echec(const std::string& propriete);
inline void exiger(bool tenue, const char* propriete) {
  if (!tenue) echec(propriete);
}

// Un dossier neuf sur /dev/shm (sinon dans TMPDIR ou /tmp), avec son donnee/,
// devient le dossier de travail : les chargements lisent des chemins fixes
// relatifs. Il est effacé à la sortie du processus.
void travaillerDansUnDossierNeuf();

// donnee/<nom> : écrit, lu (absent : rien), effacé.
void ecrireDonnee(const char* chemin, std::string_view octets);
std::optional<std::string> lireDonnee(const char* chemin);
void effacerDonnee(const char* chemin);
// Noms des entrées de donnee/, séparés par des espaces (un temporaire oublié s'y voit).
std::string contenuDeDonnee();

// Le programme intercepte les signaux de fin (SIGALRM et SIGUSR1 compris, dont
// libFuzzer se sert) et les bloque hors de ses attentes : pendant sa vie, ce
// que le programme y change est permis ; à sa fin, les gestionnaires et le
// masque d'avant reviennent, dans cet ordre.
class SignauxGardes {
 public:
  SignauxGardes();
  ~SignauxGardes();
  SignauxGardes(const SignauxGardes&) = delete;
  SignauxGardes& operator=(const SignauxGardes&) = delete;

 private:
  std::array<struct sigaction, 65> actions_{};
  sigset_t masque_{};
};

// Les fils de libFuzzer (celui qui surveille la mémoire) et la veille ci-dessous
// naissent avec tous les signaux bloqués : l'alarme de libFuzzer, envoyée au
// processus, irait sinon à l'un d'eux pendant une session, au gestionnaire que
// le programme a posé, et toutes les sessions suivantes se croiraient finies
// par un signal. La réserve se fait à l'initialisation, avant ces fils ; le
// fil principal retrouve son masque à la première entrée.
void reserverLesSignauxAuFilPrincipal();
void rendreLesSignauxAuFilPrincipal();

// Une session qui ne finit pas : libFuzzer ne la verrait pas (son alarme est
// bloquée par le programme). Une veille à part arrête tout par abort(), que le
// programme n'intercepte pas, quand une session dure plus de `secondes`.
void veillerSurLaDuree(int secondes);
class Chronometre {
 public:
  Chronometre();
  ~Chronometre();
  Chronometre(const Chronometre&) = delete;
  Chronometre& operator=(const Chronometre&) = delete;
};

// Garde ce que la console écrit, chaque flux à part, le temps de sa vie.
class SortieGardee final : public console::Sortie {
 public:
  SortieGardee() = default;
  SortieGardee(const SortieGardee&) = delete;
  SortieGardee& operator=(const SortieGardee&) = delete;

  void envoyer(console::Flux flux, std::string_view octets, std::size_t /*anciens*/) override {
    (flux == console::Flux::sortie ? sortie_ : erreur_) += octets;
  }
  const std::string& sortie() {
    console::vider();
    return sortie_;
  }
  const std::string& erreur() const { return erreur_; }
  void oublier() {
    console::vider();
    sortie_.clear();
    erreur_.clear();
  }

 private:
  std::string sortie_;
  std::string erreur_;
  console::SortieRemplacee remplacee_{*this};
};

}  // namespace banc
