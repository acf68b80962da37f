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
#include <optional>
#include <random>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/interface/interface_client.hpp"
#include "support/ecrans.hpp"
#include "support/entree_memoire.hpp"
#include "support/execution.hpp"
#include "support/sortie_memoire.hpp"

namespace {

// Fait lire `texte` par la console comme s'il était tapé d'avance.
using Saisie = essai::EntreeMemoire;

// Met `descripteur` (repris ici) à la place de l'entrée standard, lue par la
// source du programme depuis le début.
class DescripteurEnEntree {
 public:
  explicit DescripteurEnEntree(int descripteur) : original_(::dup(STDIN_FILENO)) {
    ::dup2(descripteur, STDIN_FILENO);
    ::close(descripteur);
  }
  ~DescripteurEnEntree() {
    ::dup2(original_, STDIN_FILENO);
    ::close(original_);
  }
  DescripteurEnEntree(const DescripteurEnEntree&) = delete;
  DescripteurEnEntree& operator=(const DescripteurEnEntree&) = delete;

 private:
  int original_;
  console::SourceSysteme systeme_;
  console::EntreeRemplacee entree_{systeme_};
};

std::string motSuivant() {
  std::array<char, 64> mot{};
  if (const std::optional<std::size_t> gardes = console::lireMot(mot)) {
    return {mot.data(), *gardes};
  }
  return console::entreeFinie() ? "<fin>" : "<reprise>";
}

struct CasReel {
  const char* tape;
  bool lu;
  double valeur;      // si lu
  const char* suite;  // mot suivant ce que la lecture a laissé
};

void PrintTo(const CasReel& cas, std::ostream* flux) { *flux << '"' << cas.tape << '"'; }

class LectureReel : public testing::TestWithParam<CasReel> {};

// Plus de 1023 caractères : refusé, mais lu jusqu'au bout comme le lit "%f",
// signe de l'exposant compris.
const std::string kReelTropLong = "1" + std::string(1023, '0') + "e-5 x";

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
                    CasReel{"3.5e38 x", false, 0, "x"}, CasReel{"3.4e38 x", true, 3.4e38, "x"},
                    CasReel{kReelTropLong.c_str(), false, 0, "x"}));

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
  EXPECT_FALSE(console::lireReel(valeur));
  EXPECT_TRUE(console::entreeFinie());
  // Et elle le reste.
  int entier = 0;
  EXPECT_FALSE(console::lireEntier(entier));
  EXPECT_TRUE(console::entreeFinie());
  std::array<char, 8> mot{};
  EXPECT_FALSE(console::lireMot(mot).has_value());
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

// Un refus n'est pas la fin : seule une lecture qui ne trouve plus rien la dit.
TEST(LectureEntier, LaFinDeLEntreeSeDitAutrementQuUnRefus) {
  Saisie saisie("abc\n \t\n");
  int valeur = 7;
  EXPECT_FALSE(console::lireEntier(valeur));
  EXPECT_FALSE(console::entreeFinie());
  console::viderLigne();
  EXPECT_FALSE(console::lireEntier(valeur));
  EXPECT_TRUE(console::entreeFinie());
  EXPECT_EQ(valeur, 7);
}

// La fin de l'entrée au milieu des refus : lireAccepte ne rend rien, sans
// plainte de plus ; la dernière valeur refusée a eu la sienne.
TEST(LectureAcceptee, LaFinDeLEntreeNeRendRienEtNeSePlaintPas) {
  Saisie saisie("-1\nabc");
  essai::SortieMemoire ecrit;
  const std::optional<int> lu =
      console::lireAccepte<int>([](int v) { return v >= 0; }, [] { console::ecrire("non;"); });
  EXPECT_FALSE(lu.has_value());
  EXPECT_TRUE(console::entreeFinie());
  console::vider();
  EXPECT_EQ(ecrit.sortie(), "non;non;");
}

TEST(LectureMot, GardeSaPlaceEtConsommeToutLeMot) {
  Saisie saisie(std::string(100000, 'a') + " suite\n");
  std::array<char, 22> mot{};
  EXPECT_EQ(console::lireMot(mot), 21u);
  EXPECT_EQ(std::string(mot.data()), std::string(21, 'a'));
  EXPECT_EQ(motSuivant(), "suite");
  EXPECT_EQ(motSuivant(), "<fin>");
}

