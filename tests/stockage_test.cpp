// Les trois fichiers de donnee/ : chargement, sauvegarde, recherches et
// décalage des lettres du mot de passe.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "app/core_logic/client.hpp"
#include "app/core_logic/messages.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/interface/interface_resp.hpp"
#include "app/stockage/enregistrements.hpp"
#include "support/ecrans.hpp"
#include "support/execution.hpp"
#include "support/messages_stockage.hpp"
#include "support/sortie_memoire.hpp"

namespace {

// Ce qui se trouve à la place d'un fichier de donnee/ quand il est chargé.
enum class Pose { fichier, absent, dossier };

// Un chargement : le fichier posé, les lignes rendues, l'erreur standard.
struct CasChargement {
  // Written to disk only when pose is Pose::fichier; the absent and dossier rows leave it empty.
  std::string texte;
  // Return value expected from the loader: the number of complete records kept, or -1 when the
  // file can't be opened or read.
  int lignes;
  std::string erreur;
  Pose pose = Pose::fichier;
};

// The pose is tested before the text because the absent and dossier rows carry an empty texte,
// which would otherwise look like the empty-file row in a failure message.
std::string decrire(const CasChargement& cas) {
  if (cas.pose == Pose::absent) return "<absent>";
  if (cas.pose == Pose::dossier) return "<dossier>";
  return essai::visible(cas.texte);
}

// Chaque essai travaille dans un dossier neuf qui a son donnee/.
class DansUnDossier : public testing::Test {
 protected:
  // The tests use relative paths such as donnee/articles.txt, so the move into the temporary
  // folder has to succeed before donnee is created. The ASSERT macros matter here: a fatal failure
  // in SetUp makes GoogleTest skip the test body, which would otherwise write in the folder the
  // tests were launched from.
  void SetUp() override {
    // getcwd returns the buffer it was given on success and null on failure, so comparing with
    // ancien_.data() checks the call itself.
    ASSERT_EQ(::getcwd(ancien_.data(), ancien_.size()), ancien_.data());
    ASSERT_EQ(::chdir(dossier_.chemin().c_str()), 0);
    ASSERT_EQ(::mkdir("donnee", 0755), 0);
  }
  // Runs before the fixture's members are destroyed, so the process has already left the temporary
  // folder when dossier_ goes away.
  void TearDown() override { ASSERT_EQ(::chdir(ancien_.data()), 0); }

  static void poser(const char* chemin, const std::string& contenu) {
    essai::ecrireFichier(chemin, contenu);
  }
  static std::string contenu(const char* chemin) {
    return essai::lireFichier(chemin).value_or("<absent>");
  }
  static mode_t droits(const char* chemin) {
    struct stat etat {};
    return ::stat(chemin, &etat) == 0 ? (etat.st_mode & 07777) : 0;
  }
  // Pose à `chemin` ce que dit le cas, appelle `charger` et compare les lignes
  // rendues et les deux flux : un chargement n'écrit que sur l'erreur standard.
  template <typename Charger>
  static void verifierChargement(const char* chemin, const CasChargement& cas, Charger charger) {
    ::unlink(chemin);
    ::rmdir(chemin);
    if (cas.pose == Pose::fichier) poser(chemin, cas.texte);
    if (cas.pose == Pose::dossier) ::mkdir(chemin, 0755);
    essai::SortieMemoire ecrit;
    EXPECT_EQ(charger(), cas.lignes) << decrire(cas);
    EXPECT_EQ(ecrit.erreur(), cas.erreur) << decrire(cas);
    EXPECT_EQ(ecrit.sortie(), "") << decrire(cas);
  }
  // Le nom de la seule copie de `fichier` dans donnee/, ou "".
  static std::string copieUnique(const std::string& fichier) {
    std::string trouvee;
    if (DIR* flux = ::opendir("donnee")) {
      while (dirent* entree = ::readdir(flux)) {
        const std::string nom = entree->d_name;
        if (!nom.starts_with(fichier + ".conflit-")) continue;
        trouvee = trouvee.empty() ? nom : "<plusieurs>";
      }
      ::closedir(flux);
    }
    return trouvee;
  }
  // Noms de ce qui se trouve dans donnee/, points cachés compris.
  static std::string entreesDeDonnee() {
    std::vector<std::string> noms;
    if (DIR* flux = ::opendir("donnee")) {
      while (dirent* entree = ::readdir(flux)) {
        const std::string nom = entree->d_name;
        if (nom != "." && nom != "..") noms.push_back(nom);
      }
      ::closedir(flux);
    }
    std::sort(noms.begin(), noms.end());
    std::string liste;
    for (const std::string& nom : noms) liste += nom + " ";
    return liste;
  }

