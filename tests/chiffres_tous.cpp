// Les 2^32 floats, chacun face à snprintf("%.2f") : des minutes, hors de la
// suite (make test-reels). Les fils se partagent les bits ; chacun s'arrête à
// sa première différence, que l'essai nomme.

#include <gtest/gtest.h>

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <thread>
#include <vector>

#include "app/commun/chiffres.hpp"
#include "support/comme_printf.hpp"

namespace {

// MAGASIN_FILS, sinon un fil par cœur.
unsigned nombreDeFils() {
  const char* demande = std::getenv("MAGASIN_FILS");
  const long fils = demande != nullptr ? std::strtol(demande, nullptr, 10) : 0;
  if (fils > 0 && fils <= 1024) return static_cast<unsigned>(fils);
  return std::max(1U, std::thread::hardware_concurrency());
}

// La première valeur de [debut, fin) mal écrite, s'il y en a une.
std::optional<std::uint32_t> premiereFaute(std::uint64_t debut, std::uint64_t fin) {
  for (std::uint64_t bits = debut; bits < fin; ++bits) {
    const auto valeur = std::bit_cast<float>(static_cast<std::uint32_t>(bits));
    if (!essai::commePrintf(chiffres::ecrireReel, valeur)) return static_cast<std::uint32_t>(bits);
  }
  return std::nullopt;
}

TEST(TousLesFloats, CommePrintf) {
  constexpr std::uint64_t kTous = std::uint64_t{1} << 32;
  const unsigned fils = nombreDeFils();
  std::vector<std::optional<std::uint32_t>> fautes(fils);
  std::vector<std::thread> travail;
  for (unsigned i = 0; i < fils; ++i) {
    travail.emplace_back([&fautes, i, fils] {
      fautes[i] = premiereFaute(kTous * i / fils, kTous * (i + 1) / fils);
    });
  }
  for (std::thread& fil : travail) fil.join();
  for (const std::optional<std::uint32_t>& faute : fautes) {
    if (faute) {
      EXPECT_TRUE(essai::commePrintf(chiffres::ecrireReel, std::bit_cast<float>(*faute)));
    }
  }
}

}  // namespace
