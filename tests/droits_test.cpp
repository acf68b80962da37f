// Les droits et le propriétaire des fichiers que la sauvegarde réécrit ou crée.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/execution.hpp"
#include "support/pannes.hpp"

namespace pannes {
namespace {

using essai::Resultat;

TEST(Droits, UnFichierReecritGardeSonProprietaireEtLeMotDePasseReste0600) {
  const essai::DossierTemporaire dossier;
  const std::string donnee = dossier.chemin() + "/donnee";
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  ::chmod((donnee + "/mdp.txt").c_str(), 0644);
  ::chmod((donnee + "/client.txt").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((donnee + "/client.txt").c_str(), 1234, 5678), 0);
  }
  const Resultat resultat = essai::lancer(
      {.entree = "1\nmagasin\n11\n0\nnouveau\nnouveau\n3\n12\n", .dossier = dossier.chemin()});
  EXPECT_EQ(resultat.erreur, "");
  EXPECT_EQ(resultat.apres.at("mdp.txt"), "qrxyhdx 3");
  struct stat etat {};
  ASSERT_EQ(::stat((donnee + "/mdp.txt").c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((donnee + "/client.txt").c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 07777, 0640u);
  if (!root) GTEST_SKIP() << "le propriétaire ne se garde qu'en root";
  EXPECT_EQ(etat.st_uid, 1234u);
  EXPECT_EQ(etat.st_gid, 5678u);
}

// Un fichier créé par la sauvegarde a les droits d'un fopen : 0666 moins le masque.
TEST(Droits, UnFichierCreeSuitLeMasqueDeLUtilisateur) {
  const struct {
    mode_t masque;
    mode_t droits;
  } table[] = {{002, 0664}, {027, 0640}, {077, 0600}};
  for (const auto& cas : table) {
    SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << cas.masque);
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = sans({"articles.txt"})}, dossier.chemin());
    const mode_t ancien = ::umask(cas.masque);
    const Resultat resultat =
        essai::lancer({.entree = "1\nmagasin\n12\n", .dossier = dossier.chemin()});
    ::umask(ancien);
    EXPECT_EQ(resultat.statut, 0);
    struct stat etat {};
    ASSERT_EQ(::stat((dossier.chemin() + "/donnee/articles.txt").c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, cas.droits) << "umask " << cas.masque;
  }
}

}  // namespace
}  // namespace pannes