// Une saisie qui arrive par morceaux ; un morceau absent est une reprise
// après Ctrl-Z et fg : la lecture qui l'atteint ne rend aucun octet.
class SaisieAvecReprises final : public console::Source {
 public:
  explicit SaisieAvecReprises(std::vector<std::optional<std::string>> morceaux)
      : morceaux_(std::move(morceaux)) {}
  SaisieAvecReprises(const SaisieAvecReprises&) = delete;
  SaisieAvecReprises& operator=(const SaisieAvecReprises&) = delete;

  Lu lire(std::span<char> tampon) override {
    if (suivant_ == morceaux_.size()) return {};
    const std::optional<std::string>& morceau = morceaux_[suivant_++];
    if (!morceau) return {.reprise = true};
    std::memcpy(tampon.data(), morceau->data(), morceau->size());
    return {.octets = morceau->size()};
  }

 private:
  std::vector<std::optional<std::string>> morceaux_;
  std::size_t suivant_ = 0;
  console::EntreeRemplacee remplacee_{*this};
};

// Une reprise rend la saisie masquée à son début : l'invite revient une fois
// par reprise, et ce qui était déjà lu du mot est jeté, comme le terminal l'a
// jeté. Une reprise qui vient après la fin du mot ne le touche pas ; la
// lecture suivante, d'un nombre, ne la voit pas.
TEST(SaisieMasquee, UneRepriseRemontreLInviteEtLeMotSeRetapeEnEntier) {
  const std::optional<std::string> reprise;
  const struct {
    const char* quoi;
    std::vector<std::optional<std::string>> morceaux;
    std::string mot;
    int invites;
  } cas[] = {
      {"avant tout octet", {reprise, "magasin\n7\n"}, "magasin", 2},
      {"après des blancs", {" \n", reprise, " magasin\n7\n"}, "magasin", 2},
      {"au milieu du mot", {"mag", reprise, "magasin\n7\n"}, "magasin", 2},
      {"deux fois en chemin", {"m", reprise, "ma", reprise, "magasin\n7\n"}, "magasin", 3},
      {"le mot fini", {"magasin\n", reprise, "7\n"}, "magasin", 1},
  };
  for (const auto& [quoi, morceaux, mot, invites] : cas) {
    SaisieAvecReprises saisie(morceaux);
    essai::SortieMemoire ecrit;
    std::array<char, 22> lu{};
    std::size_t gardes = 0;
    {
      const console::SaisieMasquee masquee("Mot de passe : ");
      gardes = masquee.lireMot(lu).value_or(0);
    }
    EXPECT_EQ(std::string(lu.data(), gardes), mot) << quoi;
    EXPECT_EQ(ecrit.sortie(), essai::repete("Mot de passe : ", invites)) << quoi;
    int suivant = 0;
    EXPECT_TRUE(console::lireEntier(suivant)) << quoi;
    EXPECT_EQ(suivant, 7) << quoi;
  }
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
  const std::optional<int> lu =
      console::lireAccepte<int>([](int v) { return v >= 0; }, [&] { ++plaintes; });
  EXPECT_EQ(lu, 0);
  EXPECT_EQ(plaintes, 2);
  EXPECT_EQ(motSuivant(), "reste");
}

// --- Écriture ---------------------------------------------------------------

TEST(Ecriture, DeuxDecimalesCommePrintfPourToutReelSimple) {
  std::mt19937 hasard(12345);
  std::string attendus;
  essai::SortieMemoire ecrit;
  for (int i = 0; i < 200000; ++i) {
    const auto bits = static_cast<std::uint32_t>(hasard());
    float valeur = 0;
    std::memcpy(&valeur, &bits, sizeof valeur);
    if (i % 2 == 0)
      valeur = static_cast<float>(static_cast<int>(hasard() % 2000001) - 1000000) / 1000.0f;
    if (i % 7 == 0)
      valeur = static_cast<float>(static_cast<int>(hasard() % 20001)) / 8.0f;  // demis exacts
    std::array<char, 512> attendu{};
    ASSERT_GT(std::snprintf(attendu.data(), attendu.size(), "%.2f\n", static_cast<double>(valeur)),
              0);
    attendus += attendu.data();
    console::ecrire("%.2f\n", valeur);
  }
  const std::string obtenus = ecrit.sortie();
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
  essai::SortieMemoire ecrit;
  for (const float valeur : valeurs) {
    std::array<char, 512> attendu{};
    ASSERT_GT(std::snprintf(attendu.data(), attendu.size(), "%.2f|", static_cast<double>(valeur)),
              0);
    attendus += attendu.data();
    console::ecrire("%.2f|", valeur);
  }
  EXPECT_EQ(ecrit.sortie(), attendus);
}

