#pragma once

#include <initializer_list>

#include "app/console/console_sortie.hpp"

// Les deux menus s'ouvrent sur le même accueil et se ferment sur le même cadre.

// L'accueil, les entrées du menu, le cadre qui le ferme.
void affiche_menu(std::initializer_list<console::Texte> entrees);
