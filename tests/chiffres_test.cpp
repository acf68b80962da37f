// L'écriture des nombres (app/commun/chiffres) face à celle de la glibc :
// snprintf("%d") et snprintf("%.2f"), octet pour octet.

#include "app/commun/chiffres.hpp"

#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <string>

#include "support/comme_printf.hpp"

namespace {

using essai::commePrintf;

std::string ecrit(float valeur) {
  std::array<char, chiffres::kPlaceReel> place{};
  return {place.data(), chiffres::ecrireReel(place, valeur)};
}

// Les floats les plus proches des multiples d'un demi-centime, de 0 à 10^6 :
// 2 × 10^8 multiples, en tranches que ctest lance ensemble, chacune de 6 à 8
// millions de floats. Le quotient en double puis en float est bien le float le
// plus proche : k / 200 n'est jamais assez près d'un milieu entre deux floats
// pour que le double l'y mette.
constexpr std::array<std::int64_t, 7> kBornesEnEuros = {0,       1 << 15, 1 << 16,  1 << 17,
                                                        1 << 18, 1 << 19, 1'000'000};

class DemiCentimes : public testing::TestWithParam<std::size_t> {};

TEST_P(DemiCentimes, CommePrintfEtDeMemeAvecLeSigne) {
  const std::int64_t debut = kBornesEnEuros[GetParam()] * 200;
  const std::int64_t fin = kBornesEnEuros[GetParam() + 1] * 200;
  const bool derniere = GetParam() + 2 == kBornesEnEuros.size();
  float precedent = -1;
  for (std::int64_t k = debut; k < fin || (derniere && k == fin); ++k) {
    const auto valeur = static_cast<float>(static_cast<double>(k) / 200.0);
    // Au-delà de 2^15, plusieurs multiples ont le même float : une fois suffit.
    if (valeur == precedent) continue;
    precedent = valeur;
    ASSERT_TRUE(commePrintf(chiffres::ecrireReel, valeur));
    // printf écrit -x comme x précédé du signe, -0.00 compris.
    ASSERT_EQ(ecrit(-valeur), "-" + ecrit(valeur));
  }
}

INSTANTIATE_TEST_SUITE_P(JusquAUnMillion, DemiCentimes,
                         testing::Range(std::size_t{0}, kBornesEnEuros.size() - 1));

// Dix millions de floats au hasard, en quatre tranches à graines fixes : la
// moitié de bits quelconques (non finis, sous-normaux et grands compris),
// l'autre de prix tapés au millième près et de leurs voisins immédiats.
class FloatsAuHasard : public testing::TestWithParam<int> {};

TEST_P(FloatsAuHasard, CommePrintf) {
  std::mt19937_64 hasard(20261226U + static_cast<unsigned>(GetParam()));
  for (int i = 0; i < 2'500'000; ++i) {
    const std::uint64_t tire = hasard();
    float valeur = std::bit_cast<float>(static_cast<std::uint32_t>(tire));
    if (i % 2 == 0) {
      const auto millieme = static_cast<std::int64_t>(tire >> 32) % 2'000'000'001 - 1'000'000'000;
      valeur = static_cast<float>(static_cast<double>(millieme) / 1000.0);
      const int voisin = static_cast<int>((tire >> 8) % 3) - 1;
      if (voisin != 0) valeur = std::nextafter(valeur, static_cast<float>(voisin) * 1e30f);
    }
    ASSERT_TRUE(commePrintf(chiffres::ecrireReel, valeur));
  }
}

INSTANTIATE_TEST_SUITE_P(DixMillions, FloatsAuHasard, testing::Range(0, 4));

// Les bornes de chaque chemin : les centièmes sur 32 bits (sous 2^24), l'entier
// sur 64 bits, l'entier au-delà de 2^64 en base 10^9, les non finis.
TEST(EcrireReel, AuxBornesDeChaqueChemin) {
  constexpr float kMax = std::numeric_limits<float>::max();
  const float valeurs[] = {0.0f,
                           -0.0f,
                           0.005f,
                           0.015f,
                           0.125f,
                           0.375f,
                           -0.125f,
                           2.675f,
                           -0.001f,
                           std::numeric_limits<float>::denorm_min(),
                           -std::numeric_limits<float>::denorm_min(),
                           std::numeric_limits<float>::min(),
                           0.99999994f,
                           99.995f,
                           16777215.0f,
                           16777216.0f,
                           8388607.5f,
                           std::nextafter(8388608.0f, 0.0f),
                           1099511627776.0f,  // 2^40
                           9223372036854775808.0f,
                           std::nextafter(18446744073709551616.0f, 0.0f),
                           18446744073709551616.0f,  // 2^64 : le premier au-delà
                           -18446744073709551616.0f,
                           1e20f,
                           1e30f,
                           kMax,
                           -kMax,
                           std::numeric_limits<float>::infinity(),
                           -std::numeric_limits<float>::infinity(),
                           std::numeric_limits<float>::quiet_NaN(),
                           -std::numeric_limits<float>::quiet_NaN(),
                           std::bit_cast<float>(0x7F800001U),
                           std::bit_cast<float>(0xFFFFFFFFU)};
  for (const float valeur : valeurs) EXPECT_TRUE(commePrintf(chiffres::ecrireReel, valeur));
}

TEST(EcrireDouble, AuxBornesEtAuHasard) {
  constexpr double kMax = std::numeric_limits<double>::max();
  const double valeurs[] = {0.0,
                            -0.0,
                            0.005,
                            0.015,
                            0.125,
                            -0.125,
                            2.675,
                            1e-300,
                            std::numeric_limits<double>::denorm_min(),
                            std::numeric_limits<double>::min(),
                            0.1,
                            99.995,
                            4503599627370495.5,  // 2^52 - 0.5
                            9007199254740991.0,
                            9007199254740992.0,
                            std::nextafter(18446744073709551616.0, 0.0),
                            18446744073709551616.0,
                            1e22,
                            1e23,
                            1e300,
                            kMax,
                            -kMax,
                            std::numeric_limits<double>::infinity(),
                            -std::numeric_limits<double>::infinity(),
                            std::numeric_limits<double>::quiet_NaN(),
                            -std::numeric_limits<double>::quiet_NaN()};
  for (const double valeur : valeurs) EXPECT_TRUE(commePrintf(chiffres::ecrireDouble, valeur));
  // Bits quelconques, puis des montants de la taille de ceux du magasin.
  std::mt19937_64 hasard(7);
  for (int i = 0; i < 200'000; ++i) {
    auto valeur = std::bit_cast<double>(hasard());
    if (i % 2 == 0) valeur = std::ldexp(static_cast<double>(hasard() >> 11), -40 - i % 20);
    ASSERT_TRUE(commePrintf(chiffres::ecrireDouble, valeur));
  }
}

TEST(EcrireEntier, AuxBornesEtAuHasard) {
  constexpr int kMin = std::numeric_limits<int>::min();
  constexpr int kMax = std::numeric_limits<int>::max();
  for (const int valeur :
       {0, 1, -1, 9, 10, 99, 100, -100, 999999999, 1000000000, kMax, kMin, kMin + 1, kMax - 1}) {
    EXPECT_TRUE(commePrintf(chiffres::ecrireEntier, valeur));
  }
  std::mt19937 hasard(11);
  for (int i = 0; i < 1'000'000; ++i) {
    // Toutes les longueurs : des bits au hasard décalés d'autant.
    const auto valeur = static_cast<int>(hasard()) >> (i % 32);
    ASSERT_TRUE(commePrintf(chiffres::ecrireEntier, valeur));
  }
}

// La plus longue écriture de chaque fonction remplit juste sa place.
TEST(Places, LaPlusLongueEcritureRemplitSaPlace) {
  std::array<char, chiffres::kPlaceEntier> entier{};
  EXPECT_EQ(chiffres::ecrireEntier(entier, std::numeric_limits<int>::min()), entier.size());
  std::array<char, chiffres::kPlaceReel> reel{};
  EXPECT_EQ(chiffres::ecrireReel(reel, -std::numeric_limits<float>::max()), reel.size());
  std::array<char, chiffres::kPlaceDouble> grand{};
  EXPECT_EQ(chiffres::ecrireDouble(grand, -std::numeric_limits<double>::max()), grand.size());
}

TEST(NulADeuxDecimales, CommeLEcriture) {
  for (const float valeur :
       {0.0f, -0.0f, 0.004f, -0.004f, 0.005f, 0.0050000004f, 0.00499999f, 0.015f, 1e-45f, 1.0f,
        1e30f, std::numeric_limits<float>::infinity(), std::numeric_limits<float>::quiet_NaN()}) {
    const std::string texte = ecrit(valeur);
    EXPECT_EQ(chiffres::nulADeuxDecimales(valeur), texte == "0.00" || texte == "-0.00") << texte;
  }
}

}  // namespace