TEST(Ecriture, EntiersTextesEtLitterauxTelsQuels) {
  essai::SortieMemoire ecrit;
  console::ecrire("\t %d\t  %.2f|%s|%d\n", -2147483647 - 1, 0.125f, "é%d", 42);
  console::ecrire("sans conversion\n");
  EXPECT_EQ(ecrit.sortie(), "\t -2147483648\t  0.12|é%d|42\nsans conversion\n");
  EXPECT_EQ(ecrit.erreur(), "");
}

TEST(Ecriture, NonFinisCommePrintf) {
  essai::SortieMemoire ecrit;
  console::ecrire("%.2f %.2f %.2f", std::numeric_limits<float>::infinity(),
                  -std::numeric_limits<float>::infinity(), -0.001f);
  EXPECT_EQ(ecrit.sortie(), "inf -inf -0.00");
}

TEST(Ecriture, UnLongTexteSortEntier) {
  const std::string long_(200000, 'x');
  essai::SortieMemoire ecrit;
  console::ecrire("[%s]", long_.c_str());
  EXPECT_EQ(ecrit.sortie(), "[" + long_ + "]");
}

// Les morceaux d'un format se copient par mots qui se chevauchent : chaque
// longueur écrit ses octets, tous, et rien au-delà.
TEST(Ecriture, UnMorceauDeToutesLongueursSeCopieTelQuel) {
  std::array<char, 128> source{};
  for (std::size_t i = 0; i < source.size(); ++i) source[i] = static_cast<char>('A' + i % 53);
  for (std::size_t n = 0; n <= 100; ++n) {
    std::array<char, 128> vers{};
    vers.fill('.');
    const char* fin = console::detail::copier(vers.data(), {source.data(), n});
    EXPECT_EQ(fin, vers.data() + n);
    EXPECT_EQ(std::string_view(vers.data(), n), std::string_view(source.data(), n)) << n;
    EXPECT_EQ(std::string_view(vers.data() + n, vers.size() - n), std::string(vers.size() - n, '.'))
        << n;
  }
}

// --- Quand la sortie part ------------------------------------------------------

// Chaque envoi reçu jusqu'ici, précédé de son flux : ce qu'un terminal a montré.
std::string journal(const essai::SortieMemoire& ecrit) {
  std::string texte;
  for (const essai::SortieMemoire::Envoi& envoi : ecrit.envois()) {
    texte += envoi.flux == console::Flux::sortie ? "[sortie]" : "[erreur]";
    texte += envoi.octets;
  }
  return texte;
}

TEST(Vidage, LaSortieEnAttentePartAvantChaqueErreur) {
  essai::SortieMemoire ecrit;
  console::ecrire("invite ");
  console::ecrire("%d ", 1);
  EXPECT_EQ(journal(ecrit), "") << "rien ne part sans raison";
  console::ecrireErreur("erreur %d\n", 2);
  console::ecrire("suite");
  EXPECT_EQ(journal(ecrit), "[sortie]invite 1 [erreur]erreur 2\n");
  console::vider();
  EXPECT_EQ(journal(ecrit), "[sortie]invite 1 [erreur]erreur 2\n[sortie]suite");
}

TEST(Vidage, UnTamponPleinPartSansAttendre) {
  const std::string ligne(1000, 'x');
  essai::SortieMemoire ecrit;
  for (int i = 0; i < 200; ++i) console::ecrire("%s\n", ligne.c_str());
  // 200 200 octets : trois tampons pleins de 64 Kio sont partis, le reste attend.
  ASSERT_EQ(ecrit.envois().size(), 3u);
  for (const essai::SortieMemoire::Envoi& envoi : ecrit.envois()) {
    EXPECT_EQ(envoi.octets.size(), std::size_t{1} << 16);
  }
  EXPECT_EQ(ecrit.sortie().size(), 200200u);
}