  // Le verdict d'un chargement du fichier tel qu'il est, pour sauvegarder sans session.
  static stockage::Suivi catalogueTelQuIlEst() {
    TableauArticles t{};
    stockage::Suivi lu;
    const essai::SortieMemoire tue;
    (void)chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX, lu);
    return lu;
  }
  static stockage::Suivi registreTelQuIlEst() {
    TableauClients t{};
    stockage::Suivi lu;
    const essai::SortieMemoire tue;
    (void)charger_clients(t.num, t.cagnotte, t.etat, TAILLE_MAX, lu);
    return lu;
  }

  essai::DossierTemporaire dossier_;
  // getcwd fails if the path and its terminating zero don't fit here, and SetUp then stops the
  // test.
  std::array<char, 4096> ancien_{};
};

constexpr const char* kArticles = "donnee/articles.txt";
constexpr const char* kClients = "donnee/client.txt";

// References count from 1, so row i of the table ends up holding reference i + 1; the capacity
// test relies on this when it expects 100 in ref[99].
std::string lignesArticles(int n) {
  std::string texte;
  for (int i = 1; i <= n; ++i) texte += std::to_string(i) + " 1 2 3\n";
  return texte;
}

// --- Compteur de lignes ------------------------------------------------------

// Le compteur ne revient jamais à 0 ni ne déborde : un fichier mal formé
// au-delà de 2^31 ou de 2^32 lignes reste « pas lu en entier ». (Une source
// qui commence près de la borne, plutôt qu'un fichier de 4 Gio.)
TEST(CompteurDeLignes, CompteSurSoixanteQuatreBitsEtDistingueLaFin) {
  const struct {
    std::int64_t premiere;
    const char* texte;
    bool jusquAuBout;
    std::int64_t arret;
    int lignes;
  } table[] = {
      {4294967294, "1 0 0\n\nx\n", false, 4294967296, 1},  // arrêt juste à 2^32
      {4294967294, "1 0 0\n\n\n\n2 0 0\n", true, 0, 2},    // lu en entier par-delà 2^32
      {2147483646, "\n\n\n\n1 2", false, 2147483650, 0},   // débordement d'un int
  };
  for (const auto& cas : table) {
    std::string texte = cas.texte;
    const int flux = essai::descripteurDe(texte);
    ASSERT_GE(flux, 0);
    TableauClients t{};
    const std::array<stockage::Colonne, 3> colonnes = {
        std::span<int>(t.num), std::span<float>(t.cagnotte), std::span<int>(t.etat)};
    stockage::Source source(flux, cas.premiere);
    const stockage::Lus lus = stockage::lireEnregistrements(source, TAILLE_MAX, colonnes);
    (void)::close(flux);
    EXPECT_EQ(lus.jusquAuBout, cas.jusquAuBout) << cas.premiere;
    if (!cas.jusquAuBout) {
      EXPECT_EQ(lus.arret, cas.arret) << cas.premiere;
    }
    EXPECT_EQ(lus.lignes, cas.lignes) << cas.premiere;
  }
}

// --- Catalogue ---------------------------------------------------------------

using Catalogue = DansUnDossier;

