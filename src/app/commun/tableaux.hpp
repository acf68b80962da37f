/*
 * Holds articles and clients as parallel columns: the same index across a struct's arrays is one
 * row, and nb counts the rows.
 */
#pragma once

#include <array>

// Capacité de chaque table : catalogue, registre, panier.
inline constexpr int TAILLE_MAX = 100;

struct TableauArticles {
  std::array<int, TAILLE_MAX> ref;
  std::array<float, TAILLE_MAX> poids;
  std::array<float, TAILLE_MAX> volume;
  std::array<float, TAILLE_MAX> prix;
  int nb;
};

struct TableauClients {
  std::array<int, TAILLE_MAX> num;
  std::array<float, TAILLE_MAX> cagnotte;
  std::array<int, TAILLE_MAX> etat;
  int nb;
};
