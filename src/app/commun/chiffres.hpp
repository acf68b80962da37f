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
#include <type_traits>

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

// La place de l'écriture la plus longue d'une valeur de ce type.
template <typename Valeur>
constexpr std::size_t placeDe() {
  if constexpr (std::is_same_v<Valeur, int>) {
    return kPlaceEntier;
  } else if constexpr (std::is_same_v<Valeur, float>) {
    return kPlaceReel;
  } else {
    static_assert(std::is_same_v<Valeur, double>, "des int, des float et des double");
    return kPlaceDouble;
  }
}

// Écrit `valeur` à `vers`, qui a placeDe<type>() octets devant lui, pour qui
// a déjà borné toute une ligne ; rend la fin de ce qui est écrit.
inline char* ecrireA(char* vers, int valeur) {
  return vers + ecrireEntier(std::span<char, kPlaceEntier>(vers, kPlaceEntier), valeur);
}
inline char* ecrireA(char* vers, float valeur) {
  return vers + ecrireReel(std::span<char, kPlaceReel>(vers, kPlaceReel), valeur);
}
inline char* ecrireA(char* vers, double valeur) {
  return vers + ecrireDouble(std::span<char, kPlaceDouble>(vers, kPlaceDouble), valeur);
}

}  // namespace chiffres