TEST_F(Catalogue, FichierEcritSelonSonFormat) {
  TableauArticles t{};
  t.ref[0] = 7;
  t.poids[0] = 1.5f;
  t.volume[0] = 0.25f;
  t.prix[0] = 10;
  t.ref[1] = -3;
  t.poids[1] = 3.456f;
  t.volume[1] = -1;
  t.prix[1] = 0.125f;  // moitié exacte : arrondie au pair, comme printf
  essai::SortieMemoire ecrit;
  stockage::Suivi neuf;
  messages::finDeSession(
      messages::Table::catalogue,
      sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 2, neuf, stockage::Moment::fin));
  EXPECT_EQ(ecrit.erreur(), "");
  EXPECT_EQ(contenu("donnee/articles.txt"),
            "\t 7\t  1.50\t 0.25\t 10.00\n\t -3\t  3.46\t -1.00\t 0.12\n");
}

TEST_F(Catalogue, RelitCeQuIlEcritEtToutEspacement) {
  for (const char* texte : {"\t 7\t  1.50\t 0.25\t 10.00\n\t 8\t  2.00\t 3.00\t 4.00\n",
                            "7 1.5 0.25 10 8 2 3 4", "7\n1.5\n0.25\n10\n8\n2\n3\n4\n"}) {
    TableauArticles t{};
    stockage::Suivi lu;
    verifierChargement(kArticles, {texte, 2, ""}, [&] {
      return chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX, lu);
    });
    EXPECT_EQ(t.ref[0], 7);
    EXPECT_EQ(t.poids[0], 1.5f);
    EXPECT_EQ(t.volume[0], 0.25f);
    EXPECT_EQ(t.prix[0], 10.0f);
    EXPECT_EQ(t.ref[1], 8);
    EXPECT_EQ(t.prix[1], 4.0f);
  }
}

TEST_F(Catalogue, ChargementSArreteAuPremierEnregistrementMalForme) {
  TableauArticles t{};
  stockage::Suivi lu;
  verifierChargement(
      kArticles, {"1 1 1 1\n2 2 abc 2\n3 3 3 3\n", 1, essai::arretDeLecture(kArticles, 2)},
      [&] { return chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX, lu); });
}

TEST_F(Catalogue, CapaciteCentLignes) {
  const CasChargement table[] = {
      {lignesArticles(100), 100, ""},
      {lignesArticles(101), 100, essai::tablePleine(kArticles)},
  };
  for (const CasChargement& cas : table) {
    TableauArticles t{};
    stockage::Suivi lu;
    verifierChargement(kArticles, cas, [&] {
      return chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX, lu);
    });
    EXPECT_EQ(t.ref[99], 100) << decrire(cas);
  }
}

TEST_F(Catalogue, FichierVideOuAbsentOuDossier) {
  const CasChargement table[] = {
      {"", 0, ""},
      {"", -1, "fopen: No such file or directory\n", Pose::absent},
      {"", -1, essai::illisible(kArticles, "Is a directory"), Pose::dossier},
  };
  for (const CasChargement& cas : table) {
    TableauArticles t{};
    stockage::Suivi lu;
    verifierChargement(kArticles, cas, [&] {
      return chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX, lu);
    });
  }
}

TEST_F(Catalogue, TroisDecimalesSeRelisentADeux) {
  poser("donnee/articles.txt", "5 1 1 3.456\n");
  TableauArticles t{};
  stockage::Suivi lu;
  ASSERT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX, lu), 1);
  EXPECT_EQ(t.prix[0], 3.456f);
  (void)sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 1, lu, stockage::Moment::fin);
  ASSERT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX, lu), 1);
  EXPECT_EQ(t.prix[0], 3.46f);
}

TEST_F(Catalogue, SauvegardeVideEtDroitsConserves) {
  TableauArticles t{};
  poser("donnee/articles.txt", "1 1 1 1\n");
  ::chmod("donnee/articles.txt", 0640);
  for (int nb : {0, -1}) {
    stockage::Suivi lu = catalogueTelQuIlEst();
    (void)sauvegardArticles(t.ref, t.poids, t.volume, t.prix, nb, lu, stockage::Moment::fin);
    EXPECT_EQ(contenu("donnee/articles.txt"), "");
    EXPECT_EQ(droits("donnee/articles.txt"), 0640u);
  }
}

