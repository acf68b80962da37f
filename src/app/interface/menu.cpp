#include "app/interface/menu.hpp"

#include "app/console/console.hpp"

void affiche_menu(std::initializer_list<std::string_view> entrees) {
  console::ecrire("\n");
  console::ecrire("+-------------+\n");
  console::ecrire("|| Bonjour ! ||\n");
  console::ecrire("+-------------+\n");
  console::ecrire("\n");
  console::ecrire("+----------------------------------------------------------------+\n");
  console::ecrire("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
  for (const std::string_view entree : entrees) console::ecrire(entree);
  console::ecrire("+----------------------------------------------------------------+\n");
}
