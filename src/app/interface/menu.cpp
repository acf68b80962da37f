#include "app/interface/menu.hpp"

#include "app/console/console.hpp"

void affiche_ouverture_menu() {
  console::ecrire("\n");
  console::ecrire("+-------------+\n");
  console::ecrire("|| Bonjour ! ||\n");
  console::ecrire("+-------------+\n");
  console::ecrire("\n");
  console::ecrire("+----------------------------------------------------------------+\n");
  console::ecrire("|| Que voulez-vous faire ?\t\t\t\t\t||\n");
}

void affiche_fermeture_menu() {
  console::ecrire("+----------------------------------------------------------------+\n");
}