// Sans donnee/, rien ne s'écrit ; un dossier posé là où le fichier manquait
// au chargement est un changement venu d'ailleurs : il reste, et le catalogue
// va à une copie nommée.
TEST_F(Catalogue, SauvegardeImpossibleSignaleeSansRienToucher) {
  TableauArticles t{};
  {
    ::rmdir("donnee");
    essai::SortieMemoire ecrit;
    stockage::Suivi neuf;
    messages::finDeSession(
        messages::Table::catalogue,
        sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 0, neuf, stockage::Moment::fin));
    EXPECT_EQ(ecrit.erreur(),
              std::string("\n Problème ouverture ficher\n") + essai::kCatalogueNonEnregistre);
    EXPECT_EQ(entreesDeDonnee(), "");
  }
  ::mkdir("donnee", 0755);
  ::mkdir("donnee/articles.txt", 0755);
  essai::SortieMemoire ecrit;
  stockage::Suivi neuf;
  messages::finDeSession(
      messages::Table::catalogue,
      sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 0, neuf, stockage::Moment::fin));
  const std::string copie = copieUnique("articles.txt");
  ASSERT_NE(copie, "") << entreesDeDonnee();
  EXPECT_EQ(ecrit.erreur(),
            "\033[31mERREUR : donnee/articles.txt a été changé par un autre programme "
            "pendant la session : il n'est pas réécrit, les changements du "
            "catalogue sont gardés dans donnee/" +
                copie + ".\033[0m\n");
  EXPECT_EQ(contenu(("donnee/" + copie).c_str()), "");
  EXPECT_EQ(entreesDeDonnee(), "articles.txt " + copie + " ");
}

// Les deux recherches sur chaque ligne : la première ligne qui a la référence,
// parmi les `nb` premières, ou -1 ; seule la seconde se plaint de l'absence.
TEST_F(Catalogue, RecherchesRendentLaPremiereLigne) {
  // Reference 5 sits at rows 0 and 2, to show that the first match wins. Reference -2 is at row 3,
  // so it is found among 4 rows but not among 3.
  const std::array<int, 4> ref{5, 9, 5, -2};
  const struct {
    int cherchee;
    int nb;
    int indice;
  } table[] = {{5, 4, 0}, {9, 4, 1}, {-2, 4, 3}, {-2, 3, -1}, {5, 0, -1}, {5, -1, -1}};
  for (const auto& cas : table) {
    const std::string ligne = std::to_string(cas.cherchee) + " parmi " + std::to_string(cas.nb);
    EXPECT_EQ(trouver_index_article(cas.cherchee, ref, cas.nb), cas.indice) << ligne;
    // 99 is no expected result, so a search that left indice untouched when nothing matches would
    // fail the check for -1.
    int indice = 99;
    essai::SortieMemoire ecrit;
    rechercheRefArticle(ref, cas.cherchee, indice, cas.nb);
    EXPECT_EQ(indice, cas.indice) << ligne;
    EXPECT_EQ(ecrit.erreur(), cas.indice < 0 ? "\t Article non trouvé.\n" : "") << ligne;
  }
}

TEST_F(Catalogue, ListeDesArticles) {
  TableauArticles t{};
  t.ref[0] = 7;
  t.poids[0] = 1.5f;
  t.volume[0] = 0.25f;
  t.prix[0] = 3.456f;
  essai::SortieMemoire ecrit;
  affichArticles(t.ref, t.poids, t.volume, t.prix, 1);
  affichArticles(t.ref, t.poids, t.volume, t.prix, -1);
  // The second call, with -1 articles, adds just the title and the column headings. The listing
  // pads volume one space wider than the saved file does.
  EXPECT_EQ(ecrit.sortie(),
            "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n"
            "\t 7\t  1.50\t  0.25\t  3.46\n\n"
            "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n");
}

