#pragma once

// Les lignes des tables, ajoutées, retirées et comptées de la même façon
// partout : catalogue, registre et panier sont des colonnes parallèles et un
// nombre de lignes.

#include <algorithm>
#include <cstddef>
#include <span>

// La place de la ligne d'indice (signé) `indice` dans une colonne.
inline std::size_t aLaLigne(int indice) { return static_cast<std::size_t>(indice); }

// Lignes que la table peut tenir : `limite`, bornée par la plus courte des
// colonnes, pour ne jamais lire ni écrire hors d'elles. Jamais moins de 0 (un
// fichier qui n'a pas pu être lu laisse -1 lignes).
template <typename... Colonnes>
int placeDansLaTable(int limite, const Colonnes&... colonnes) {
  return std::max(0, std::min({limite, static_cast<int>(colonnes.size())...}));
}

// Retire la ligne i : les lignes suivantes remontent d'un cran, dans leur ordre.
// Le parcours est borné par ce que les colonnes tiennent, pas par le seul
// compte : aucune ligne, même d'une table pleine, n'est lue après la dernière
// case. Une ligne hors de la table ne retire rien.
template <typename... Colonnes>
void retirerLigne(int i, int& nb, Colonnes... colonnes) {
  const int lignes = placeDansLaTable(nb, colonnes...);
  if (i < 0 || i >= lignes) return;
  for (std::size_t j = aLaLigne(i); j + 1 < aLaLigne(lignes); ++j) {
    ((colonnes[j] = colonnes[j + 1]), ...);
  }
  nb = lignes - 1;
}

// Une cellule de la ligne à ajouter : sa colonne et sa valeur.
template <typename T>
struct Cellule {
  std::span<T> colonne;
  T valeur;
};

template <typename T, typename V>
Cellule<T> cellule(std::span<T> colonne, V valeur) {
  return {colonne, static_cast<T>(valeur)};
}

// Écrit la ligne `nb` puis la compte ; la place a été vérifiée avant.
template <typename... Cellules>
void ajouterLigne(int& nb, Cellules... cellules) {
  const std::size_t i = aLaLigne(nb);
  ((cellules.colonne[i] = cellules.valeur), ...);
  ++nb;
}
