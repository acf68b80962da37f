#pragma once

// Catalogue des articles (fichier, recherche) et mot de passe du responsable.

#include <span>

#include "app/commun/tableaux.hpp"
#include "app/stockage/sauvegarde.hpp"
#include "app/stockage/suivi.hpp"

inline constexpr int TAILLE_MDP_MAX = 20;

// Place d'un mot saisi : un octet de plus que le plus long mot de passe suffit
// à reconnaître un mot trop long, qui ne peut alors égaler aucun mot de passe.
inline constexpr int TAILLE_SAISIE_MDP = TAILLE_MDP_MAX + 2;

// `suivi` reçoit ce que le chargement a lu du fichier, et le suit d'une
// sauvegarde à l'autre ; le chargement dit ce qu'il a trouvé. La sauvegarde ne
// réécrit pas un fichier lu en partie, en lecture seule ou changé depuis par un
// autre programme, n'affiche rien et rend ce qu'elle a fait.
int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite, stockage::Suivi& suivi);
stockage::Bilan sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                                  std::span<const float> volume, std::span<const float> prix,
                                  int nb, stockage::Suivi& suivi, stockage::Moment moment);
void rechercheRefArticle(std::span<const int> ref, int ref_recherche, int& indice, int n);

// Les mots sont des suites d'octets de longueur connue : la portée entière est
// décalée, comparée ou enregistrée.
void chiffrementCesar(std::span<char> texte, int decalage);
void dechiffrerCesar(std::span<char> texte, int decalage);
int decodageMDP(std::span<char> saisi);
// Le nouveau mot de passe est en vigueur dès que son fichier est remplacé ;
// si le disque ne l'a pas confirmé, le dialogue le dit, et il est réécrit en
// entier à chaque attente jusqu'à ce que le disque le confirme.
int enregistrerMotDePasse(std::span<char> mdp, int decalage);
int verifModifMDP(std::span<char> premiere, std::span<const char> seconde, int decalage);

// Le mot de passe que le disque n'a pas encore confirmé, réécrit : à une
// attente, les lignes de panne une fois par raison ; à la fin, ce qu'il en est.
void confirmerMotDePasse(stockage::Moment moment);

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