// --- Registre ----------------------------------------------------------------

using Registre = DansUnDossier;

TEST_F(Registre, FichierEcritSelonSonFormatEtRelu) {
  TableauClients t{};
  t.num[0] = 12;
  t.cagnotte[0] = 3.5f;
  t.etat[0] = 0;
  t.num[1] = -4;
  t.cagnotte[1] = 3.456f;
  t.etat[1] = 7;
  stockage::Suivi lu;
  (void)sauvegarde_clients(t.num, t.cagnotte, t.etat, 2, lu, stockage::Moment::fin);
  EXPECT_EQ(contenu("donnee/client.txt"), "12 3.50 0\n-4 3.46 7\n");
  TableauClients relu{};
  EXPECT_EQ(charger_clients(relu.num, relu.cagnotte, relu.etat, TAILLE_MAX, lu), 2);
  EXPECT_EQ(relu.num[1], -4);
  EXPECT_EQ(relu.cagnotte[1], 3.46f);
  EXPECT_EQ(relu.etat[1], 7);
}

TEST_F(Registre, ChargementSelonLeContenu) {
  std::string cent, centUn;
  for (int i = 1; i <= 101; ++i) (i <= 100 ? cent : centUn) += std::to_string(i) + " 0 0\n";
  centUn = cent + centUn;
  const CasChargement table[] = {
      {"", 0, ""},
      {"1 2.5 0\n2 abc 0\n3 1 1\n", 1, essai::arretDeLecture(kClients, 2)},
      {"  1\t2.5\n0 2 0 1", 2, ""},
      {"5 3.456 2\n5 1 0\n", 2, ""},
      {cent, 100, ""},
      {centUn, 100, essai::tablePleine(kClients)},
  };
  for (const CasChargement& cas : table) {
    TableauClients t{};
    stockage::Suivi lu;
    verifierChargement(kClients, cas,
                       [&] { return charger_clients(t.num, t.cagnotte, t.etat, TAILLE_MAX, lu); });
  }
}

TEST_F(Registre, FichierAbsent) {
  TableauClients t{};
  stockage::Suivi lu;
  verifierChargement(kClients, {"", -1, "fopen: No such file or directory\n", Pose::absent},
                     [&] { return charger_clients(t.num, t.cagnotte, t.etat, TAILLE_MAX, lu); });
}

TEST_F(Registre, SauvegardeVideDroitsEtEchec) {
  TableauClients t{};
  poser("donnee/client.txt", "1 0 0\n");
  ::chmod("donnee/client.txt", 0604);
  stockage::Suivi lu = registreTelQuIlEst();
  (void)sauvegarde_clients(t.num, t.cagnotte, t.etat, -1, lu, stockage::Moment::fin);
  EXPECT_EQ(contenu("donnee/client.txt"), "");
  EXPECT_EQ(droits("donnee/client.txt"), 0604u);
  // Sans donnee/, rien ne s'écrit.
  ::unlink("donnee/client.txt");
  ::rmdir("donnee");
  essai::SortieMemoire ecrit;
  stockage::Suivi neuf;
  messages::finDeSession(
      messages::Table::registre,
      sauvegarde_clients(t.num, t.cagnotte, t.etat, 0, neuf, stockage::Moment::fin));
  EXPECT_EQ(ecrit.erreur(),
            std::string("fopen: No such file or directory\n") + essai::kRegistreNonEnregistre);
}

TEST_F(Registre, RechercheDuClient) {
  // Number 4 appears twice and its first row is returned. With nb = 1 the 8 at row 1 is out of
  // reach, and a count of 0 or -1 finds nothing.
  const std::array<int, 3> num{4, 8, 4};
  EXPECT_EQ(trouver_index_client(4, num, 3), 0);
  EXPECT_EQ(trouver_index_client(8, num, 3), 1);
  EXPECT_EQ(trouver_index_client(8, num, 1), -1);
  EXPECT_EQ(trouver_index_client(4, num, 0), -1);
  EXPECT_EQ(trouver_index_client(4, num, -1), -1);
}

