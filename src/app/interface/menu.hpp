#pragma once

#include <initializer_list>
#include <string_view>

// Les deux menus s'ouvrent sur le même accueil et se ferment sur le même cadre.

// L'accueil, les entrées du menu, le cadre qui le ferme.
void affiche_menu(std::initializer_list<std::string_view> entrees);
