// Les recherches du catalogue et du registre, parcourues par blocs : la
// première ligne qui porte la valeur, quelle que soit sa place dans un bloc,
// et jamais une ligne au-delà du compte ou de la colonne.

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <string>

#include "app/core_logic/client.hpp"

namespace {

TEST(Recherche, LaPremiereLigneParmiLesNPremieres) {
  // Des doublons à toute distance : 37 valeurs sur 100 lignes.
  std::array<int, TAILLE_MAX> colonne{};
  for (std::size_t i = 0; i < colonne.size(); ++i) colonne[i] = static_cast<int>(i % 37) * 3;
  for (const int n : {-1, 0, 1, 7, 8, 9, 15, 16, 17, 36, 37, 38, 63, 64, 65, 99, 100, 101, 1000}) {
    const auto lignes = static_cast<std::size_t>(std::clamp(n, 0, TAILLE_MAX));
    for (int valeur = -1; valeur <= 37 * 3; ++valeur) {
      const auto trouvee = std::find(colonne.begin(), colonne.begin() + lignes, valeur);
      const int attendu =
          trouvee == colonne.begin() + lignes ? -1 : static_cast<int>(trouvee - colonne.begin());
      const std::string cas = std::to_string(valeur) + " parmi " + std::to_string(n);
      ASSERT_EQ(trouver_index_article(valeur, colonne, n), attendu) << cas;
      ASSERT_EQ(trouver_index_client(valeur, colonne, n), attendu) << cas;
    }
  }
}

// Une colonne plus courte que le compte : la recherche s'arrête à sa fin, même
// au milieu d'un bloc.
TEST(Recherche, BorneeParLaColonne) {
  const std::array<int, TAILLE_MAX> table{};
  for (std::size_t taille = 0; taille <= 20; ++taille) {
    std::array<int, TAILLE_MAX> colonne = table;
    colonne[taille] = 7;  // juste après la colonne vue
    const std::span<const int> vue(colonne.data(), taille);
    EXPECT_EQ(trouver_index_article(7, vue, TAILLE_MAX), -1) << taille;
    if (taille > 0) {
      EXPECT_EQ(trouver_index_article(0, vue, TAILLE_MAX), 0) << taille;
    }
  }
}

}  // namespace