// Chaque envoi dit combien de ses premiers octets précèdent la dernière
// réponse lue (l'écran d'avant, qu'un signal de fin laisse tomber) : tout ce
// qui était écrit quand la dernière lecture a commencé, rien de ce qui suit,
// et rien une fois parti. L'erreur standard n'en a jamais.
TEST(Vidage, ChaqueEnvoiDitCeQuiPrecedeLaDerniereReponseLue) {
  using Envoi = essai::SortieMemoire::Envoi;
  constexpr console::Flux kSortie = console::Flux::sortie;
  constexpr console::Flux kErreur = console::Flux::erreur;
  Saisie saisie("1 2\n3\n4\n");
  essai::SortieMemoire ecrit;
  int valeur = 0;
  console::ecrire("menu ");
  ASSERT_TRUE(console::lireEntier(valeur));
  console::ecrire("liste ");
  ASSERT_TRUE(console::lireEntier(valeur));
  console::ecrire("menu ");
  console::vider();
  console::ecrire("suite ");
  console::ecrireErreur("plainte ");
  ASSERT_TRUE(console::lireEntier(valeur));
  console::ecrire("menu ");
  // Un tampon plein part en chemin : la marque ne vaut que pour lui.
  ASSERT_TRUE(console::lireEntier(valeur));
  const std::string plein((1 << 16) - 5, 'x');
  console::ecrire("%s", plein.c_str());
  console::ecrire("fin");
  console::vider();
  const std::vector<Envoi> attendus = {
      {kSortie, "menu liste menu ", 11}, {kSortie, "suite ", 0}, {kErreur, "plainte ", 0},
      {kSortie, "menu " + plein, 5},     {kSortie, "fin", 0},
  };
  ASSERT_EQ(ecrit.envois().size(), attendus.size());
  for (std::size_t i = 0; i < attendus.size(); ++i) {
    const Envoi& envoi = ecrit.envois()[i];
    EXPECT_EQ(envoi.flux, attendus[i].flux) << "envoi " << i;
    EXPECT_TRUE(envoi.octets == attendus[i].octets)
        << "envoi " << i << " : " << envoi.octets.size() << " octets, « "
        << essai::visible(envoi.octets.substr(0, 40)) << " »";
    EXPECT_EQ(envoi.anciens, attendus[i].anciens) << "envoi " << i;
  }
}

// Une source qui rend un octet à la fois : nombres et mots passent d'un
// remplissage du tampon au suivant sans rien perdre ni doubler.
TEST(EntreeRemplacee, UnNombreCoupeEntreDeuxLecturesResteEntier) {
  essai::EntreeMemoire saisie("  -12345 6.25\nmot suivant", 1);
  int entier = 0;
  ASSERT_TRUE(console::lireEntier(entier));
  EXPECT_EQ(entier, -12345);
  float reel = 0;
  ASSERT_TRUE(console::lireReel(reel));
  EXPECT_EQ(reel, 6.25f);
  EXPECT_EQ(motSuivant(), "mot");
  EXPECT_EQ(motSuivant(), "suivant");
  EXPECT_EQ(motSuivant(), "<fin>");
}

// Chaque remplacement repart de zéro : ni la fin de l'entrée ni un reste de
// ligne d'une source ne passent à la suivante, ni à celle d'avant.
TEST(EntreeRemplacee, ChaqueSourceRepartDeZero) {
  essai::EntreeMemoire premiere("1 reste de ligne");
  int valeur = 0;
  ASSERT_TRUE(console::lireEntier(valeur));
  EXPECT_EQ(valeur, 1);
  {
    essai::EntreeMemoire vide("");
    EXPECT_FALSE(console::lireEntier(valeur));
    EXPECT_TRUE(console::entreeFinie());
  }
  {
    essai::EntreeMemoire seconde("2\n");
    EXPECT_FALSE(console::entreeFinie());
    ASSERT_TRUE(console::lireEntier(valeur));
    EXPECT_EQ(valeur, 2);
  }
  // La première avait tout donné d'un coup : ce que la console en gardait est
  // oublié aussi.
  EXPECT_EQ(motSuivant(), "<fin>");
}

