#include "app/interface/interface_resp.hpp"

#include <algorithm>
#include <array>

#include "app/console/console.hpp"
#include "app/core_logic/responsable.hpp"

void affichArticles(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb) {
  console::ecrire("\t Liste des articles\n\n");
  console::ecrire("\t Ref\t Poids\t Volume\t Prix\n");
  const int lignes = std::min(nb, static_cast<int>(ref.size()));
  for (int ligne = 0; ligne < lignes; ++ligne) {
    const auto i = static_cast<std::size_t>(ligne);
    console::ecrire("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", ref[i], poids[i], volume[i], prix[i]);
  }
}

int affichageConnexion() {
  console::ecrire("Entrer le mot de passe responsable : ");
  std::array<char, TAILLE_SAISIE_MDP> saisi{};
  {
    const console::SaisieMasquee masque;
    console::lireMot(saisi);
  }
  switch (decodageMDP(saisi)) {
    case 0:
      console::ecrire("+--------------------------------------------+\n");
      console::ecrire("|| Mot de passe correct, bienvenue patron ! ||\n");
      console::ecrire("+--------------------------------------------+\n");
      return 0;
    case -1:
      console::ecrire("\t Problème ouverture fichier !\n");
      return -1;
    default:
      console::ecrire("+--------------------------------------------------+\n");
      console::ecrire("|| \tMot de passe incorrect, Au revoir ! \t||\n");
      console::ecrire("+--------------------------------------------------+\n");
      return -2;
  }
}

// Provisoire : le menu du responsable reste à construire.
void global_resp() {}
