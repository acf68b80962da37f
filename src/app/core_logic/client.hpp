#pragma once

// Contrôles de saisie partagés, registre des clients et recherches simples.

#include <optional>
#include <span>

#include "app/commun/tableaux.hpp"
#include "app/stockage/sauvegarde.hpp"
#include "app/stockage/suivi.hpp"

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

// `suivi` reçoit ce que le chargement a lu du fichier, et le suit d'une
// sauvegarde à l'autre ; le chargement dit ce qu'il a trouvé. La sauvegarde ne
// réécrit pas un fichier lu en partie, en lecture seule ou changé depuis par un
// autre programme, n'affiche rien et rend ce qu'elle a fait.
int charger_clients(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, stockage::Suivi& suivi);
stockage::Bilan sauvegarde_clients(std::span<const int> num, std::span<const float> cagnotte,
                                   std::span<const int> etat, int nb, stockage::Suivi& suivi,
                                   stockage::Moment moment);

// Une visite ne change que la cagnotte de son client. Quand un autre programme
// a changé le registre, `relu` tel qu'il est maintenant, la règle : si la
// première ligne du client y est encore celle que la session a chargée (même
// état `etat_charge`, même cagnotte au bit près `cagnotte_chargee`), le
// registre relu avec cette seule cagnotte mise à `cagnotte` ; sinon rien, et
// les changements de la visite vont à une copie.
std::optional<TableauClients> fusionDeLaVisite(const TableauClients& relu, int num_client,
                                               int etat_charge, float cagnotte_chargee,
                                               float cagnotte);

// La sauvegarde d'une visite : le registre changé d'ailleurs est relu (s'il
// n'est pas plus grand que ce que la session connaît ou écrirait) et fusionné,
// et la session prend alors les lignes relues ; sinon, comme
// sauvegarde_clients. Après chaque écriture, `cagnotte_chargee` est la
// cagnotte telle que le fichier la rendra.
stockage::Bilan sauvegarde_clients_visite(int num_client, float& cagnotte_chargee,
                                          TableauClients& clients, stockage::Suivi& suivi,
                                          stockage::Moment moment);
int trouver_index_client(int num_recherche, std::span<const int> num, int n);

int trouver_index_article(int ref_recherche, std::span<const int> ref, int n);

// Retire la première ligne du panier qui porte la référence et reprend sa part
// de cagnotte au client.
void supprimer_article(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                       int ref_supprimee, int num_client, std::span<const int> num, int nb_clients,
                       std::span<const int> ref, std::span<const float> prix,
                       std::span<float> cagnotte);
