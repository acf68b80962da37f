// Ce que les essais laissent derrière eux : rien, quel que soit l'utilisateur.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <sstream>
#include <string>

#include "support/execution.hpp"

namespace {

// Un dossier temporaire dont donnee/ et un dossier qu'il contient ont reçu
// `mode`, comme le font les essais des droits : vrai s'il n'en reste rien
// une fois effacé.
bool effaceSansReste(mode_t mode) {
  std::string chemin;
  {
    const essai::DossierTemporaire dossier;
    chemin = dossier.chemin();
    const std::string donnee = chemin + "/donnee";
    if (::mkdir(donnee.c_str(), 0700) != 0 || ::mkdir((donnee + "/dedans").c_str(), 0700) != 0) {
      return false;
    }
    essai::ecrireFichier(donnee + "/client.txt", "1 0.00 0\n");
    essai::ecrireFichier(donnee + "/dedans/articles.txt", "");
    if (::chmod((donnee + "/dedans").c_str(), mode) != 0 || ::chmod(donnee.c_str(), mode) != 0) {
      return false;
    }
  }
  struct stat etat {};
  return ::lstat(chemin.c_str(), &etat) != 0 && errno == ENOENT;
}

// Hors de root, les droits comptent déjà. En root, qui efface tout, la même
// chose sous l'utilisateur ordinaire, dans un enfant, au fond d'un dossier
// qui lui est donné ; l'enfant dit par son statut ce qui en reste.
TEST(DossierTemporaire, SEffaceEnEntierMemeFermeParUnEssai) {
  for (const mode_t mode : {mode_t{0300}, mode_t{0500}, mode_t{0}}) {
    std::ostringstream droits;
    droits << "donnee/ en 0" << std::oct << mode;
    SCOPED_TRACE(droits.str());
    if (::geteuid() != 0) {
      EXPECT_TRUE(effaceSansReste(mode));
      continue;
    }
    const essai::DossierTemporaire racine;
    ASSERT_EQ(
        ::chown(racine.chemin().c_str(), essai::kUtilisateurOrdinaire, essai::kGroupeOrdinaire), 0);
    const pid_t enfant = ::fork();
    ASSERT_GE(enfant, 0);
    if (enfant == 0) {
      int statut = 2;  // l'enfant n'a pas pu devenir l'utilisateur ordinaire
      try {
        if (::setenv("TMPDIR", racine.chemin().c_str(), 1) == 0 &&
            essai::devenirUtilisateurOrdinaire({.utilisateurOrdinaire = true})) {
          statut = effaceSansReste(mode) ? 0 : 1;
        }
      } catch (...) {
        statut = 3;
      }
      ::_exit(statut);
    }
    int statut = 0;
    ASSERT_EQ(::waitpid(enfant, &statut, 0), enfant);
    ASSERT_TRUE(WIFEXITED(statut));
    EXPECT_EQ(WEXITSTATUS(statut), 0)
        << "1 : il en reste quelque chose ; 2, 3 : la préparation a échoué";
  }
}

}  // namespace
