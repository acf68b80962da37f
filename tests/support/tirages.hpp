#pragma once

// Les mouvements de la cagnotte tirés au hasard comme les tape un client : une
// cagnotte et un prix au centime, relus comme le chargement relit le fichier,
// et deux quantités dont la ligne reste sous MONTANT_LIGNE_MAX. Partagé par la
// propriété de la cagnotte et par l'essai qui compare ses calculs à libm.

#include <cstdlib>
#include <random>
#include <string>

#include "app/core_logic/panier.hpp"

namespace essai {

struct MouvementTire {
  float cagnotte;
  float prix;
  int quantite;
  int autre;
};

class TiragesDeCagnotte {
 public:
  explicit TiragesDeCagnotte(std::uint64_t graine) : hasard_(graine) {}

  MouvementTire suivant() {
    const float cagnotte = relu(centimes(2276700));
    const float prix = relu(1 + centimes(static_cast<long>(MONTANT_LIGNE_MAX) * 100 - 1));
    const auto plusGrande = static_cast<int>(MONTANT_LIGNE_MAX / prix);
    const auto quantite = static_cast<int>(centimes(plusGrande));
    const auto autre = static_cast<int>(centimes(plusGrande));
    return {cagnotte, prix, quantite, autre};
  }

  // Un montant de 0 à `haut` centimes, relu à deux décimales.
  float montant(long haut) { return relu(centimes(haut)); }

 private:
  long centimes(long haut) { return std::uniform_int_distribution<long>(0, haut)(hasard_); }
  // Comme le chargement relit un nombre écrit à deux décimales.
  static float relu(long valeur) {
    return std::strtof((std::to_string(valeur / 100) + "." + std::to_string(valeur / 10 % 10) +
                        std::to_string(valeur % 10))
                           .c_str(),
                       nullptr);
  }

  std::mt19937_64 hasard_;
};

}  // namespace essai
