// Pannes : disque qui refuse d'écrire, dossier à la place d'un fichier,
// programme tué en pleine session, mots démesurés.

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/cas.hpp"

namespace {

using essai::Fichiers;
using essai::Lancement;
using essai::Resultat;

const Fichiers kDonnees = {
    {"articles.txt", "\t 101\t  1.20\t 2.50\t 3.99\n\t 102\t  0.50\t 0.75\t 12.50\n"},
    {"client.txt", "1 12.40 0\n2 0.00 1\n"},
    {"mdp.txt", "pdjdvlq 3"},  // magasin
};

const char* const kFinResponsable =
    "Sauvegarde des articles effectuée.\nSauvegarde des clients effectuée.\nAu revoir !\n";

bool finitPar(const std::string& texte, const std::string& fin) {
  return texte.size() >= fin.size() &&
         texte.compare(texte.size() - fin.size(), fin.size(), fin) == 0;
}

// Ce que toute panne doit laisser : un statut 0, rien qui attende encore, et
// donnee/ exactement tel qu'avant, sans temporaire oublié.
void verifierIntact(const Resultat& resultat, const Fichiers& avant) {
  EXPECT_FALSE(resultat.tempsDepasse);
  EXPECT_EQ(resultat.statut, 0);
  essai::verifierFichiers(avant, resultat.apres);
}

Resultat lancerSansEcriture(const std::string& entree) {
  return essai::lancer({.entree = entree, .avant = kDonnees, .limiteFichierNulle = true});
}

TEST(DisquePlein, LeResponsableQuitteEtLesDeuxAnciensFichiersRestentEntiers) {
  // Ajout d'un article puis sortie : les deux sauvegardes échouent.
  const Resultat resultat = lancerSansEcriture("1\nmagasin\n5\n7\n1\n1\n1\n12\n");
  verifierIntact(resultat, kDonnees);
  EXPECT_EQ(resultat.erreur, "\n Problème ouverture ficher\nfopen: File too large\n");
  EXPECT_TRUE(finitPar(resultat.sortie, kFinResponsable));
}

TEST(DisquePlein, LeClientQuitteEtLeRegistreResteEntier) {
  const Resultat resultat = lancerSansEcriture("2\n1\n0\n100\n100\n3\n101\n2\n9\n0\n");
  verifierIntact(resultat, kDonnees);
  EXPECT_EQ(resultat.erreur, "fopen: File too large\n");
  EXPECT_TRUE(finitPar(resultat.sortie, "Au revoir !\n"));
}

TEST(DisquePlein, LeChangementDeMotDePasseEchoueEtLAncienResteValable) {
  const Resultat resultat = lancerSansEcriture("1\nmagasin\n11\n0\nnouveau\nnouveau\n3\n12\n");
  verifierIntact(resultat, kDonnees);
  EXPECT_EQ(resultat.erreur,
            "Erreur lors de l'ouverture du fichier.\n"
            "\n Problème ouverture ficher\nfopen: File too large\n");
  EXPECT_NE(resultat.sortie.find("\t/!/ Erreur lors du changement de mot de passe. /!/\n"),
            std::string::npos);
  // L'ancien mot de passe ouvre toujours la session.
  const Resultat apres = essai::lancer({.entree = "1\nmagasin\n12\n", .avant = kDonnees});
  EXPECT_NE(apres.sortie.find("bienvenue patron"), std::string::npos);
}

TEST(DossierAuLieuDUnFichier, CatalogueEtRegistreSeSignalentEtLeDossierReste) {
  Fichiers avant = kDonnees;
  avant.erase("articles.txt");
  avant.erase("client.txt");
  const Resultat resultat = essai::lancer({.entree = "1\nmagasin\n1\n4\n12\n",
                                           .avant = avant,
                                           .dossiersDansDonnee = {"articles.txt", "client.txt"}});
  verifierIntact(resultat, avant);
  EXPECT_EQ(resultat.erreur,
            "fopen: Is a directory\nfopen: Is a directory\n"
            "\n Problème ouverture ficher\nfopen: Is a directory\n");
  EXPECT_TRUE(finitPar(resultat.sortie, kFinResponsable));
}

TEST(DossierAuLieuDUnFichier, MotDePasseIllisible) {
  Fichiers avant = kDonnees;
  avant.erase("mdp.txt");
  const Resultat resultat =
      essai::lancer({.entree = "1\nmagasin\n", .avant = avant, .dossiersDansDonnee = {"mdp.txt"}});
  verifierIntact(resultat, avant);
  EXPECT_TRUE(finitPar(resultat.sortie, "\t Problème ouverture fichier !\n"));
}

TEST(DossierAuLieuDUnFichier, RegistreDuClient) {
  Fichiers avant = kDonnees;
  avant.erase("client.txt");
  const Resultat resultat =
      essai::lancer({.entree = "2\n1\n", .avant = avant, .dossiersDansDonnee = {"client.txt"}});
  verifierIntact(resultat, avant);
  EXPECT_EQ(resultat.erreur.rfind("fopen: Is a directory\n", 0), 0u) << resultat.erreur;
}

// Tué pendant qu'il attend une réponse : rien n'a été écrit, rien ne traîne.
TEST(TueEnPleineSession, RienNEstEcritNiLaisse) {
  for (const char* entree : {
           "1\nmagasin\n5\n7\n1\n1\n1\n8\n50\n10\n2\n0\n",  // responsable après changements
           "1\nmagasin\n11\n0\nnouveau\nnouveau\n",         // au décalage du nouveau mot de passe
           "2\n1\n0\n100\n100\n3\n101\n4\n",                // client après un ajout
           "2\n1\n1\n5\n100\n100\n3\n102\n3\n9\n",          // client à la caisse
       }) {
    const Resultat resultat =
        essai::lancer({.entree = entree, .avant = kDonnees, .tuerQuandIlAttendMs = 300});
    EXPECT_EQ(resultat.signal, 9) << entree;
    essai::verifierFichiers(kDonnees, resultat.apres);
  }
}

#ifndef MAGASIN_SANITIZERS
// Un mot de 100 Mo tapé d'un trait : la mémoire du programme ne suit pas.
TEST(MotDemesure, LaMemoireResteBornee) {
  const essai::DossierTemporaire dossier;
  const std::string chemin = dossier.chemin() + "/entree";
  // L'entrée est écrite par morceaux : l'essai lui-même reste petit, et le pic
  // mesuré (qui compte aussi le processus avant son exec) est celui du programme.
  const auto ecrireEntree = [&](const char* debut, char octet, const char* fin) {
    std::FILE* flux = std::fopen(chemin.c_str(), "w");
    ASSERT_NE(flux, nullptr);
    std::fputs(debut, flux);
    const std::string morceau(1u << 20, octet);
    for (int i = 0; i < 100; ++i) std::fwrite(morceau.data(), 1, morceau.size(), flux);
    std::fputs(fin, flux);
    std::fclose(flux);
  };
  const struct {
    const char* nom;
    const char* debut;
    char octet;
    const char* fin;
    const char* attendu;
  } table[] = {
      {"connexion", "1\n", 'a', "\n", "Mot de passe incorrect"},
      {"premiere entree", "1\nmagasin\n11\n0\n", 'a', "\n12\n",
       "\t /!/ Mot de passe trop long /!/ \n"},
      {"seconde entree", "1\nmagasin\n11\n0\nabc\n", 'a', "\n1\n12\n",
       "\t/!/ Erreur lors du changement de mot de passe. /!/\n"},
      {"choix", "1\nmagasin\n", '7', "\n12\n", kFinResponsable},
      {"rien", "", 'a', "", "Choix de l'interface"},
  };
  for (const auto& cas : table) {
    ecrireEntree(cas.debut, cas.octet, cas.fin);
    const Resultat resultat =
        essai::lancer({.fichierEntree = chemin, .avant = kDonnees, .secondes = 60});
    EXPECT_EQ(resultat.statut, 0) << cas.nom;
    EXPECT_NE(resultat.sortie.find(cas.attendu), std::string::npos) << cas.nom;
    EXPECT_LT(resultat.memoireMaxKo, 16 * 1024) << cas.nom;
    EXPECT_EQ(resultat.apres.at("mdp.txt"), "pdjdvlq 3") << cas.nom;
  }
}
#endif

}  // namespace
