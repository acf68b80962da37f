#pragma once

// L'écriture de app/commun/chiffres face à celle de la glibc, valeur par
// valeur : ce que les essais de chiffres et la vérification de tous les float
// partagent.

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "app/commun/chiffres.hpp"

namespace essai {

// Succès quand `ecrire` écrit `valeur` aux octets de snprintf ("%d" d'un int,
// "%.2f" d'un float ou d'un double) ; sinon, la valeur en hexadécimal exact et
// les deux écritures. Rien n'est alloué sur un succès : des millions de
// valeurs passent par ici.
template <std::size_t kPlace, typename Valeur>
testing::AssertionResult commePrintf(std::size_t (*ecrire)(std::span<char, kPlace>, Valeur),
                                     Valeur valeur) {
  std::array<char, 400> attendu;  // écrit par snprintf
  int n = 0;
  if constexpr (std::is_same_v<Valeur, int>) {
    n = std::snprintf(attendu.data(), attendu.size(), "%d", valeur);
  } else {
    n = std::snprintf(attendu.data(), attendu.size(), "%.2f", static_cast<double>(valeur));
  }
  std::array<char, kPlace> ecrit;  // écrit par ecrire
  const std::size_t taille = ecrire(ecrit, valeur);
  const auto attendus = static_cast<std::size_t>(n < 0 ? 0 : n);
  if (taille == attendus && std::memcmp(attendu.data(), ecrit.data(), taille) == 0) {
    return testing::AssertionSuccess();
  }
  std::array<char, 64> nom{};
  if constexpr (std::is_same_v<Valeur, int>) {
    (void)std::snprintf(nom.data(), nom.size(), "%d", valeur);
  } else {
    (void)std::snprintf(nom.data(), nom.size(), "%a", static_cast<double>(valeur));
  }
  return testing::AssertionFailure()
         << nom.data() << " : printf écrit \"" << std::string_view(attendu.data(), attendus)
         << "\", chiffres \"" << std::string_view(ecrit.data(), std::min(taille, kPlace)) << '"';
}

}  // namespace essai