// --- Mot de passe ------------------------------------------------------------

struct CasDecalage {
  const char* texte;
  int decalage;
  // Expected from both functions, which move letters the same way for the same decalage.
  const char* attendu;
};

// GoogleTest finds this function through the parameter's type and uses it to show the case when a
// test fails, instead of dumping the struct's bytes.
void PrintTo(const CasDecalage& cas, std::ostream* flux) {
  *flux << '"' << essai::visible(cas.texte) << "\" décalé de " << cas.decalage;
}

class Decalage : public testing::TestWithParam<CasDecalage> {};

TEST_P(Decalage, LettresSeulesEtCasseGardee) {
  const CasDecalage& cas = GetParam();
  // Room for 31 characters and the terminating zero; strcpy checks nothing, so a longer text in
  // the table would overrun it.
  std::array<char, 32> texte{};
  std::strcpy(texte.data(), cas.texte);
  chiffrementCesar(texte, cas.decalage);
  EXPECT_STREQ(texte.data(), cas.attendu);
  // The text is copied again because the first call shifted it in place.
  std::strcpy(texte.data(), cas.texte);
  dechiffrerCesar(texte, cas.decalage);
  EXPECT_STREQ(texte.data(), cas.attendu) << "même décalage vers l'avant";
}

// Shifts are reduced modulo 26: 27 acts as 1, turning "az" into "ba". The largest int, 2147483647,
// leaves 23, so "a" becomes "x" and "Z" wraps round to "W". Digits, punctuation and the two bytes
// of the accented letter stay as they are.
INSTANTIATE_TEST_SUITE_P(
    Table, Decalage,
    testing::Values(CasDecalage{"abcxyz", 3, "defabc"}, CasDecalage{"ABCXYZ", 3, "DEFABC"},
                    CasDecalage{"Zz9!\xc3\xa9", 1, "Aa9!\xc3\xa9"},
                    CasDecalage{"Patron", 0, "Patron"}, CasDecalage{"Patron", 26, "Patron"},
                    CasDecalage{"Patron", 52, "Patron"}, CasDecalage{"az", 27, "ba"},
                    CasDecalage{"a", std::numeric_limits<int>::max(), "x"},
                    CasDecalage{"Z", std::numeric_limits<int>::max(), "W"},
                    // Décalage négatif : le reste garde le signe du dividende.
                    CasDecalage{"ba", -1, "a`"},
                    CasDecalage{"a", std::numeric_limits<int>::min(), "I"}));

using MotDePasse = DansUnDossier;

// Comme la connexion : au plus TAILLE_SAISIE_MDP - 1 octets du mot tapé sont gardés.
int connexion(std::string tape) {
  // The cast gives std::min two arguments of the same type. The resize can shorten the word but
  // never lengthen it, and works on the caller's copy.
  tape.resize(std::min(tape.size(), static_cast<std::size_t>(TAILLE_SAISIE_MDP - 1)));
  return decodageMDP(tape);
}

TEST_F(MotDePasse, ComparaisonAvecLeFichier) {
  // The file holds the shifted word, then the shift. "Patron1" moved by 1 gives "Qbuspo1", the
  // digit being unchanged. Another case, a missing character or an extra one gives -2.
  poser("donnee/mdp.txt", "Qbuspo1 1");
  EXPECT_EQ(connexion("Patron1"), 0);
  EXPECT_EQ(connexion("patron1"), -2);
  EXPECT_EQ(connexion("Patron"), -2);
  EXPECT_EQ(connexion("Patron11"), -2);
  poser("donnee/mdp.txt", "\n  Qbuspo1\n1\n");
  EXPECT_EQ(connexion("Patron1"), 0);
  poser("donnee/mdp.txt", "Patron 26");
  EXPECT_EQ(connexion("Patron"), 0);
  // A stored word of 20 letters is accepted. Typing a 21st must give -2, so the typed word can't
  // be cut down to 20 before the comparison.
  poser("donnee/mdp.txt", "abcdefghijklmnopqrst 0");
  EXPECT_EQ(connexion("abcdefghijklmnopqrst"), 0);
  EXPECT_EQ(connexion("abcdefghijklmnopqrstu"), -2);
}

