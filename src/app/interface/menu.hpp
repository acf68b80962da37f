#pragma once

// Les deux menus s'ouvrent sur le même accueil et se ferment sur le même cadre.

void affiche_ouverture_menu();
void affiche_fermeture_menu();
