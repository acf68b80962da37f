// Les trois fichiers de donnee/ : chargement, sauvegarde, recherches et
// décalage des lettres du mot de passe.

#include <dirent.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <string>

#include "app/console/console.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/interface/interface_resp.hpp"
#include "support/ecrans.hpp"
#include "support/execution.hpp"

namespace {

// Chaque essai travaille dans un dossier neuf qui a son donnee/.
class DansUnDossier : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_EQ(::getcwd(ancien_.data(), ancien_.size()), ancien_.data());
    ASSERT_EQ(::chdir(dossier_.chemin().c_str()), 0);
    ASSERT_EQ(::mkdir("donnee", 0755), 0);
  }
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
  // Noms de ce qui se trouve dans donnee/, points cachés compris.
  static std::string entreesDeDonnee() {
    std::string noms;
    if (DIR* flux = ::opendir("donnee")) {
      while (dirent* entree = ::readdir(flux)) {
        const std::string nom = entree->d_name;
        if (nom != "." && nom != "..") noms += nom + " ";
      }
      ::closedir(flux);
    }
    return noms;
  }

  essai::DossierTemporaire dossier_;
  std::array<char, 4096> ancien_{};
};

std::string lignesArticles(int n) {
  std::string texte;
  for (int i = 1; i <= n; ++i) texte += std::to_string(i) + " 1 2 3\n";
  return texte;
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
  testing::internal::CaptureStderr();
  sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 2);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(contenu("donnee/articles.txt"),
            "\t 7\t  1.50\t 0.25\t 10.00\n\t -3\t  3.46\t -1.00\t 0.12\n");
}

TEST_F(Catalogue, RelitCeQuIlEcritEtToutEspacement) {
  for (const char* texte : {"\t 7\t  1.50\t 0.25\t 10.00\n\t 8\t  2.00\t 3.00\t 4.00\n",
                            "7 1.5 0.25 10 8 2 3 4", "7\n1.5\n0.25\n10\n8\n2\n3\n4\n"}) {
    poser("donnee/articles.txt", texte);
    TableauArticles t{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), 2) << texte;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
    EXPECT_EQ(t.ref[0], 7);
    EXPECT_EQ(t.poids[0], 1.5f);
    EXPECT_EQ(t.volume[0], 0.25f);
    EXPECT_EQ(t.prix[0], 10.0f);
    EXPECT_EQ(t.ref[1], 8);
    EXPECT_EQ(t.prix[1], 4.0f);
  }
}

TEST_F(Catalogue, ChargementSArreteAuPremierEnregistrementMalForme) {
  poser("donnee/articles.txt", "1 1 1 1\n2 2 abc 2\n3 3 3 3\n");
  TableauArticles t{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), 1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            essai::arretDeLecture("donnee/articles.txt", 2));
}

TEST_F(Catalogue, CapaciteCentLignes) {
  TableauArticles t{};
  poser("donnee/articles.txt", lignesArticles(100));
  testing::internal::CaptureStderr();
  EXPECT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  poser("donnee/articles.txt", lignesArticles(101));
  testing::internal::CaptureStderr();
  EXPECT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), 100);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), essai::tablePleine("donnee/articles.txt"));
  EXPECT_EQ(t.ref[99], 100);
}

TEST_F(Catalogue, FichierVideOuAbsentOuDossier) {
  TableauArticles t{};
  poser("donnee/articles.txt", "");
  testing::internal::CaptureStderr();
  EXPECT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  ::unlink("donnee/articles.txt");
  testing::internal::CaptureStderr();
  EXPECT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: No such file or directory\n");
  ::mkdir("donnee/articles.txt", 0755);
  testing::internal::CaptureStderr();
  EXPECT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            essai::illisible("donnee/articles.txt", "Is a directory"));
}

TEST_F(Catalogue, TroisDecimalesSeRelisentADeux) {
  poser("donnee/articles.txt", "5 1 1 3.456\n");
  TableauArticles t{};
  ASSERT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), 1);
  EXPECT_EQ(t.prix[0], 3.456f);
  sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 1);
  ASSERT_EQ(chargementArticles(t.ref, t.poids, t.volume, t.prix, TAILLE_MAX), 1);
  EXPECT_EQ(t.prix[0], 3.46f);
}

TEST_F(Catalogue, SauvegardeVideEtDroitsConserves) {
  TableauArticles t{};
  poser("donnee/articles.txt", "1 1 1 1\n");
  ::chmod("donnee/articles.txt", 0640);
  for (int nb : {0, -1}) {
    sauvegardArticles(t.ref, t.poids, t.volume, t.prix, nb);
    EXPECT_EQ(contenu("donnee/articles.txt"), "");
    EXPECT_EQ(droits("donnee/articles.txt"), 0640u);
  }
}

