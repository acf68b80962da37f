// Un fichier de donnee/ qui est un lien symbolique : la sauvegarde remplace sa
// cible et garde le lien. Un lien devant le verrou, le disque, un conflit ou
// les temporaires d'un programme tué est essayé dans le fichier de ceux-ci.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/cas.hpp"
#include "support/pannes.hpp"

namespace pannes {
namespace {

using essai::Resultat;

TEST(Lien, LaSauvegardeRemplaceLaCibleEtGardeLeLien) {
  const essai::DossierTemporaire dossier;
  const std::string& racine = dossier.chemin();
  ASSERT_EQ(::mkdir((racine + "/ailleurs").c_str(), 0755), 0);
  essai::ecrireFichier(racine + "/ailleurs/registre.txt", kDonnees.at("client.txt"));
  essai::preparerDossier({.avant = sans({"client.txt"}), .preparer = lierLeRegistreAilleurs},
                         racine);
  const Resultat resultat =
      essai::lancer({.entree = std::string("2\n1\n0\n100\n100\n") + kAjoutDeDeux101 + "9\n0\n",
                     .dossier = racine});
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(resultat.erreur, "");
  char lien[256] = {};
  ASSERT_GT(::readlink((racine + "/donnee/client.txt").c_str(), lien, sizeof lien - 1), 0);
  EXPECT_STREQ(lien, "../ailleurs/registre.txt");
  EXPECT_EQ(essai::lireFichier(racine + "/ailleurs/registre.txt").value_or(""),
            "1 13.20 0\n2 0.00 1\n");
  // Aucun temporaire, ni près du lien ni près de sa cible.
  EXPECT_EQ(essai::lireDossier(racine + "/ailleurs").fichiers.size(), 1u);
  essai::verifierDonnee(sans({"client.txt"}), resultat);
}

}  // namespace
}  // namespace pannes
