// La lecture des nombres et des mots, et l'écriture formatée.

#include "app/console/console.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>

#include "support/execution.hpp"

namespace {

// Fait lire `texte` par la console comme s'il était tapé.
class Saisie {
 public:
  explicit Saisie(const std::string& texte) : original_(::dup(STDIN_FILENO)) {
    const std::string chemin = dossier_.chemin() + "/entree";
    essai::ecrireFichier(chemin, texte);
    const int descripteur = ::open(chemin.c_str(), O_RDONLY);
    ::dup2(descripteur, STDIN_FILENO);
    ::close(descripteur);
    console::reprendreEntree();
  }
  ~Saisie() {
    ::dup2(original_, STDIN_FILENO);
    ::close(original_);
    console::reprendreEntree();
  }

 private:
  essai::DossierTemporaire dossier_;
  int original_;
};

std::string motSuivant() {
  std::array<char, 64> mot{};
  try {
    console::lireMot(mot);
  } catch (const console::FinDeSaisie&) {
    return "<fin>";
  }
  return mot.data();
}

struct CasReel {
  const char* tape;
  bool lu;
  double valeur;      // si lu
  const char* suite;  // mot suivant ce que la lecture a laissé
};

void PrintTo(const CasReel& cas, std::ostream* flux) { *flux << '"' << cas.tape << '"'; }

class LectureReel : public testing::TestWithParam<CasReel> {};

TEST_P(LectureReel, CommeScanfSaufLesNonFinis) {
  const CasReel& cas = GetParam();
  Saisie saisie(cas.tape);
  float valeur = -7;
  EXPECT_EQ(console::lireReel(valeur), cas.lu);
  if (cas.lu) {
    EXPECT_EQ(valeur, static_cast<float>(cas.valeur));
  } else {
    EXPECT_EQ(valeur, -7.0f) << "rien n'est stocké sur un refus";
  }
  EXPECT_EQ(motSuivant(), cas.suite);
}

INSTANTIATE_TEST_SUITE_P(
    Grammaire, LectureReel,
    testing::Values(CasReel{"12abc", true, 12, "abc"}, CasReel{"5,5", true, 5, ",5"},
                    CasReel{"1e2 x", true, 100, "x"}, CasReel{"  \n\n 0 x", true, 0, "x"},
                    CasReel{"-0.5 x", true, -0.5, "x"}, CasReel{"1.5.3", true, 1.5, ".3"},
                    CasReel{".5x", true, 0.5, "x"}, CasReel{"-.5 x", true, -0.5, "x"},
                    CasReel{"1e x", true, 1, "x"}, CasReel{"1e+x", true, 1, "x"},
                    CasReel{"1.e3 x", true, 1000, "x"}, CasReel{"0x1.8p1x", true, 3, "x"},
                    CasReel{"0X1P-2q", true, 0.25, "q"}, CasReel{"1e-50 x", true, 0, "x"},
                    CasReel{"3.456 x", true, 3.456, "x"}, CasReel{". x", false, 0, "x"},
                    CasReel{"- x", false, 0, "x"}, CasReel{"abc", false, 0, "abc"},
                    CasReel{"e5", false, 0, "e5"}, CasReel{"0x x", false, 0, "x"},
                    CasReel{"+-3", false, 0, "-3"},
                    // Non finis : refusés comme un texte qui n'est pas un nombre.
                    CasReel{"nan x", false, 0, "x"}, CasReel{"inf x", false, 0, "x"},
                    CasReel{"-infinity x", false, 0, "x"}, CasReel{"1e39 x", false, 0, "x"},
                    CasReel{"3.5e38 x", false, 0, "x"}, CasReel{"3.4e38 x", true, 3.4e38, "x"}));

// "%f" sur "n" suivi d'un retour à la ligne : le retour à la ligne reste, et le
// vidage de ligne du refus ne mange pas la réponse suivante.
TEST(LectureReel, UnRefusNeMangeJamaisLaLigneSuivante) {
  for (const char* tape : {"n\n5\n", "infin\n5\n", "na\n5\n", "-\n5\n", "+.\n5\n"}) {
    Saisie saisie(tape);
    float valeur = 0;
    EXPECT_FALSE(console::lireReel(valeur)) << tape;
    console::viderLigne();
    int suivant = 0;
    EXPECT_TRUE(console::lireEntier(suivant)) << tape;
    EXPECT_EQ(suivant, 5) << tape;
  }
}

TEST(LectureReel, LaFinDeLEntreeAvantToutNombreTermineLaSaisie) {
  Saisie saisie("   \n\n  ");
  float valeur = 0;
  EXPECT_THROW(console::lireReel(valeur), console::FinDeSaisie);
  // Et elle le reste.
  int entier = 0;
  EXPECT_THROW(console::lireEntier(entier), console::FinDeSaisie);
}

TEST(LectureReel, UnDoubleGardeSaPrecision) {
  Saisie saisie("0.1 1e300 1e400 x");
  double valeur = 0;
  ASSERT_TRUE(console::lireDouble(valeur));
  EXPECT_EQ(valeur, 0.1);
  ASSERT_TRUE(console::lireDouble(valeur));
  EXPECT_EQ(valeur, 1e300);
  EXPECT_FALSE(console::lireDouble(valeur));
  EXPECT_EQ(motSuivant(), "x");
}

struct CasEntier {
  const char* tape;
  bool lu;
  int valeur;
  const char* suite;
};

void PrintTo(const CasEntier& cas, std::ostream* flux) { *flux << '"' << cas.tape << '"'; }

class LectureEntier : public testing::TestWithParam<CasEntier> {};

TEST_P(LectureEntier, DecimalSur32Bits) {
  const CasEntier& cas = GetParam();
  Saisie saisie(cas.tape);
  int valeur = -7;
  EXPECT_EQ(console::lireEntier(valeur), cas.lu);
  EXPECT_EQ(valeur, cas.lu ? cas.valeur : -7);
  EXPECT_EQ(motSuivant(), cas.suite);
}

INSTANTIATE_TEST_SUITE_P(
    Grammaire, LectureEntier,
    testing::Values(CasEntier{"12abc", true, 12, "abc"}, CasEntier{"3.7", true, 3, ".7"},
                    CasEntier{"+5 x", true, 5, "x"}, CasEntier{"  -0 x", true, 0, "x"},
                    CasEntier{"0x10", true, 0, "x10"}, CasEntier{"007 x", true, 7, "x"},
                    CasEntier{"2147483647 x", true, std::numeric_limits<int>::max(), "x"},
                    CasEntier{"-2147483648 x", true, std::numeric_limits<int>::min(), "x"},
                    CasEntier{"2147483648 x", false, 0, "x"},
                    CasEntier{"-2147483649 x", false, 0, "x"},
                    CasEntier{"99999999999999999999999999 x", false, 0, "x"},
                    CasEntier{"00000000000000000000000000012 x", true, 12, "x"},
                    CasEntier{"- x", false, 0, "x"}, CasEntier{"--5", false, 0, "-5"},
                    CasEntier{"abc", false, 0, "abc"}));

TEST(LectureEntier, LaFinDeLEntreeLeveFinDeSaisie) {
  Saisie saisie("\n \t\n");
  int valeur = 0;
  EXPECT_THROW(console::lireEntier(valeur), console::FinDeSaisie);
}

TEST(LectureMot, GardeSaPlaceEtConsommeToutLeMot) {
  Saisie saisie(std::string(100000, 'a') + " suite\n");
  std::array<char, 22> mot{};
  EXPECT_EQ(console::lireMot(mot), 21u);
  EXPECT_EQ(std::string(mot.data()), std::string(21, 'a'));
  EXPECT_EQ(motSuivant(), "suite");
  EXPECT_EQ(motSuivant(), "<fin>");
}

TEST(ViderLigne, JetteJusquAuRetourALaLigneCompris) {
  Saisie saisie("reste de ligne\nsuivante\n");
  console::viderLigne();
  EXPECT_EQ(motSuivant(), "suivante");
  console::viderLigne();
  console::viderLigne();  // à la fin de l'entrée : sans effet ni attente
  EXPECT_EQ(motSuivant(), "<fin>");
}

TEST(LectureAcceptee, RefusJusquAUneValeurAcceptee) {
  Saisie saisie("-3 4\nabc\n0 reste\n");
  int plaintes = 0;
  const int lu = console::lireEntierAccepte([](int v) { return v >= 0; }, [&] { ++plaintes; });
  EXPECT_EQ(lu, 0);
  EXPECT_EQ(plaintes, 2);
  EXPECT_EQ(motSuivant(), "reste");
}

// --- Écriture ---------------------------------------------------------------

std::string capturer(void (*ecrire)()) {
  testing::internal::CaptureStdout();
  ecrire();
  console::vider();
  return testing::internal::GetCapturedStdout();
}

TEST(Ecriture, DeuxDecimalesCommePrintfPourToutReelSimple) {
  std::mt19937 hasard(12345);
  std::string attendus;
  testing::internal::CaptureStdout();
  for (int i = 0; i < 200000; ++i) {
    const auto bits = static_cast<std::uint32_t>(hasard());
    float valeur = 0;
    std::memcpy(&valeur, &bits, sizeof valeur);
    if (i % 2 == 0)
      valeur = static_cast<float>(static_cast<int>(hasard() % 2000001) - 1000000) / 1000.0f;
    if (i % 7 == 0)
      valeur = static_cast<float>(static_cast<int>(hasard() % 20001)) / 8.0f;  // demis exacts
    std::array<char, 512> attendu{};
    std::snprintf(attendu.data(), attendu.size(), "%.2f\n", static_cast<double>(valeur));
    attendus += attendu.data();
    console::ecrire("%.2f\n", valeur);
  }
  console::vider();
  const std::string obtenus = testing::internal::GetCapturedStdout();
  ASSERT_EQ(obtenus.size(), attendus.size());
  // Comparaison ligne à ligne, pour nommer la première valeur fautive.
  std::size_t debut = 0;
  while (debut < attendus.size()) {
    const std::size_t fin = attendus.find('\n', debut);
    ASSERT_EQ(obtenus.substr(debut, fin - debut), attendus.substr(debut, fin - debut));
    debut = fin + 1;
  }
}

// Les bornes du calcul en entiers des centièmes, et le cas général au-delà.
TEST(Ecriture, DeuxDecimalesAuxBornesCommePrintf) {
  const float valeurs[] = {0.0f,
                           -0.0f,
                           0.005f,
                           0.015f,
                           0.125f,
                           0.375f,
                           -0.125f,
                           2.675f,
                           1.005f,
                           -0.001f,
                           1e-45f,
                           1.17549435e-38f,
                           0.99999994f,
                           99.995f,
                           4294967296.0f,
                           36028797018963968.0f,
                           72057594037927936.0f,
                           3.4028235e38f,
                           -3.4028235e38f,
                           16777215.0f};
  std::string attendus;
  testing::internal::CaptureStdout();
  for (const float valeur : valeurs) {
    std::array<char, 512> attendu{};
    std::snprintf(attendu.data(), attendu.size(), "%.2f|", static_cast<double>(valeur));
    attendus += attendu.data();
    console::ecrire("%.2f|", valeur);
  }
  console::vider();
  EXPECT_EQ(testing::internal::GetCapturedStdout(), attendus);
}

TEST(Ecriture, EntiersTextesEtLitterauxTelsQuels) {
  const std::string obtenu = capturer([] {
    console::ecrire("\t %d\t  %.2f|%s|%d\n", -2147483647 - 1, 0.125f, "é%d", 42);
    console::ecrire("sans conversion\n");
  });
  EXPECT_EQ(obtenu, "\t -2147483648\t  0.12|é%d|42\nsans conversion\n");
}

TEST(Ecriture, NonFinisCommePrintf) {
  const std::string obtenu = capturer([] {
    console::ecrire("%.2f %.2f %.2f", std::numeric_limits<float>::infinity(),
                    -std::numeric_limits<float>::infinity(), -0.001f);
  });
  EXPECT_EQ(obtenu, "inf -inf -0.00");
}

TEST(Ecriture, UnLongTexteSortEntier) {
  static const std::string long_(200000, 'x');
  const std::string obtenu = capturer([] { console::ecrire("[%s]", long_.c_str()); });
  EXPECT_EQ(obtenu, "[" + long_ + "]");
}

}  // namespace
