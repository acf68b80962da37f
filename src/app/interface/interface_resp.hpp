#pragma once

// Interface du responsable : connexion, menu et écrans d'administration.

#include <span>

#include "app/commun/tableaux.hpp"

int affichageConnexion();
void affiche_resp();
void menu_resp(int* choix);
void global_resp();

void affichArticles(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb);

// Articles : les dialogues lisent et valident, les opérations du catalogue
// (responsable.hpp) les appellent puis changent la table.
void affichUnArticle(std::span<const int> ref, std::span<const float> poids,
                     std::span<const float> volume, std::span<const float> prix, int nb);
void affichAjoutArticle(int& ref, float& poids, float& volume, float& prix,
                        std::span<const int> refs, int nb);
void affichSupprimerArticle(int& ref);
void affichModifierArticle(int& ref, float& poids, float& volume, float& prix);

// Clients.
void affichUnClient(std::span<const int> num, std::span<const float> cagnotte,
                    std::span<const int> etat, int nb);
void affichClients(std::span<const int> num, std::span<const float> cagnotte,
                   std::span<const int> etat, int nb);
// 0 quand le numéro est libre, -1 quand un client le porte déjà.
int affichAjoutClient(std::span<const int> num, int nb, int& nouveau);
void affichModifClient(std::span<const int> num, std::span<int> etat, int nb);
void suppressionClient(std::span<int> num, std::span<float> cagnotte, std::span<int> etat, int& nb);

void affichModifMDP();
