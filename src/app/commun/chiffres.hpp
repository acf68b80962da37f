#pragma once

// L'écriture des nombres telle que la fait printf, dans une place que donne
// l'appelant : "%d" d'un int, "%.2f" d'un float ou d'un double. Les octets sont
// ceux de la glibc, pour toute valeur : arrondi au plus proche, à égalité au
// pair ("0.12" pour 0.125) ; "-0.00" pour une valeur négative qui s'arrondit à
// zéro ; "inf", "-inf", "nan" et "-nan" pour les non finis. Comme la glibc dans
// la locale "C", la seule que le programme emploie : le point décimal, sans
// séparateur de milliers.
//
// Le contrat :
// - chaque fonction écrit au début de `place`, sans zéro final, et rend le
//   nombre d'octets écrits, jamais plus que la taille de la place ;
// - rien d'autre n'est lu ni écrit : pas d'état, pas d'allocation, pas
//   d'appel à la bibliothèque C, pas d'exception ; on peut l'appeler de partout ;
// - la place est à la taille de l'écriture la plus longue : l'appelant qui a
//   un tampon plus grand en passe la tranche, par exemple
//   `std::span(tampon).subspan(n).first<chiffres::kPlaceReel>()`.

#include <cstddef>
#include <span>

namespace chiffres {

// "-2147483648".
inline constexpr std::size_t kPlaceEntier = 11;
// Le signe, les 39 chiffres du plus grand float, le point et deux décimales.
inline constexpr std::size_t kPlaceReel = 43;
// De même pour le plus grand double, de 309 chiffres.
inline constexpr std::size_t kPlaceDouble = 313;

// "%d".
std::size_t ecrireEntier(std::span<char, kPlaceEntier> place, int valeur);
// "%.2f" d'un float, que printf reçoit converti en double sans rien perdre.
std::size_t ecrireReel(std::span<char, kPlaceReel> place, float valeur);
// "%.2f" d'un double.
std::size_t ecrireDouble(std::span<char, kPlaceDouble> place, double valeur);

// Vrai quand "%.2f" écrirait 0.00 (ou -0.00) : jamais pour un non fini.
bool nulADeuxDecimales(float valeur);

}  // namespace chiffres
