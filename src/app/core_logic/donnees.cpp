/*
 * Hands each table's column arrays to its loader, with TAILLE_MAX as capacity, and keeps the
 * returned value in nb.
 */
#include "app/core_logic/donnees.hpp"

#include "app/core_logic/client.hpp"
#include "app/core_logic/responsable.hpp"

void chargerLesTables(TableauArticles& articles, stockage::Suivi& lectureArticles,
                      TableauClients& clients, stockage::Suivi& lectureClients) {
  articles.nb = chargementArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                                   TAILLE_MAX, lectureArticles);
  // The articles' result is not tested first, so clients are loaded whatever value it returned.
  clients.nb =
      charger_clients(clients.num, clients.cagnotte, clients.etat, TAILLE_MAX, lectureClients);
}
