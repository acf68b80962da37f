#pragma once

// Contrôles de saisie partagés, registre des clients et recherches simples.

#include <span>

#include "app/commun/tableaux.hpp"
#include "app/core_logic/fichier.hpp"

inline constexpr const char* FICHIER_CLIENTS = "donnee/client.txt";

// L'état de la cagnotte : 0 active, 1 suspendue. Un autre état, que seul un
// fichier écrit à la main peut tenir, est suspendu pour le responsable (qui
// ne teste que 0) et actif à la caisse (qui ne teste que 1), sans que la
// caisse montre alors la cagnotte.
inline constexpr int ETAT_ACTIF = 0;
inline constexpr int ETAT_SUSPENDU = 1;
inline bool estActif(int etat) { return etat == ETAT_ACTIF; }
inline bool estSuspenduALaCaisse(int etat) { return etat == ETAT_SUSPENDU; }

// Lisent jusqu'à obtenir une valeur d'au moins 0 ; la plainte tient lieu d'invite.
void verifInt(int& valeur);
void verifFloat(float& valeur);

// `lecture` reçoit ce que le chargement a pu lire du fichier ; la sauvegarde ne
// réécrit pas un fichier lu en partie et rend faux quand rien n'est enregistré.
int charger_clients(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, fichier::Lecture* lecture = nullptr);
bool sauvegarde_clients(std::span<const int> num, std::span<const float> cagnotte,
                        std::span<const int> etat, int nb,
                        fichier::Lecture lecture = fichier::Lecture::entiere);
int trouver_index_client(int num_recherche, std::span<const int> num, int n);

int trouver_index_article(int ref_recherche, std::span<const int> ref, int n);

// Retire la première ligne du panier qui porte la référence et reprend sa part
// de cagnotte au client.
void supprimer_article(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                       int ref_supprimee, int num_client, std::span<const int> num, int nb_clients,
                       std::span<const int> ref, std::span<const float> prix,
                       std::span<float> cagnotte);
