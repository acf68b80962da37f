/*
 * Runs one case and reports its differences as GoogleTest failures. verifier fills in the launch,
 * hands it to lancer, then passes the result to verifierDonnee, which leaves ordinary files to
 * verifierFichiers and judges the other entries itself. The checks used here are non-fatal, so one
 * run can report several differences.
 */
#include "support/cas.hpp"

#include <gtest/gtest.h>

namespace essai {

void verifierFichiers(const Fichiers& attendus, const Fichiers& obtenus) {
  for (const auto& [nom, contenu] : attendus) {
    const auto trouve = obtenus.find(nom);
    if (trouve == obtenus.end()) {
      ADD_FAILURE() << "donnee/" << nom << " manque après l'exécution";
      // A missing file has no content to compare, and trouve must not be dereferenced.
      continue;
    }
    EXPECT_EQ(visible(trouve->second), visible(contenu)) << "contenu de donnee/" << nom;
  }
  for (const auto& [nom, contenu] : obtenus) {
    if (attendus.count(nom) == 0)
      ADD_FAILURE() << "donnee/" << nom << " en trop : " << visible(contenu);
  }
}

void verifierDonnee(const Fichiers& attendus, const Resultat& resultat) {
  verifierFichiers(attendus, resultat.apres);
  for (const auto& [nom, nature] : resultat.autresApres) {
    const auto avant = resultat.autresAvant.find(nom);
    if (avant == resultat.autresAvant.end()) {
      ADD_FAILURE() << "donnee/" << nom << " laissé par le programme : " << nature;
    } else if (avant->second != nature) {
      // The nature is a text that includes a link's target: a link moved from a to b gives "lien
      // vers a avant, lien vers b après".
      ADD_FAILURE() << "donnee/" << nom << " : " << avant->second << " avant, " << nature
                    << " après";
    }
  }
  for (const auto& [nom, nature] : resultat.autresAvant) {
    // Devenu un fichier ordinaire : verifierFichiers l'a déjà jugé.
    if (resultat.autresApres.count(nom) == 0 && resultat.apres.count(nom) == 0 &&
        attendus.count(nom) == 0)
      ADD_FAILURE() << "donnee/" << nom << " (" << nature << ") a disparu";
  }
}

void verifier(const Cas& cas) {
  if (!cas.lancement.entree.empty() || !cas.lancement.avant.empty()) {
    ADD_FAILURE() << "l'entrée et les fichiers d'avant se donnent dans le cas, pas son lancement";
  }
  Lancement lancement = cas.lancement;
  lancement.entree = cas.entree;
  lancement.avant = cas.avant;
  const Resultat resultat = lancer(lancement);
  // The message reads interrompre only when the check fails, and lancer makes attenteManquee true
  // only when interrompre is present.
  EXPECT_FALSE(resultat.attenteManquee)
      << "l'interruption n'a pas vu « " << visible(lancement.interrompre->quand.texte) << " »";
  EXPECT_FALSE(resultat.tempsDepasse) << "le programme attend encore";
  EXPECT_EQ(resultat.signal, 0);
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(visible(resultat.sortie), visible(cas.sortie)) << "sortie standard";
  EXPECT_EQ(visible(resultat.erreur), visible(cas.erreur)) << "erreur standard";
  verifierDonnee(cas.apres.value_or(cas.avant), resultat);
}

}  // namespace essai
