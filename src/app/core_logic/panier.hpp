#pragma once

// Les règles du panier et de la caisse, sans écran : un seul parcours du
// panier donne ses lignes, ses totaux et ses avertissements, une fonction pure
// dit l'issue de la caisse, et la cagnotte a ici son taux et tous ses
// mouvements. Les écrans n'affichent que ce qu'elles rendent.

#include <array>
#include <cstddef>
#include <limits>
#include <optional>
#include <span>

#include "app/commun/tableaux.hpp"

// La limite qu'un avertissement dit dépassée.
enum class Limite { charge, volume, budget };

// Les avertissements dans l'ordre où ils naissent. Chacun garde sa limite et
// son excès ; l'écran en fait le texte. La place suffit au pire cas (trois
// par ligne d'un panier plein) : aucun n'est jamais perdu.
class Avertissements {
 public:
  void ajouter(Limite limite, float exces) {
    if (nb_ == limites_.size()) return;
    limites_[nb_] = limite;
    exces_[nb_] = exces;
    ++nb_;
  }
  bool vide() const { return nb_ == 0; }
  std::size_t nombre() const { return nb_; }
  Limite limite(std::size_t i) const { return limites_[i]; }
  float exces(std::size_t i) const { return exces_[i]; }

 private:
  static constexpr std::size_t kPlace = std::size_t{3} * std::size_t{TAILLE_MAX};
  std::array<Limite, kPlace> limites_{};
  std::array<float, kPlace> exces_{};
  std::size_t nb_ = 0;
};

struct Totaux {
  float poids = 0;
  float volume = 0;
  float prix = 0;
};

// Une ligne du panier avec les valeurs unitaires de son article et ses
// produits par la quantité, en simple précision.
struct LigneDuPanier {
  int ref;
  int quantite;
  float poids;
  float volume;
  float prix;
  float poidsLigne;
  float volumeLigne;
  float prixLigne;
};

// Ce que le parcours teste après chaque ligne ; un budget de 0 ou moins n'en est pas un.
struct Limites {
  float volume_vehicule;
  float charge_max;
  float budget;
};

// La caisse ne teste que le budget.
inline constexpr float kSansLimite = std::numeric_limits<float>::infinity();

struct Parcours {
  std::array<LigneDuPanier, TAILLE_MAX> lignes;  // les nb premières seules ont un sens
  int nb = 0;
  Totaux totaux;
  Avertissements avertissements;
};

// Le panier parcouru une fois, ligne après ligne : chaque produit s'ajoute
// aux totaux par un fma, puis chaque limite dépassée par les totaux atteints
// donne son avertissement (charge, volume, budget, dans cet ordre). Une
// référence absente du catalogue (la session n'en laisse pas entrer) est sautée.
Parcours parcourirPanier(std::span<const int> ref_panier, std::span<const int> quantite,
                         int nb_panier, std::span<const int> ref, std::span<const float> poids,
                         std::span<const float> volume, std::span<const float> prix,
                         const Limites& limites);

// Un budget de 0 ou moins veut dire qu'il n'y en a pas.
inline bool aUnBudget(float budget) { return budget > 0; }
// Le budget est dépassé : il y en a un, et le total est strictement au-dessus.
bool depasseLeBudget(float total, float budget);
float excesDuBudget(float total, float budget);

// Une issue par cas de la caisse, selon le total, le budget, la cagnotte et
// son état.
enum class IssueCaisse {
  suspendueAuDelaDuBudget,  // ne peut pas payer, ni prendre sur la cagnotte
  suspendue,                // paie, sans la cagnotte
  cagnotteInsuffisante,     // ne peut pas payer ; puis la question générale
  cagnotteSuffisante,       // paie en prenant au moins l'excès sur la cagnotte
  questionGenerale,         // peut prendre ce qu'il veut sur la cagnotte
};

IssueCaisse issueDeLaCaisse(float total, float budget, float cagnotte, int etat);

// --- La cagnotte ---------------------------------------------------------------

// La part du prix d'une ligne qui va à la cagnotte, et qu'on lui reprend.
inline constexpr double TAUX_CAGNOTTE = 0.1;

// Le plus fort montant d'une ligne du panier (prix unitaire × quantité, en
// simple précision). Jusque-là, ajouter une ligne puis la retirer, ou remettre
// sa quantité, rend à la cagnotte enregistrée ce qu'elle avait ; au-delà, la
// simple précision perd les centimes de la cagnotte.
inline constexpr float MONTANT_LIGNE_MAX = 100000.0f;
bool montantDeLigneAdmis(float prix_unitaire, int quantite);

// La cagnotte du client de la visite : la première ligne du registre qui porte
// son numéro ; nullptr s'il n'y est pas.
float* cagnotteDuClient(int num_client, std::span<const int> num, int nb_clients,
                        std::span<float> cagnotte);

// Chaque mouvement rend la nouvelle cagnotte, calculée en double depuis les
// valeurs en simple précision, puis rendue en simple précision.
float cagnotteApresAjout(float cagnotte, float prix_unitaire, int quantite);
float cagnotteApresChangement(float cagnotte, float prix_unitaire, int ancienne, int nouvelle);
float cagnotteApresRetrait(float cagnotte, float prix_unitaire, int quantite);

// La déduction de la caisse : rien quand la cagnotte n'a pas assez.
std::optional<float> cagnotteApresDeduction(float cagnotte, float montant);
// La question avec un minimum juge au centime, comme l'écran montre les
// montants ("%.2f", au plus proche) : le montant tapé paie au moins l'excès
// montré.
bool couvreLExces(float montant, float exces);
// Ce que la caisse déduit d'un montant tapé : toute la cagnotte quand il est
// la cagnotte montrée, au centime (il reste alors 0.00, jamais plus ni moins) ;
// sinon lui-même, que la déduction refuse s'il passe la cagnotte.
float montantADeduire(float montant, float cagnotte);
