#pragma once

// Ce que toutes les tables font de la même façon : catalogue, registre et
// panier sont des colonnes parallèles et un nombre de lignes.

#include <algorithm>
#include <cstddef>
#include <span>

// Le rang d'une ligne dans une colonne, à partir de son indice signé.
inline std::size_t rang(int indice) { return static_cast<std::size_t>(indice); }

// Lignes que la table peut tenir : `limite`, bornée par la plus courte des
// colonnes, pour ne jamais lire ni écrire hors d'elles. Jamais moins de 0 (un
// fichier qui n'a pas pu être lu laisse -1 lignes).
template <typename... Colonnes>
int placeDansLaTable(int limite, const Colonnes&... colonnes) {
  return std::max(0, std::min({limite, static_cast<int>(colonnes.size())...}));
}

// Retire la ligne i : les lignes suivantes remontent d'un cran, dans leur ordre.
template <typename... Colonnes>
void retirerLigne(int i, int& nb, Colonnes... colonnes) {
  for (std::size_t j = rang(i); j + 1 < rang(nb); ++j) ((colonnes[j] = colonnes[j + 1]), ...);
  --nb;
}

// Une valeur de la ligne ajoutée, et sa colonne.
template <typename T>
struct Case {
  std::span<T> colonne;
  T valeur;
};

template <typename T, typename V>
Case<T> dans(std::span<T> colonne, V valeur) {
  return {colonne, static_cast<T>(valeur)};
}

// Écrit la ligne `nb` puis la compte ; la place a été vérifiée avant.
template <typename... Cases>
void ajouterLigne(int& nb, Cases... cases) {
  const std::size_t i = rang(nb);
  ((cases.colonne[i] = cases.valeur), ...);
  ++nb;
}
