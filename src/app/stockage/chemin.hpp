#pragma once

// Un chemin de fichier dans une place fixe : jamais tronqué en silence (ce qui
// ne tient pas n'est pas ajouté, et le dit), jamais alloué, copié jusqu'à son
// zéro seulement.

#include <array>
#include <cstddef>
#include <cstring>
#include <string_view>

namespace stockage {

// Comme PATH_MAX : le plus long chemin que le système accepte, zéro compris.
inline constexpr std::size_t kChemin = 4096;

class Chemin {
 public:
  Chemin() noexcept { texte_[0] = '\0'; }
  Chemin(const Chemin& autre) noexcept { recopier(autre); }
  Chemin& operator=(const Chemin& autre) noexcept {
    if (this != &autre) recopier(autre);
    return *this;
  }
  ~Chemin() = default;

  bool vide() const { return longueur_ == 0; }
  std::size_t taille() const { return longueur_; }
  const char* c_str() const { return texte_.data(); }
  std::string_view vue() const { return {texte_.data(), longueur_}; }

  void effacer() {
    longueur_ = 0;
    texte_[0] = '\0';
  }
  // Faux, et rien d'ajouté, quand la place manque.
  bool ajouter(std::string_view morceau) {
    if (morceau.size() >= texte_.size() - longueur_) return false;
    std::memcpy(texte_.data() + longueur_, morceau.data(), morceau.size());
    longueur_ += morceau.size();
    texte_[longueur_] = '\0';
    return true;
  }
  bool copier(std::string_view texte) {
    effacer();
    return ajouter(texte);
  }
  // Garde les `longueur` premiers octets.
  void couper(std::size_t longueur) {
    if (longueur >= longueur_) return;
    longueur_ = longueur;
    texte_[longueur_] = '\0';
  }
  // Les octets eux-mêmes, pour y changer un caractère (le suffixe au hasard).
  char& operator[](std::size_t i) { return texte_[i]; }

 private:
  void recopier(const Chemin& autre) {
    longueur_ = autre.longueur_;
    std::memcpy(texte_.data(), autre.texte_.data(), longueur_ + 1);
  }

  std::array<char, kChemin> texte_;  // au-delà du zéro : rien de lu
  std::size_t longueur_ = 0;
};

}  // namespace stockage
