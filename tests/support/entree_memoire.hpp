#pragma once

// Des octets en mémoire lus par la console comme s'ils étaient tapés d'avance,
// à la place de l'entrée standard pendant sa vie. Chaque EntreeMemoire part
// d'une console neuve : rien de ce qui a été lu avant ne reste.

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <limits>
#include <span>
#include <string>
#include <string_view>

#include "app/console/console_entree.hpp"

namespace essai {

class EntreeMemoire final : public console::Source {
 public:
  // `morceau` borne ce que rend chaque lecture, pour passer par les bords du
  // tampon de la console.
  explicit EntreeMemoire(std::string_view octets,
                         std::size_t morceau = std::numeric_limits<std::size_t>::max())
      : octets_(octets), morceau_(std::max<std::size_t>(morceau, 1)) {}
  EntreeMemoire(const EntreeMemoire&) = delete;
  EntreeMemoire& operator=(const EntreeMemoire&) = delete;

  Lu lire(std::span<char> tampon) override {
    const std::size_t n = std::min({tampon.size(), octets_.size() - lus_, morceau_});
    std::memcpy(tampon.data(), octets_.data() + lus_, n);
    lus_ += n;
    return {.octets = n};
  }

 private:
  std::string octets_;
  std::size_t morceau_;
  std::size_t lus_ = 0;
  // En dernier : installée une fois les octets en place.
  console::EntreeRemplacee remplacee_{*this};
};

}  // namespace essai