// Le dossier de travail de l'essai, le temps d'une visite jouée sur place.
class DansLeDossier {
 public:
  explicit DansLeDossier(const std::string& dossier) : avant_(::open(".", O_RDONLY | O_DIRECTORY)) {
    if (::chdir(dossier.c_str()) != 0) ADD_FAILURE() << "chdir " << dossier;
  }
  ~DansLeDossier() {
    if (::fchdir(avant_) != 0) ADD_FAILURE() << "fchdir";
    ::close(avant_);
  }
  DansLeDossier(const DansLeDossier&) = delete;
  DansLeDossier& operator=(const DansLeDossier&) = delete;

 private:
  int avant_;
};

// Une visite entière jouée dans l'essai par les deux doublures écrit ce
// qu'écrit le programme pour la même saisie ; la suivante, dans le même
// processus, repart d'une entrée neuve, bien que la première ait fini sur la
// fin de l'entrée.
TEST(EntreeRemplacee, DesVisitesDansLEssaiEcriventCeQuEcritLeProgramme) {
  const essai::Fichiers donnees = {{"articles.txt", "\t 1\t  1.50\t 2.00\t 10.00\n"},
                                   {"client.txt", "12 3.50 0\n"}};
  // Ajout de 2 de l'article 1, puis la caisse, où l'entrée finit au montant.
  const std::string saisie = "12\n1\n15\n100\n100\n3\n1\n2\n9\n1\n";
  const essai::Resultat programme = essai::lancer({.entree = "2\n" + saisie, .avant = donnees});
  const std::string choix = essai::kChoixInterface + "Vous avez choisi l'interface client.\n";
  ASSERT_EQ(programme.statut, 0);
  ASSERT_TRUE(programme.sortie.starts_with(choix)) << essai::visible(programme.sortie);
  for (int visite = 1; visite <= 2; ++visite) {
    SCOPED_TRACE(visite);
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = donnees}, dossier.chemin());
    essai::SortieMemoire ecrit;
    {
      const DansLeDossier ici(dossier.chemin());
      const essai::EntreeMemoire entree(saisie);
      global_client();
    }
    EXPECT_EQ(ecrit.sortie(), programme.sortie.substr(choix.size()));
    EXPECT_EQ(ecrit.erreur(), programme.erreur);
    const essai::Contenu apres = essai::lireDossier(dossier.chemin() + "/donnee");
    EXPECT_EQ(apres.fichiers, programme.apres);
    EXPECT_TRUE(apres.autres.empty());
  }
}

// Une saisie tapée d'avance ne fait pas attendre : rien ne part, fin de
// l'entrée comprise, et la sortie ne s'écrit que par tampons pleins.
TEST(Vidage, UneLectureQuiNAttendPasNeVidePas) {
  Saisie saisie("5\n");
  essai::SortieMemoire ecrit;
  console::ecrire("invite : ");
  int valeur = 0;
  ASSERT_TRUE(console::lireEntier(valeur));
  EXPECT_EQ(valeur, 5);
  EXPECT_FALSE(console::lireEntier(valeur));
  EXPECT_TRUE(console::entreeFinie());
  EXPECT_EQ(journal(ecrit), "");
}

// Répond sur le tube dès qu'elle reçoit l'invite, comme l'utilisateur qui la lit.
class Utilisateur final : public console::Sortie {
 public:
  explicit Utilisateur(int tube) : tube_(tube) {}
  void envoyer(console::Flux /*flux*/, std::string_view octets, std::size_t /*anciens*/) override {
    vu_ += octets;
    if (::write(tube_, "7\n", 2) != 2) ADD_FAILURE() << "réponse non écrite";
  }
  const std::string& vu() const { return vu_; }

 private:
  int tube_;
  std::string vu_;
};

TEST(Vidage, UneLectureQuiVaAttendreMontreDAbordLInvite) {
  std::array<int, 2> tube{};
  ASSERT_EQ(::pipe(tube.data()), 0);
  const DescripteurEnEntree entree(tube[0]);
  Utilisateur utilisateur(tube[1]);
  {
    const console::SortieRemplacee remplacee(utilisateur);
    console::ecrire("Votre choix : ");
    // Sans l'invite, personne ne répond et la lecture attend toujours :
    // l'alarme arrête alors l'essai.
    ::alarm(10);
    int valeur = 0;
    const bool lu = console::lireEntier(valeur);
    ::alarm(0);
    EXPECT_TRUE(lu);
    EXPECT_EQ(valeur, 7);
  }
  EXPECT_EQ(utilisateur.vu(), "Votre choix : ");
  ::close(tube[1]);
}

}  // namespace
