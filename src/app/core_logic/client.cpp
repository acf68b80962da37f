#include "app/core_logic/client.hpp"

#include <algorithm>
#include <cerrno>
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
  valeur = console::lireEntierAccepte([](int lu) { return lu >= 0; }, [] {
    console::ecrireErreur(
        "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ");
  });
  // Seule lecture qui jette aussi la fin de ligne après une bonne valeur.
  console::viderLigne();
}

void verifFloat(float& valeur) {
  valeur = console::lireReelAccepte([](float lu) { return lu >= 0; }, [] {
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
  std::fclose(flux);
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
  const int lignes = std::min({nb, static_cast<int>(num.size()),
                               static_cast<int>(cagnotte.size()), static_cast<int>(etat.size())});
  bool ecrit = true;
  for (int ligne = 0; ligne < lignes && ecrit; ++ligne) {
    const auto i = static_cast<std::size_t>(ligne);
    ecrit = std::fprintf(flux, "%d %.2f %d\n", num[i], static_cast<double>(cagnotte[i]),
                         etat[i]) >= 0;
  }
  if (!remplacement.valider(ecrit)) console::ecrireErreurSysteme("fopen", remplacement.erreur());
}

int trouver_index_client(int num_recherche, std::span<const int> num, int n) {
  return premierIndice(num_recherche, num, n);
}

int trouver_index_article(int ref_recherche, std::span<const int> ref, int n) {
  return premierIndice(ref_recherche, ref, n);
}
