#include "app/core_logic/client.hpp"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "app/console/console.hpp"
#include "app/core_logic/enregistrements.hpp"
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

namespace {

struct Client {
  int num;
  float cagnotte;
  int etat;
};

constexpr const char* kRegistre = "du registre des clients";

}  // namespace

int charger_clients(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, fichier::Lecture* lecture) {
  const int place = std::min({capacite, static_cast<int>(num.size()),
                              static_cast<int>(cagnotte.size()), static_cast<int>(etat.size())});
  return enregistrements::charger<Client>(
      FICHIER_CLIENTS, place, lecture,
      [](fichier::Source& source, Client& client) {
        return enregistrements::champ(source, client.num) &&
               enregistrements::champ(source, client.cagnotte) &&
               enregistrements::champ(source, client.etat);
      },
      [&](int ligne, const Client& client) {
        const auto i = static_cast<std::size_t>(ligne);
        num[i] = client.num;
        cagnotte[i] = client.cagnotte;
        etat[i] = client.etat;
      });
}

bool sauvegarde_clients(std::span<const int> num, std::span<const float> cagnotte,
                        std::span<const int> etat, int nb, fichier::Lecture lecture) {
  if (!enregistrements::reecriturePermise(FICHIER_CLIENTS, lecture, kRegistre)) return false;
  fichier::Remplacement remplacement(FICHIER_CLIENTS, fichier::Droits::conserver);
  std::FILE* flux = remplacement.flux();
  const int lignes = std::min({nb, static_cast<int>(num.size()), static_cast<int>(cagnotte.size()),
                               static_cast<int>(etat.size())});
  bool ecrit = flux != nullptr;
  for (int ligne = 0; ligne < lignes && ecrit; ++ligne) {
    const auto i = static_cast<std::size_t>(ligne);
    ecrit =
        std::fprintf(flux, "%d %.2f %d\n", num[i], static_cast<double>(cagnotte[i]), etat[i]) >= 0;
  }
  if (remplacement.valider(ecrit)) return true;
  console::ecrireErreur("fopen: %s\n", fichier::raison(remplacement.erreur()));
  enregistrements::signalerNonEnregistre(kRegistre);
  return false;
}

int trouver_index_client(int num_recherche, std::span<const int> num, int n) {
  return premierIndice(num_recherche, num, n);
}

int trouver_index_article(int ref_recherche, std::span<const int> ref, int n) {
  return premierIndice(ref_recherche, ref, n);
}

bool montantDeLigneAdmis(float prix_unitaire, int quantite) {
  // Écrit ainsi, un montant infini ou indéfini est refusé aussi.
  return std::fabs(prix_unitaire * static_cast<float>(quantite)) <= MONTANT_LIGNE_MAX;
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