TEST_F(MotDePasse, FichierIllisible) {
  EXPECT_EQ(connexion("x"), -1);
  // In turn: nothing at all, no shift, a shift that isn't a number, a word of 21 letters where 20
  // is accepted, and a shift too large for an int. Each gives -1, distinct from the -2 of a wrong
  // password.
  for (const char* texte : {"", "abc", "abc xyz", "abcdefghijklmnopqrstu 0", "abc 99999999999"}) {
    poser("donnee/mdp.txt", texte);
    EXPECT_EQ(connexion("abc"), -1) << texte;
  }
}

TEST_F(MotDePasse, EnregistrementChiffreSansRetourALaLigneEnLectureProprietaire) {
  poser("donnee/mdp.txt", "ancien 0");
  ::chmod("donnee/mdp.txt", 0644);
  std::string mdp = "Zebre9";
  EXPECT_EQ(enregistrerMotDePasse(mdp, 2), 0);
  // The caller's string is encrypted in place: with a shift of 2, Z wraps to B and the 9 stays.
  // The clear word has to be given again to log in below.
  EXPECT_EQ(mdp, "Bgdtg9");
  EXPECT_EQ(contenu("donnee/mdp.txt"), "Bgdtg9 2");
  // Unlike the catalogue and the registry, which keep their permissions, this file goes from 0644
  // to 0600.
  EXPECT_EQ(droits("donnee/mdp.txt"), 0600u);
  EXPECT_EQ(connexion("Zebre9"), 0);
}

// Les deux entrées sont comparées entières, octet par octet, zéros compris.
TEST_F(MotDePasse, EntreesDifferentesOuEcritureImpossible) {
  using namespace std::string_literals;
  // The s suffix keeps the bytes after a zero. The two words of the second row agree up to that
  // zero and have the same length, so a comparison of C strings would take them as equal. The
  // third row's words are identical, yet refused for the zero they contain.
  const struct {
    std::string premiere, seconde;
    int resultat;
    const char* erreur;
    const char* fichier;
    bool sansDonnee;  // donnee/ n'existe pas : rien ne peut s'écrire
  } table[] = {
      {"abc", "abcd", -1, "\tLes mot de passe ne sont pas identiques !\n", "ancien 0"},
      {"ab\0cdefg"s, "ab\0zzzz"s, -1, "\tLes mot de passe ne sont pas identiques !\n", "ancien 0"},
      {"ab\0cd"s, "ab\0cd"s, -1, "\tLe mot de passe ne peut pas contenir d'octet nul !\n",
       "ancien 0"},
      {"abc", "abc", 0, "", "bcd 1"},
      {"abc", "abc", -1, "Erreur lors de l'ouverture du fichier.\n", "<absent>", true},
  };
  for (const auto& cas : table) {
    ::mkdir("donnee", 0755);
    // Put back for each row, so that "ancien 0" at the end proves a refused change left the file
    // alone.
    poser("donnee/mdp.txt", "ancien 0");
    if (cas.sansDonnee) {
      ::unlink("donnee/mdp.txt");
      ::rmdir("donnee");
    }
    const std::string nom = essai::visible(cas.premiere) + (cas.sansDonnee ? " sans donnee/" : "");
    // The table row is const, so the function gets a modifiable copy as its first argument.
    std::string premiere = cas.premiere;
    essai::SortieMemoire ecrit;
    EXPECT_EQ(verifModifMDP(premiere, cas.seconde, 1), cas.resultat) << nom;
    EXPECT_EQ(ecrit.erreur(), cas.erreur) << nom;
    EXPECT_EQ(contenu("donnee/mdp.txt"), cas.fichier) << nom;
  }
}

}  // namespace
