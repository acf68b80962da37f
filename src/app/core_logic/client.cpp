#include "app/core_logic/client.hpp"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>

#include "app/console/console.hpp"
#include "app/core_logic/fichier.hpp"

namespace {

// Premier indice parmi les n premières lignes (bornées par la colonne) qui porte la valeur.
int premierIndice(int valeur, std::span<const int> colonne, int n) {
  const int borne = std::min(n, static_cast<int>(colonne.size()));
  for (int i = 0; i < borne; ++i) {
    if (colonne[static_cast<std::size_t>(i)] == valeur) return i;
  }
  return -1;
}

}  // namespace

void verifInt(int& valeur) {
  valeur = console::lireEntierAccepte(
      [](int lu) { return lu >= 0; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ");
      });
  // Seule lecture qui jette aussi la fin de ligne après une bonne valeur.
  console::viderLigne();
}

void verifFloat(float& valeur) {
  valeur = console::lireReelAccepte(
      [](float lu) { return lu >= 0; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ");
      });
}

int charger_clients(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                    int capacite) {
  std::FILE* flux = fichier::ouvrirLecture(FICHIER_CLIENTS);
  if (flux == nullptr) {
    console::ecrireErreurSysteme("fopen", errno);
    return -1;
  }
  const int place = std::min({capacite, static_cast<int>(num.size()),
                              static_cast<int>(cagnotte.size()), static_cast<int>(etat.size())});
  int lignes = 0;
  int numero = 0;
  float solde = 0;
  int statut = 0;
  // Les valeurs du fichier sont gardées telles que fscanf les lit.
  // NOLINTNEXTLINE(cert-err34-c)
  while (std::fscanf(flux, "%d %f %d", &numero, &solde, &statut) == 3) {
    if (lignes >= place) {
      console::ecrireErreur("Tableau plein");
      break;
    }
    const auto i = static_cast<std::size_t>(lignes++);
    num[i] = numero;
    cagnotte[i] = solde;
    etat[i] = statut;
  }
  (void)std::fclose(flux);  // fichier lu seulement
  return lignes;
}

void sauvegarde_clients(std::span<const int> num, std::span<const float> cagnotte,
                        std::span<const int> etat, int nb) {
  fichier::Remplacement remplacement(FICHIER_CLIENTS, fichier::Droits::conserver);
  std::FILE* flux = remplacement.flux();
  if (flux == nullptr) {
    console::ecrireErreurSysteme("fopen", remplacement.erreur());
    return;
  }
  const int lignes = std::min({nb, static_cast<int>(num.size()), static_cast<int>(cagnotte.size()),
                               static_cast<int>(etat.size())});
  bool ecrit = true;
  for (int ligne = 0; ligne < lignes && ecrit; ++ligne) {
    const auto i = static_cast<std::size_t>(ligne);
    ecrit =
        std::fprintf(flux, "%d %.2f %d\n", num[i], static_cast<double>(cagnotte[i]), etat[i]) >= 0;
  }
  if (!remplacement.valider(ecrit)) console::ecrireErreurSysteme("fopen", remplacement.erreur());
}

int trouver_index_client(int num_recherche, std::span<const int> num, int n) {
  return premierIndice(num_recherche, num, n);
}

int trouver_index_article(int ref_recherche, std::span<const int> ref, int n) {
  return premierIndice(ref_recherche, ref, n);
}

void mouvement_cagnotte(float& cagnotte, double part, float montant) {
  // Le produit n'est pas arrondi à part : fma en double, puis un seul retour
  // en simple précision.
  cagnotte = static_cast<float>(
      std::fma(part, static_cast<double>(montant), static_cast<double>(cagnotte)));
}

void supprimer_article(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                       int ref_supprimee, int num_client, std::span<const int> num, int nb_clients,
                       std::span<const int> ref, std::span<const float> prix,
                       std::span<float> cagnotte) {
  const int ligne = trouver_index_article(ref_supprimee, ref_panier, nb_panier);
  if (ligne < 0) return;
  const int retiree = quantite[static_cast<std::size_t>(ligne)];
  for (auto i = static_cast<std::size_t>(ligne); i + 1 < static_cast<std::size_t>(nb_panier); ++i) {
    ref_panier[i] = ref_panier[i + 1];
    quantite[i] = quantite[i + 1];
  }
  --nb_panier;

  // Le catalogue n'est pas compté ici : toute référence du panier y a été
  // trouvée à l'ajout, parmi les lignes remplies.
  const int article = trouver_index_article(ref_supprimee, ref, TAILLE_MAX);
  const int client = trouver_index_client(num_client, num, nb_clients);
  if (article < 0 || client < 0) return;
  const float prixLigne = prix[static_cast<std::size_t>(article)] * static_cast<float>(retiree);
  mouvement_cagnotte(cagnotte[static_cast<std::size_t>(client)], -0.1, prixLigne);
}
