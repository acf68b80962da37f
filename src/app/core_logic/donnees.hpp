#pragma once

// Ce que chaque interface charge au départ : le catalogue, puis le registre.

#include "app/commun/tableaux.hpp"
#include "app/stockage/suivi.hpp"

// Dans cet ordre, celui de leurs messages ; chaque chargement garde ce qu'il a
// appris de son fichier pour la sauvegarde.
void chargerLesTables(TableauArticles& articles, stockage::Suivi& lectureArticles,
                      TableauClients& clients, stockage::Suivi& lectureClients);
