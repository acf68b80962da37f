#pragma once

// Les octets qu'une sauvegarde écrirait, faits en mémoire : une attente les
// compare à ceux du fichier avant d'écrire quoi que ce soit. Chaque ligne
// s'écrit d'un format vérifié à la compilation, aux octets de printf.

#include <algorithm>
#include <array>
#include <cstddef>
#include <span>
#include <string_view>

#include "app/commun/chiffres.hpp"
#include "app/commun/format.hpp"

namespace stockage {

class Rendu {
 public:
  // Le plus qu'une sauvegarde écrit : 100 lignes du catalogue aux plus longs
  // nombres y tiennent.
  static constexpr std::size_t kPlace = 16384;

  // Ajoute une ligne ; faux, et rien d'ajouté, si la place pourrait manquer.
  template <typename... Valeurs>
  bool ligne(formats::FormatPour<Valeurs...> format, Valeurs... valeurs) {
    const std::size_t borne = format.taille() + (chiffres::placeDe<Valeurs>() + ... + 0);
    if (borne > octets_.size() - taille_) {
      complet_ = false;
      return false;
    }
    std::size_t i = 0;
    ((texte(format.avant(i)), valeur(valeurs), ++i), ...);
    texte(format.avant(i));
    return true;
  }
  // Ajoute les octets tels quels ; faux si la place manque.
  bool ajouter(std::span<const char> octets) {
    if (octets.size() > octets_.size() - taille_) {
      complet_ = false;
      return false;
    }
    texte({octets.data(), octets.size()});
    return true;
  }
  bool complet() const { return complet_; }
  std::span<const char> octets() const { return {octets_.data(), taille_}; }

 private:
  void texte(std::string_view morceau) {
    std::copy(morceau.begin(), morceau.end(),
              octets_.begin() + static_cast<std::ptrdiff_t>(taille_));
    taille_ += morceau.size();
  }
  template <typename Valeur>
  void valeur(Valeur v) {
    char* debut = octets_.data() + taille_;
    taille_ += static_cast<std::size_t>(chiffres::ecrireA(debut, v) - debut);
  }

  std::array<char, kPlace> octets_;  // écrit avant d'être lu
  std::size_t taille_ = 0;
  bool complet_ = true;
};

}  // namespace stockage
