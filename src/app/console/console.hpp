#pragma once

// La console : seul endroit qui touche l'entrée standard, et passage obligé
// de tout ce qui s'affiche, pour que l'ordre des flux reste celui d'un terminal.
// Deux pièces : la lecture (console_entree) et l'écriture (console_sortie).

#include "app/console/console_entree.hpp"
#include "app/console/console_sortie.hpp"
