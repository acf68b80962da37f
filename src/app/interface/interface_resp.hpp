#pragma once

// Interface du responsable : connexion, menu et écrans d'administration.

#include <span>

#include "app/commun/tableaux.hpp"

int affichageConnexion();
void global_resp();

void affichArticles(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb);
