// fma, fmaf et nearbyint du programme (app/commun/flottants) face à ceux de
// libm, au bit près : d'abord sur les opérandes mêmes des mouvements de la
// cagnotte, des totaux du panier et du jugement au centime de la caisse, puis
// sur des valeurs quelconques.

#include "app/commun/flottants.hpp"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>
#include <type_traits>

#include "app/core_logic/panier.hpp"
#include "support/tirages.hpp"

namespace {

// Le même résultat que libm au bit près, ou l'appel et les deux résultats.
template <typename Reel, typename... Operandes>
testing::AssertionResult auBitPres(const char* nom, Reel attendu, Reel calcule,
                                   Operandes... operandes) {
  using Bits = std::conditional_t<sizeof(Reel) == 8, std::uint64_t, std::uint32_t>;
  if (std::bit_cast<Bits>(attendu) == std::bit_cast<Bits>(calcule)) {
    return testing::AssertionSuccess();
  }
  // Un seul flux : chaque << d'un AssertionResult en ouvre un neuf, où
  // std::hexfloat ne tiendrait pas.
  testing::Message appel;
  appel << std::hexfloat << nom << "(";
  const char* separateur = "";
  ((appel << separateur << operandes, separateur = ", "), ...);
  appel << ") : libm " << attendu << ", programme " << calcule;
  return testing::AssertionFailure() << appel;
}

testing::AssertionResult memeFma(double x, double y, double z) {
  return auBitPres("fma", std::fma(x, y, z), flottants::fma(x, y, z), x, y, z);
}

testing::AssertionResult memeFmaf(float x, float y, float z) {
  return auBitPres("fmaf", std::fma(x, y, z), flottants::fmaf(x, y, z), x, y, z);
}

testing::AssertionResult memeNearbyint(double x) {
  return auBitPres("nearbyint", std::nearbyint(x), flottants::nearbyint(x), x);
}

// Les opérandes des mouvements de la propriété de la cagnotte (ajout,
// changements de quantité aller et retour, retrait), à chaque étape.
TEST(Flottants, FmaCommeLibmSurLesMouvementsDeLaCagnotte) {
  essai::TiragesDeCagnotte tirage(2026);
  for (int i = 0; i < 300000; ++i) {
    const auto [cagnotte, prix, quantite, autre] = tirage.suivant();
    const float ligne = prix * static_cast<float>(quantite);
    const float ecart = static_cast<float>(quantite) - static_cast<float>(autre);
    const auto apres = [](double part, float montant, float solde) {
      return static_cast<float>(
          std::fma(part, static_cast<double>(montant), static_cast<double>(solde)));
    };
    float solde = cagnotte;
    for (const auto& [part, montant] :
         {std::pair{TAUX_CAGNOTTE, ligne}, std::pair{-TAUX_CAGNOTTE, ecart * prix},
          std::pair{-TAUX_CAGNOTTE, -ecart * prix}, std::pair{-TAUX_CAGNOTTE, ligne}}) {
      ASSERT_TRUE(memeFma(part, static_cast<double>(montant), static_cast<double>(solde)));
      solde = apres(part, montant, solde);
    }
  }
}

// Les totaux du panier : chaque ligne ajoutée par un fma en simple précision,
// sur des paniers pleins de prix, poids et volumes au centime.
TEST(Flottants, FmafCommeLibmSurLesTotauxDuPanier) {
  essai::TiragesDeCagnotte tirage(30);
  std::mt19937 quantites(30);
  for (int panier = 0; panier < 20000; ++panier) {
    float total = 0;
    for (int ligne = 0; ligne < TAILLE_MAX; ++ligne) {
      const float unitaire = tirage.montant(ligne % 2 == 0 ? 10000 : 10000000);
      const auto nombre = static_cast<float>(1 + quantites() % 1000);
      ASSERT_TRUE(memeFmaf(unitaire, nombre, total));
      total = std::fma(unitaire, nombre, total);
    }
  }
}

// Le jugement au centime de la caisse : les valeurs de sa propriété (moitiés
// exactes, voisins de chaque demi-centime jusqu'à 3, montants au hasard),
// fois 100.
TEST(Flottants, NearbyintCommeLibmAuCentimeDeLaCaisse) {
  for (int centimes = 0; centimes <= 300; ++centimes) {
    const float valeur = static_cast<float>(centimes) / 100.0f + 0.005f;
    for (const float voisin :
         {std::nextafter(valeur, 0.0f), valeur, std::nextafter(valeur, 10.0f)}) {
      ASSERT_TRUE(memeNearbyint(static_cast<double>(voisin) * 100.0));
      ASSERT_TRUE(memeNearbyint(-static_cast<double>(voisin) * 100.0));
    }
  }
  for (const float valeur :
       {0.0f, -0.0f, 0.125f, 0.375f, 0.395f, 2.675f, 1.005f, 99.995f, 1e-45f}) {
    ASSERT_TRUE(memeNearbyint(static_cast<double>(valeur) * 100.0));
  }
  std::mt19937_64 hasard(2026);
  std::uniform_real_distribution<float> montant(0.0f, 50.0f);
  for (int i = 0; i < 100000; ++i) {
    ASSERT_TRUE(memeNearbyint(static_cast<double>(montant(hasard)) * 100.0));
  }
}

// Au-delà des montants : tout exposant, les annulations, les sous-normaux,
// les dépassements et les bornes de chaque chemin.
double auHasard(std::mt19937_64& hasard, int exposantMin, int exposantMax) {
  const auto mantisse = static_cast<double>(hasard() >> 11) / 9007199254740992.0 + 0.5;
  const int exposant =
      exposantMin +
      static_cast<int>(hasard() % static_cast<std::uint64_t>(exposantMax - exposantMin + 1));
  return (hasard() % 2 == 0 ? 1 : -1) * std::ldexp(mantisse, exposant);
}

TEST(Flottants, FmaCommeLibmPourTousLesExposants) {
  std::mt19937_64 hasard(7);
  for (int i = 0; i < 2'000'000; ++i) {
    double x = 0;
    double y = 0;
    double z = 0;
    switch (i % 4) {
      case 0:  // bits quelconques, non finis compris
        x = std::bit_cast<double>(hasard());
        y = std::bit_cast<double>(hasard());
        z = std::bit_cast<double>(hasard());
        break;
      case 1:  // des ordres de grandeur voisins
        x = auHasard(hasard, -60, 60);
        y = auHasard(hasard, -60, 60);
        z = auHasard(hasard, -120, 120);
        break;
      case 2:  // z annule presque le produit
        x = auHasard(hasard, -30, 30);
        y = auHasard(hasard, -30, 30);
        z = -x * y * (1 + std::ldexp(static_cast<double>(hasard() % 64) - 32, -52));
        break;
      default:  // sous-normaux et dépassements
        x = auHasard(hasard, -1074, 1023);
        y = auHasard(hasard, -600, 600);
        z = auHasard(hasard, -1074, 1023);
        break;
    }
    if (std::isnan(std::fma(x, y, z))) continue;  // la charge d'un NaN n'est pas promise
    ASSERT_TRUE(memeFma(x, y, z));
  }
  constexpr double kMin = std::numeric_limits<double>::denorm_min();
  constexpr double kMax = std::numeric_limits<double>::max();
  const double bornes[][3] = {{1, 1, 0},
                              {1, 1, -1},
                              {-1, 1, 1},
                              {kMin, 0.5, 0},
                              {kMin, 0.5, kMin},
                              {kMin, 1.5, 0},
                              {kMax, 2, -kMax},
                              {kMax, 1, kMax},
                              {0x1p-1022, 0x1p-1, 0},
                              {0x1p-600, 0x1p-600, 0x1p-1074},
                              {1 + 0x1p-52, 1 - 0x1p-53, -1},
                              {0.1, 3.0, -0.3},
                              {-0.0, 1, 0},
                              {0, -1, -0.0},
                              {1e308, 1e308, -1e308},
                              // 1 + 2^-53 + 2^-131 : au-dessus du milieu par un bit qui
                              // n'est plus que le bit collant du produit aligné.
                              {0x1p-53 * (1 + 0x1p-26), 1 - 0x1p-26 + 0x1p-52, 1},
                              {-0x1p-53 * (1 + 0x1p-26), 1 - 0x1p-26 + 0x1p-52, -1},
                              {0x1p-53 * (1 + 0x1p-26), 1 - 0x1p-26 + 0x1p-52, 1 + 0x1p-51}};
  for (const auto& [x, y, z] : bornes) EXPECT_TRUE(memeFma(x, y, z));
}

// La somme en double tombe sur le milieu de deux floats dont la vraie valeur
// s'écarte de moins d'un ulp de double : x y = 2^-24 (1 - 2^-2j), 2j > 29, à
// côté de z = 1 + m 2^-23, à toutes les échelles et des deux signes. Arrondie
// deux fois, elle irait au pair ; le fma va du côté de la vraie valeur.
TEST(Flottants, FmafQuandLaSommeEnDoubleTombeSurUnMilieu) {
  for (int j = 15; j <= 23; ++j) {
    for (int m = 0; m < 4; ++m) {
      for (int echelle = -100; echelle <= 100; echelle += 25) {
        for (const float signe : {1.0f, -1.0f}) {
          const float x = signe * std::ldexp(1 + std::ldexp(1.0f, -j), echelle - 24);
          const float y = 1 - std::ldexp(1.0f, -j);
          const float z = signe * std::ldexp(1 + std::ldexp(static_cast<float>(m), -23), echelle);
          EXPECT_TRUE(memeFmaf(x, y, z));
          EXPECT_TRUE(memeFmaf(x, -y, -z));
        }
      }
    }
  }
}

TEST(Flottants, FmafEtNearbyintCommeLibmPourToutesValeurs) {
  std::mt19937_64 hasard(11);
  for (int i = 0; i < 2'000'000; ++i) {
    const auto tire = hasard();
    auto x = std::bit_cast<float>(static_cast<std::uint32_t>(tire));
    auto y = std::bit_cast<float>(static_cast<std::uint32_t>(tire >> 32));
    auto z = std::bit_cast<float>(static_cast<std::uint32_t>(hasard()));
    if (i % 2 == 0) z = -x * y * (1 + std::ldexp(static_cast<float>(tire % 16) - 8, -23));
    if (!std::isnan(std::fma(x, y, z))) {
      ASSERT_TRUE(memeFmaf(x, y, z));
    }
    const double v = i % 2 == 0 ? std::bit_cast<double>(hasard())
                                : std::ldexp(static_cast<double>(hasard() % 4096), -1 - i % 12) *
                                      (i % 4 == 1 ? -1 : 1);
    if (!std::isnan(v)) {
      ASSERT_TRUE(memeNearbyint(v));
    }
  }
  for (const double v :
       {0.5, 1.5, 2.5, -0.5, -1.5, 0x1p52, 0x1p52 - 0.5, -0x1p52 + 0.5, 0x1p53, 0.49999999999999994,
        -0.49999999999999994, 1e300, std::numeric_limits<double>::infinity()}) {
    EXPECT_TRUE(memeNearbyint(v));
  }
}

}  // namespace
