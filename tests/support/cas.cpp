#include "support/cas.hpp"

#include <gtest/gtest.h>

namespace essai {

void verifierFichiers(const Fichiers& attendus, const Fichiers& obtenus) {
  for (const auto& [nom, contenu] : attendus) {
    const auto trouve = obtenus.find(nom);
    if (trouve == obtenus.end()) {
      ADD_FAILURE() << "donnee/" << nom << " manque après l'exécution";
      continue;
    }
    EXPECT_EQ(visible(trouve->second), visible(contenu)) << "contenu de donnee/" << nom;
  }
  for (const auto& [nom, contenu] : obtenus) {
    if (attendus.count(nom) == 0)
      ADD_FAILURE() << "donnee/" << nom << " en trop : " << visible(contenu);
  }
}

void verifier(const Cas& cas) {
  Lancement lancement;
  lancement.entree = cas.entree;
  lancement.avant = cas.avant;
  if (cas.regler) cas.regler(lancement);
  const Resultat resultat = lancer(lancement);
  EXPECT_FALSE(resultat.tempsDepasse) << "le programme attend encore";
  EXPECT_EQ(resultat.signal, 0);
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(visible(resultat.sortie), visible(cas.sortie)) << "sortie standard";
  EXPECT_EQ(visible(resultat.erreur), visible(cas.erreur)) << "erreur standard";
  verifierFichiers(cas.apres.value_or(cas.avant), resultat.apres);
}

}  // namespace essai