TEST_F(Catalogue, SauvegardeImpossibleSignaleeSansRienToucher) {
  TableauArticles t{};
  ::rmdir("donnee");
  testing::internal::CaptureStderr();
  sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("\n Problème ouverture ficher\n") + essai::kCatalogueNonEnregistre);
  ::mkdir("donnee", 0755);
  ::mkdir("donnee/articles.txt", 0755);
  testing::internal::CaptureStderr();
  sauvegardArticles(t.ref, t.poids, t.volume, t.prix, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("\n Problème ouverture ficher\n") + essai::kCatalogueNonEnregistre);
  // Aucun temporaire ne reste à côté.
  EXPECT_EQ(entreesDeDonnee(), "articles.txt ");
}

TEST_F(Catalogue, RecherchesRendentLaPremiereLigne) {
  const std::array<int, 4> ref{5, 9, 5, -2};
  EXPECT_EQ(trouver_index_article(5, ref, 4), 0);
  EXPECT_EQ(trouver_index_article(-2, ref, 4), 3);
  EXPECT_EQ(trouver_index_article(-2, ref, 3), -1);
  EXPECT_EQ(trouver_index_article(5, ref, 0), -1);
  EXPECT_EQ(trouver_index_article(5, ref, -1), -1);
  int indice = 99;
  testing::internal::CaptureStderr();
  rechercheRefArticle(ref, 9, indice, 4);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "");
  EXPECT_EQ(indice, 1);
  testing::internal::CaptureStderr();
  rechercheRefArticle(ref, 5, indice, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "\t Article non trouvé.\n");
  EXPECT_EQ(indice, -1);
}

TEST_F(Catalogue, ListeDesArticles) {
  TableauArticles t{};
  t.ref[0] = 7;
  t.poids[0] = 1.5f;
  t.volume[0] = 0.25f;
  t.prix[0] = 3.456f;
  testing::internal::CaptureStdout();
  affichArticles(t.ref, t.poids, t.volume, t.prix, 1);
  affichArticles(t.ref, t.poids, t.volume, t.prix, -1);
  console::vider();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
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
  sauvegarde_clients(t.num, t.cagnotte, t.etat, 2);
  EXPECT_EQ(contenu("donnee/client.txt"), "12 3.50 0\n-4 3.46 7\n");
  TableauClients relu{};
  EXPECT_EQ(charger_clients(relu.num, relu.cagnotte, relu.etat, TAILLE_MAX), 2);
  EXPECT_EQ(relu.num[1], -4);
  EXPECT_EQ(relu.cagnotte[1], 3.46f);
  EXPECT_EQ(relu.etat[1], 7);
}

TEST_F(Registre, ChargementSelonLeContenu) {
  struct CasRegistre {
    std::string texte;
    int lignes;
    std::string erreur;
  };
  std::string cent, centUn;
  for (int i = 1; i <= 101; ++i) (i <= 100 ? cent : centUn) += std::to_string(i) + " 0 0\n";
  centUn = cent + centUn;
  const CasRegistre table[] = {
      {"", 0, ""},
      {"1 2.5 0\n2 abc 0\n3 1 1\n", 1, essai::arretDeLecture("donnee/client.txt", 2)},
      {"  1\t2.5\n0 2 0 1", 2, ""},
      {"5 3.456 2\n5 1 0\n", 2, ""},
      {cent, 100, ""},
      {centUn, 100, essai::tablePleine("donnee/client.txt")},
  };
  for (const CasRegistre& cas : table) {
    poser("donnee/client.txt", cas.texte);
    TableauClients t{};
    testing::internal::CaptureStderr();
    EXPECT_EQ(charger_clients(t.num, t.cagnotte, t.etat, TAILLE_MAX), cas.lignes) << cas.texte;
    EXPECT_EQ(testing::internal::GetCapturedStderr(), cas.erreur) << cas.texte;
  }
}

TEST_F(Registre, FichierAbsent) {
  TableauClients t{};
  testing::internal::CaptureStderr();
  EXPECT_EQ(charger_clients(t.num, t.cagnotte, t.etat, TAILLE_MAX), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "fopen: No such file or directory\n");
}

