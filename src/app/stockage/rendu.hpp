#pragma once

// Les octets qu'une sauvegarde écrirait, faits en mémoire : une attente les
// compare à ceux du fichier avant d'écrire quoi que ce soit. La place suffit à
// 100 lignes du catalogue aux plus longs nombres.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdio>
#include <span>

namespace stockage {

class Rendu {
 public:
  // Le plus qu'une sauvegarde écrit.
  static constexpr std::size_t kPlace = 16384;

  // Ajoute une ligne formatée comme par printf ; faux si la place manque.
  template <typename... Valeurs>
  bool ligne(const char* format, Valeurs... valeurs) {
    const std::size_t place = octets_.size() - taille_;
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-vararg) : le format de chaque table est un littéral
    const int ecrits = std::snprintf(octets_.data() + taille_, place, format, valeurs...);
    if (ecrits < 0 || static_cast<std::size_t>(ecrits) >= place) {
      complet_ = false;
      return false;
    }
    taille_ += static_cast<std::size_t>(ecrits);
    return true;
  }
  // Ajoute les octets tels quels ; faux si la place manque.
  bool ajouter(std::span<const char> octets) {
    if (octets.size() > octets_.size() - taille_) {
      complet_ = false;
      return false;
    }
    std::copy(octets.begin(), octets.end(), octets_.begin() + static_cast<std::ptrdiff_t>(taille_));
    taille_ += octets.size();
    return true;
  }
  bool complet() const { return complet_; }
  std::span<const char> octets() const { return {octets_.data(), taille_}; }

 private:
  std::array<char, kPlace> octets_;  // écrit avant d'être lu
  std::size_t taille_ = 0;
  bool complet_ = true;
};

}  // namespace stockage
