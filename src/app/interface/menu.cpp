/*
 * Draws one menu screen, a fixed greeting and frame around entries the caller supplies, and reads
 * no choice itself.
 */
#include "app/interface/menu.hpp"

#include "app/console/console.hpp"

void affiche_menu(std::initializer_list<console::Texte> entrees) {
  console::ecrire("\n");
  console::ecrire("+-------------+\n");
  console::ecrire("|| Bonjour ! ||\n");
  console::ecrire("+-------------+\n");
  console::ecrire("\n");
  console::ecrire("+----------------------------------------------------------------+\n");
  console::ecrire("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
  // Nothing is added between entries, so each must carry its own line ending; an empty list leaves
  // just the frame.
  for (const console::Texte& entree : entrees) console::ecrire(entree);
  console::ecrire("+----------------------------------------------------------------+\n");
}
