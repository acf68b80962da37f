#pragma once

// La référence des cibles : fscanf de la glibc sur les mêmes octets, avec les
// écarts voulus du programme (au plus 1023 caractères, 32 bits, valeurs
// finies, et rien d'avalé après un « inf » ou un « nan » inachevé).

#include <cstddef>
#include <cstdio>
#include <string_view>

namespace reference {

enum class Sorte { entier, reel, double_, mot };

// Ce qu'une lecture doit donner.
struct Attendu {
  bool fin = false;  // plus rien que des blancs : aucune valeur
  bool lu = false;
  double valeur = 0;
  std::size_t suite = 0;  // position du premier caractère non lu
};

bool estBlanc(char c);
std::size_t sauterBlancs(std::string_view texte, std::size_t position);

// Une lecture "%d", "%f" ou "%lf" de `flux`, ouvert par fmemopen sur `texte`,
// à partir de `position`.
Attendu lire(std::FILE* flux, std::string_view texte, std::size_t position, Sorte sorte);

}  // namespace reference
