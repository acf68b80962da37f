#include "app/core_logic/panier.hpp"

#include <cmath>

#include "app/commun/flottants.hpp"
#include "app/commun/lignes.hpp"
#include "app/core_logic/client.hpp"

Parcours parcourirPanier(std::span<const int> ref_panier, std::span<const int> quantite,
                         int nb_panier, std::span<const int> ref, std::span<const float> poids,
                         std::span<const float> volume, std::span<const float> prix,
                         const Limites& limites) {
  Parcours parcours;
  Totaux& totaux = parcours.totaux;
  const int lignes = placeDansLaTable(nb_panier, ref_panier, quantite);
  for (int ligne = 0; ligne < lignes; ++ligne) {
    // Le catalogue n'est pas compté ici : toute référence du panier y est.
    const int article = trouver_index_article(ref_panier[aLaLigne(ligne)], ref, TAILLE_MAX);
    if (article < 0) continue;
    const float p = poids[aLaLigne(article)];
    const float v = volume[aLaLigne(article)];
    const float px = prix[aLaLigne(article)];
    const int q = quantite[aLaLigne(ligne)];
    const auto nombre = static_cast<float>(q);
    parcours.lignes[aLaLigne(parcours.nb++)] = {
        ref_panier[aLaLigne(ligne)], q, p, v, px, p * nombre, v * nombre, px * nombre};
    // Le produit n'est pas arrondi avant d'être ajouté au total.
    totaux.poids = flottants::fmaf(p, nombre, totaux.poids);
    totaux.volume = flottants::fmaf(v, nombre, totaux.volume);
    totaux.prix = flottants::fmaf(px, nombre, totaux.prix);
    // Refait après chaque ligne : une limite passée avertit encore à chaque
    // ligne suivante, avec l'excès atteint.
    Avertissements& avertissements = parcours.avertissements;
    if (totaux.poids > limites.charge_max) {
      avertissements.ajouter(Limite::charge, totaux.poids - limites.charge_max);
    }
    if (totaux.volume > limites.volume_vehicule) {
      avertissements.ajouter(Limite::volume, totaux.volume - limites.volume_vehicule);
    }
    if (depasseLeBudget(totaux.prix, limites.budget)) {
      avertissements.ajouter(Limite::budget, excesDuBudget(totaux.prix, limites.budget));
    }
  }
  return parcours;
}

bool depasseLeBudget(float total, float budget) { return aUnBudget(budget) && total > budget; }

float excesDuBudget(float total, float budget) { return total - budget; }

IssueCaisse issueDeLaCaisse(float total, float budget, float cagnotte, int etat) {
  const bool depasse = depasseLeBudget(total, budget);
  if (estSuspenduALaCaisse(etat)) {
    return depasse ? IssueCaisse::suspendueAuDelaDuBudget : IssueCaisse::suspendue;
  }
  if (!depasse) return IssueCaisse::questionGenerale;
  if (cagnotte < excesDuBudget(total, budget)) return IssueCaisse::cagnotteInsuffisante;
  // Somme formée en simple précision. Une cagnotte égale à l'excès n'est ni
  // « pas assez » ni « assez » : la question générale suit.
  if (total < budget + cagnotte) return IssueCaisse::cagnotteSuffisante;
  return IssueCaisse::questionGenerale;
}

bool montantDeLigneAdmis(float prix_unitaire, int quantite) {
  // Écrit ainsi, un montant infini ou indéfini est refusé aussi.
  return std::fabs(prix_unitaire * static_cast<float>(quantite)) <= MONTANT_LIGNE_MAX;
}

namespace {

// Le produit n'est pas arrondi à part : fma en double, puis un seul retour en
// simple précision.
float mouvement(float cagnotte, double part, float montant) {
  return static_cast<float>(
      flottants::fma(part, static_cast<double>(montant), static_cast<double>(cagnotte)));
}

}  // namespace

float* cagnotteDuClient(int num_client, std::span<const int> num, int nb_clients,
                        std::span<float> cagnotte) {
  const int client = trouver_index_client(num_client, num, nb_clients);
  if (client < 0 || aLaLigne(client) >= cagnotte.size()) return nullptr;
  return &cagnotte[aLaLigne(client)];
}

float cagnotteApresAjout(float cagnotte, float prix_unitaire, int quantite) {
  return mouvement(cagnotte, TAUX_CAGNOTTE, prix_unitaire * static_cast<float>(quantite));
}

float cagnotteApresChangement(float cagnotte, float prix_unitaire, int ancienne, int nouvelle) {
  // Écart et produit en simple précision, comme une ligne du panier.
  const float ecart = static_cast<float>(ancienne) - static_cast<float>(nouvelle);
  return mouvement(cagnotte, -TAUX_CAGNOTTE, ecart * prix_unitaire);
}

float cagnotteApresRetrait(float cagnotte, float prix_unitaire, int quantite) {
  return mouvement(cagnotte, -TAUX_CAGNOTTE, prix_unitaire * static_cast<float>(quantite));
}

std::optional<float> cagnotteApresDeduction(float cagnotte, float montant) {
  if (cagnotte < montant) return std::nullopt;
  return cagnotte - montant;
}

namespace {

// Les centièmes que "%.2f" écrirait : un float fois 100 tient exactement dans
// un double, et l'arrondi est au plus proche, à égalité au pair, comme printf.
double auCentime(float valeur) { return flottants::nearbyint(static_cast<double>(valeur) * 100.0); }

}  // namespace

bool couvreLExces(float montant, float exces) { return auCentime(montant) >= auCentime(exces); }

float montantADeduire(float montant, float cagnotte) {
  // La cagnotte montrée, tapée au centime, la prend toute : sinon le
  // demi-centime qu'elle cache resterait, et elle ne se viderait jamais.
  if (auCentime(montant) == auCentime(cagnotte)) return cagnotte;
  return montant;
}
