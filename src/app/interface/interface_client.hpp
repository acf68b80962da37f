/*
 * Passes a client's visit between free functions through parallel arrays: the catalogue, the
 * client table and the cart each spread one row over several spans, and the same index must be
 * used in all of them. The signatures show what a call may change. Read-only spans and counts
 * taken by value are inputs, while writable spans and int& counts carry results back to the
 * caller. The four cart-editing calls also take cagnotte as writable, so cart and balance can
 * change together.
 */
#pragma once

// Interface du client : session, menu, panier, cagnotte et passage en caisse.

#include <array>
#include <span>

#include "app/commun/tableaux.hpp"

// Les valeurs fixées par le client au début de sa visite.
struct SessionClient {
  int num_client;
  // Value-initialising the struct gives 0 here, not -1, so the "no budget" case has to be set
  // explicitly.
  double budget;  // -1 : pas de budget
  float volume_vehicule;
  float charge_max;
};

// Lignes dans l'ordre des ajouts, jamais fusionnées.
struct Panier {
  std::array<int, TAILLE_MAX> ref;
  std::array<int, TAILLE_MAX> quantite;
  // Rows 0 to nb - 1 are in use. Adding one reference twice gives two rows and nb = 2, so a
  // reference alone does not identify a row.
  int nb;
};

void global_client();

void configurer_session_client(std::span<const int> num, int nb_clients, double& budget,
                               float& volume_vehicule, float& charge_max, int& num_client);
void menu_client(int& choix);
void affiche_client();

// Takes budget as a float where the session holds a double; -1 survives that narrowing exactly,
// but an amount such as 0.1 is rounded.
void affiche_recap_panier(std::span<const int> ref_panier, int nb_panier, std::span<const int> ref,
                          std::span<const float> poids, std::span<const float> volume,
                          std::span<const float> prix, std::span<const int> quantite,
                          std::span<const float> cagnotte, int num_client, std::span<const int> num,
                          int nb_clients, float volume_vehicule, float charge_max, float budget);

void ajouter_article_au_panier(int num_client, std::span<const int> ref,
                               std::span<const float> poids, std::span<const float> volume,
                               std::span<const float> prix, std::span<const int> num,
                               std::span<float> cagnotte, int nb_articles, int nb_clients,
                               float volume_vehicule, float charge_max, std::span<int> ref_panier,
                               std::span<int> quantite, int& nb_panier, float budget);
void supprimer_article_du_panier(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                                 std::span<float> cagnotte, int num_client,
                                 std::span<const int> num, int nb_clients, std::span<const int> ref,
                                 std::span<const float> prix);
// The trailing parameters are ordered differently from supprimer_article_du_panier: prix precedes
// ref, and nb_clients precedes num.
void modifier_quantite_article_panier(std::span<int> ref_panier, std::span<int> quantite,
                                      int& nb_panier, std::span<float> cagnotte, int num_client,
                                      std::span<const float> prix, std::span<const int> ref,
                                      int nb_clients, std::span<const int> num);
void reinitialiser_panier(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                          std::span<float> cagnotte, int num_client, std::span<const int> num,
                          int nb_clients, std::span<const int> ref, std::span<const float> prix);

// The cart is read-only here, but cagnotte stays writable, as deduire_cagnotte requires.
void quitter_application(std::span<const int> ref_panier, int nb_panier, std::span<const int> ref,
                         std::span<const float> poids, std::span<const float> volume,
                         std::span<const float> prix, std::span<const int> quantite,
                         std::span<float> cagnotte, int num_client, std::span<const int> num,
                         int nb_clients, float budget, std::span<const int> etat);
// Vrai quand le montant a été déduit ; sinon la cagnotte reste telle quelle.
bool deduire_cagnotte(int num_client, float montant, std::span<const int> num,
                      std::span<float> cagnotte, int nb_clients);
