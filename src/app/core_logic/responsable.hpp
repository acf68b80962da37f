#pragma once

// Catalogue des articles (fichier, recherche) et mot de passe du responsable.

#include <span>

#include "app/commun/tableaux.hpp"
#include "app/core_logic/chemins.hpp"
#include "app/core_logic/enregistrements.hpp"
#include "app/core_logic/fichier.hpp"

inline constexpr int TAILLE_MDP_MAX = 20;

// Place d'un mot saisi : un octet de plus que le plus long mot de passe suffit
// à reconnaître un mot trop long, qui ne peut alors égaler aucun mot de passe.
inline constexpr int TAILLE_SAISIE_MDP = TAILLE_MDP_MAX + 2;

// `chargement` reçoit ce que le chargement a lu du fichier, et le suit d'une
// sauvegarde à l'autre ; la sauvegarde ne réécrit pas un fichier lu en partie,
// en lecture seule ou changé depuis par un autre programme, n'affiche rien et
// rend ce qu'elle a fait.
int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite, fichier::Chargement& chargement);
enregistrements::Bilan sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                                         std::span<const float> volume, std::span<const float> prix,
                                         int nb, fichier::Chargement& chargement,
                                         enregistrements::Moment moment);
void rechercheRefArticle(std::span<const int> ref, int ref_recherche, int& indice, int n);

// Les mots sont des suites d'octets de longueur connue : la portée entière est
// décalée, comparée ou enregistrée.
void chiffrementCesar(std::span<char> texte, int decalage);
void dechiffrerCesar(std::span<char> texte, int decalage);
int decodageMDP(std::span<char> saisi);
int enregistrerMotDePasse(std::span<char> mdp, int decalage);
int verifModifMDP(std::span<char> premiere, std::span<const char> seconde, int decalage);

// Opérations du responsable sur les tables : chacune mène son dialogue
// (interface_resp.hpp) puis change la table.

// 0 ajouté, -1 référence déjà prise, -2 table pleine.
int ajouterArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                   std::span<float> prix, int& nb, int capacite, int nouvelle_ref,
                   float nouveau_poids, float nouveau_volume, float nouveau_prix);
void supprimerArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                      std::span<float> prix, int& nb);
void modifierArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                     std::span<float> prix, int nb);
void ajouterClient(std::span<int> num, std::span<float> cagnotte, std::span<int> etat, int& nb,
                   int capacite);