TEST_F(Registre, SauvegardeVideDroitsEtEchec) {
  TableauClients t{};
  poser("donnee/client.txt", "1 0 0\n");
  ::chmod("donnee/client.txt", 0604);
  sauvegarde_clients(t.num, t.cagnotte, t.etat, -1);
  EXPECT_EQ(contenu("donnee/client.txt"), "");
  EXPECT_EQ(droits("donnee/client.txt"), 0604u);
  ::unlink("donnee/client.txt");
  ::mkdir("donnee/client.txt", 0755);
  testing::internal::CaptureStderr();
  sauvegarde_clients(t.num, t.cagnotte, t.etat, 0);
  EXPECT_EQ(testing::internal::GetCapturedStderr(),
            std::string("fopen: Is a directory\n") + essai::kRegistreNonEnregistre);
}

TEST_F(Registre, RechercheDuClient) {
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
  const char* attendu;
};

class Decalage : public testing::TestWithParam<CasDecalage> {};

TEST_P(Decalage, LettresSeulesEtCasseGardee) {
  const CasDecalage& cas = GetParam();
  std::array<char, 32> texte{};
  std::strcpy(texte.data(), cas.texte);
  chiffrementCesar(texte, cas.decalage);
  EXPECT_STREQ(texte.data(), cas.attendu);
  std::strcpy(texte.data(), cas.texte);
  dechiffrerCesar(texte, cas.decalage);
  EXPECT_STREQ(texte.data(), cas.attendu) << "même décalage vers l'avant";
}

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
  tape.resize(std::min(tape.size(), static_cast<std::size_t>(TAILLE_SAISIE_MDP - 1)));
  return decodageMDP(tape);
}

TEST_F(MotDePasse, ComparaisonAvecLeFichier) {
  poser("donnee/mdp.txt", "Qbuspo1 1");
  EXPECT_EQ(connexion("Patron1"), 0);
  EXPECT_EQ(connexion("patron1"), -2);
  EXPECT_EQ(connexion("Patron"), -2);
  EXPECT_EQ(connexion("Patron11"), -2);
  poser("donnee/mdp.txt", "\n  Qbuspo1\n1\n");
  EXPECT_EQ(connexion("Patron1"), 0);
  poser("donnee/mdp.txt", "Patron 26");
  EXPECT_EQ(connexion("Patron"), 0);
  poser("donnee/mdp.txt", "abcdefghijklmnopqrst 0");
  EXPECT_EQ(connexion("abcdefghijklmnopqrst"), 0);
  EXPECT_EQ(connexion("abcdefghijklmnopqrstu"), -2);
}

TEST_F(MotDePasse, FichierIllisible) {
  EXPECT_EQ(connexion("x"), -1);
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
  EXPECT_EQ(mdp, "Bgdtg9");
  EXPECT_EQ(contenu("donnee/mdp.txt"), "Bgdtg9 2");
  EXPECT_EQ(droits("donnee/mdp.txt"), 0600u);
  EXPECT_EQ(connexion("Zebre9"), 0);
}

// Les deux entrées sont comparées entières, octet par octet, zéros compris.
TEST_F(MotDePasse, EntreesDifferentesOuEcritureImpossible) {
  using namespace std::string_literals;
  const struct {
    std::string premiere, seconde;
    int resultat;
    const char* erreur;
    const char* fichier;
  } table[] = {
      {"abc", "abcd", -1, "\tLes mot de passe ne sont pas identiques !\n", "ancien 0"},
      {"ab\0cdefg"s, "ab\0zzzz"s, -1, "\tLes mot de passe ne sont pas identiques !\n", "ancien 0"},
      {"ab\0cd"s, "ab\0cd"s, -1, "\tLe mot de passe ne peut pas contenir d'octet nul !\n",
       "ancien 0"},
      {"abc", "abc", 0, "", "bcd 1"},
  };
  for (const auto& cas : table) {
    poser("donnee/mdp.txt", "ancien 0");
    std::string premiere = cas.premiere;
    testing::internal::CaptureStderr();
    EXPECT_EQ(verifModifMDP(premiere, cas.seconde, 1), cas.resultat)
        << essai::visible(cas.premiere);
    EXPECT_EQ(testing::internal::GetCapturedStderr(), cas.erreur) << essai::visible(cas.premiere);
    EXPECT_EQ(contenu("donnee/mdp.txt"), cas.fichier) << essai::visible(cas.premiere);
  }

  ::unlink("donnee/mdp.txt");
  ::rmdir("donnee");
  std::string premiere = "abc";
  testing::internal::CaptureStderr();
  EXPECT_EQ(verifModifMDP(premiere, std::string("abc"), 1), -1);
  EXPECT_EQ(testing::internal::GetCapturedStderr(), "Erreur lors de l'ouverture du fichier.\n");
}

}  // namespace
