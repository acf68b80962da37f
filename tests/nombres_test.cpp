// La lecture des réels (app/commun/nombres) face à strtof et strtod : le
// chemin rapide des décimaux courants rend, bit pour bit, ce que rendrait la
// bibliothèque C du même texte, et tout le reste y passe encore.

#include "app/commun/nombres.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <string>
#include <type_traits>

namespace {

// Un texte en mémoire, lu comme la console ou un fichier lisent le leur.
struct Texte {
  const char* c;
  int regarder() const { return *c == '\0' ? nombres::kFin : static_cast<unsigned char>(*c); }
  void avancer() { ++c; }
};

template <typename Reel>
auto bitsDe(Reel valeur) {
  if constexpr (std::is_same_v<Reel, float>) {
    return std::bit_cast<std::uint32_t>(valeur);
  } else {
    return std::bit_cast<std::uint64_t>(valeur);
  }
}

// Succès quand la lecture de `texte` rend ce que rendait strtof (strtod) du
// texte entier : valeur au bit près, ou refus quand il n'y a pas de nombre
// fini. `texte` est un nombre entier de la grammaire, que la lecture prend
// tout : la bibliothèque lit ce qu'elle en peut (« 1e » : 1).
template <typename Reel>
testing::AssertionResult commeLaBibliotheque(const std::string& texte) {
  char* fin = nullptr;
  Reel attendu = 0;
  if constexpr (std::is_same_v<Reel, float>) {
    attendu = std::strtof(texte.c_str(), &fin);
  } else {
    attendu = std::strtod(texte.c_str(), &fin);
  }
  const bool accepte = fin != texte.c_str() && std::isfinite(attendu);
  Texte source{texte.c_str()};
  Reel lu = -7;
  bool lue = false;
  if constexpr (std::is_same_v<Reel, float>) {
    lue = nombres::lireReel(source, lu);
  } else {
    lue = nombres::lireDouble(source, lu);
  }
  if (lue != accepte) {
    return testing::AssertionFailure()
           << '"' << texte << "\" : lu " << lue << ", attendu " << accepte;
  }
  if (*source.c != '\0')
    return testing::AssertionFailure() << '"' << texte << "\" : pas lu en entier";
  if (accepte && bitsDe(lu) != bitsDe(attendu)) {
    // Un seul flux, pour que std::hexfloat y tienne.
    testing::Message ecart;
    ecart << '"' << texte << "\" : lu " << std::hexfloat << lu << ", strtof " << attendu;
    return testing::AssertionFailure() << ecart;
  }
  return testing::AssertionSuccess();
}

// Un décimal au hasard de la grammaire : signe, chiffres (zéros de tête
// compris), point, décimales, exposant complet ou non ; de toutes longueurs,
// pour passer de chaque côté des bornes du chemin rapide.
std::string decimalAuHasard(std::mt19937_64& hasard) {
  std::string texte;
  const auto tirer = [&hasard](std::uint64_t n) { return static_cast<int>(hasard() % n); };
  const int signe = tirer(10);
  if (signe == 0) texte += '-';
  if (signe == 1) texte += '+';
  const auto chiffres = [&](int n) {
    for (int i = 0; i < n; ++i)
      texte += static_cast<char>('0' + tirer(i == 0 && tirer(4) == 0 ? 1 : 10));
  };
  const int avant = tirer(12);
  chiffres(avant);
  const bool point = tirer(3) != 0;
  if (point) texte += '.';
  chiffres(avant == 0 ? 1 + tirer(11) : point ? tirer(12) : 0);
  if (tirer(4) == 0) {
    texte += tirer(2) == 0 ? 'e' : 'E';
    const int signeExposant = tirer(3);
    if (signeExposant == 1) texte += '-';
    if (signeExposant == 2) texte += '+';
    chiffres(tirer(4));
  }
  return texte;
}

TEST(LectureRapide, UnMillionDeDecimauxAuHasardCommeStrtofEtStrtod) {
  std::mt19937_64 hasard(30);
  for (int i = 0; i < 1'000'000; ++i) {
    const std::string texte = decimalAuHasard(hasard);
    ASSERT_TRUE(commeLaBibliotheque<float>(texte));
    ASSERT_TRUE(commeLaBibliotheque<double>(texte));
  }
}

// Tous les montants au centime jusqu'à 100 000, comme on les tape.
TEST(LectureRapide, ChaqueCentimeJusquACentMilleCommeStrtof) {
  for (int centimes = 0; centimes <= 10'000'000; ++centimes) {
    const std::string texte = std::to_string(centimes / 100) + "." +
                              static_cast<char>('0' + centimes % 100 / 10) +
                              static_cast<char>('0' + centimes % 10);
    ASSERT_TRUE(commeLaBibliotheque<float>(texte));
  }
}

// Les bornes du chemin rapide, et ce qui passe à côté.
TEST(LectureRapide, AuxBornesCommeStrtofEtStrtod) {
  for (const char* texte : {"16777216",
                            "16777217",
                            "16777218",
                            "1677721.7",
                            "0.16777217",
                            "-0",
                            "-0.0",
                            "0e999999",
                            "1e10",
                            "1e11",
                            "1e-10",
                            "1e-11",
                            "3e10",
                            "1234567e-10",
                            "9007199254740992",
                            "9007199254740993",
                            "1e22",
                            "1e23",
                            "1e-22",
                            "1e-23",
                            "4.5e15",
                            "0.000000000000000000001",
                            "1e",
                            "1e+",
                            "1e-",
                            ".5",
                            "5.",
                            "-.5",
                            "00000000000000000000000012.5",
                            "1e0001",
                            "340282346638528859811704183484516925440",
                            "3.4028235e38",
                            "3.5e38",
                            "1e-45",
                            "1e-50",
                            "2.675",
                            "0.1",
                            "0.3",
                            "123456.789"}) {
    EXPECT_TRUE(commeLaBibliotheque<float>(texte));
    EXPECT_TRUE(commeLaBibliotheque<double>(texte));
  }
}

}  // namespace
