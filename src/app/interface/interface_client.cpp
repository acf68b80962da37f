#include "app/interface/interface_client.hpp"

#include <cmath>
#include <cstddef>

#include "app/console/console.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/interface/interface_resp.hpp"
#include "app/interface/menu.hpp"

namespace {

std::size_t rang(int indice) { return static_cast<std::size_t>(indice); }

// Les avertissements dans l'ordre où ils naissent. Chacun garde son format et
// son montant et n'est mis en texte qu'à l'affichage : la place suffit au pire
// cas (trois par ligne d'un panier plein), aucun n'est jamais perdu ni coupé.
class Avertissements {
 public:
  void ajouter(const char* format, float montant) {
    if (nb_ == formats_.size()) return;
    formats_[nb_] = format;
    montants_[nb_] = montant;
    ++nb_;
  }
  bool vide() const { return nb_ == 0; }
  void afficher() const {
    for (std::size_t i = 0; i < nb_; ++i) console::ecrire(formats_[i], montants_[i]);
  }

 private:
  static constexpr std::size_t kPlace = std::size_t{3} * std::size_t{TAILLE_MAX};
  std::array<const char*, kPlace> formats_{};
  std::array<float, kPlace> montants_{};
  std::size_t nb_ = 0;
};

void avertirBudget(Avertissements& avertissements, float prixTotal, float budget) {
  if (budget > 0 && prixTotal > budget) {
    avertissements.ajouter("Dépassement du budget autorisé de %.2f euros.\n", prixTotal - budget);
  }
}

struct Totaux {
  float poids = 0;
  float volume = 0;
  float prix = 0;
};

// Refait après chaque ligne : une limite passée avertit encore à chaque ligne
// suivante, avec l'excès atteint.
void avertirLimites(Avertissements& avertissements, const Totaux& totaux, float volume_vehicule,
                    float charge_max, float budget) {
  if (totaux.poids > charge_max) {
    avertissements.ajouter("Dépassement de la charge autorisée de %.2f kg.\n",
                           totaux.poids - charge_max);
  }
  if (totaux.volume > volume_vehicule) {
    avertissements.ajouter("Dépassement du volume autorisé de %.2f litres.\n",
                           totaux.volume - volume_vehicule);
  }
  avertirBudget(avertissements, totaux.prix, budget);
}

// Après une réponse acceptée, le reste de la ligne reste à lire.
int lireOuiNon() {
  return console::lireEntierAccepte(
      [](int lu) { return lu == 0 || lu == 1; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ");
      });
}

// Les tests du budget se font en simple précision : un budget qui y serait
// infini fausserait tout, un budget qui y vaudrait 0 (1e-50) serait « pas de
// budget ». Tous deux sont refusés comme un budget négatif.
double lireBudget() {
  for (;;) {
    double budget = 0;
    if (!console::lireDouble(budget)) budget = 0;
    const auto simple = static_cast<float>(budget);
    if (simple > 0 && std::isfinite(simple)) return budget;
    console::viderLigne();
    console::ecrireErreur(
        "\033[31mERREUR : Veuillez entrer un budget valide (nombre positif) :\033[0m ");
  }
}

int lireReferenceDuPanier(std::span<const int> ref_panier, int nb_panier) {
  int reference = 0;
  verifInt(reference);
  while (trouver_index_article(reference, ref_panier, nb_panier) < 0) {
    console::ecrireErreur(
        "\033[31mERREUR : Article non trouvé dans le panier. Veuillez entrer une référence valide :\033[0m ");
    verifInt(reference);
  }
  return reference;
}

// Une quantité lue par verifInt, tant que la ligne dépasserait le montant que
// la cagnotte peut suivre.
int lireQuantite(float prixUnitaire) {
  int quantite = 0;
  verifInt(quantite);
  while (!montantDeLigneAdmis(prixUnitaire, quantite)) {
    console::ecrireErreur(
        "\033[31mERREUR : Une ligne du panier ne peut pas dépasser %.2f euros. Veuillez entrer "
        "une quantité plus petite :\033[0m ",
        MONTANT_LIGNE_MAX);
    verifInt(quantite);
  }
  return quantite;
}

bool panierVide(int nb_panier) {
  if (nb_panier > 0) return false;
  console::ecrireErreur("\033[31mERREUR : Le panier est vide.\033[0m\n");
  return true;
}

// Question avec un minimum : on n'en sort qu'après une vraie déduction.
void deduireAuMoins(float exces, int num_client, std::span<const int> num,
                    std::span<float> cagnotte, int nb_clients) {
  for (;;) {
    console::ecrire("Entrez le montant à déduire de votre cagnotte : ");
    float montant = 0;
    verifFloat(montant);
    while (montant < exces) {
      console::ecrireErreur(
          "\033[31mERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant dû.\033[0m\n");
      console::ecrire("Montant minimum à déduire pour payer : %.2f\n", exces);
      console::ecrire("Entrez le montant à déduire de votre cagnotte : ");
      verifFloat(montant);
    }
    if (deduire_cagnotte(num_client, montant, num, cagnotte, nb_clients)) return;
  }
}

void caisseSuspendue(bool depasse, const Avertissements& avertissements) {
  if (depasse) {
    console::ecrire("Attention : ");
    avertissements.afficher();
    console::ecrire(
        "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n");
    console::ecrire("Payement non effectué.\n");
    return;
  }
  console::ecrire("Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n");
  console::ecrire("Payement effectué.\n");
}

struct Caisse {
  float total;
  float budget;
  bool depasse;
  int client;  // rang du client dans le registre
};

void caisseActive(const Caisse& caisse, int etat, const Avertissements& avertissements,
                  int num_client, std::span<const int> num, std::span<float> cagnotte,
                  int nb_clients) {
  const float solde = cagnotte[rang(caisse.client)];
  if (etat == 0) console::ecrire("Cagnotte totale : %.2f euros\n", solde);
  const float exces = caisse.total - caisse.budget;
  if (caisse.depasse && solde < exces) {
    console::ecrire("Attention : ");
    avertissements.afficher();
    console::ecrire(
        "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la déduire et payer\n");
  }
  if (caisse.depasse && caisse.total < caisse.budget + solde) {
    console::ecrire("Attention : ");
    avertissements.afficher();
    console::ecrire(
        "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour déduire le prix.\n");
    console::ecrire(
        "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ");
    if (lireOuiNon() == 0) {
      console::ecrire("Payement non effectué.\n");
      return;
    }
    deduireAuMoins(exces, num_client, num, cagnotte, nb_clients);
    console::ecrire("Payement effectué.\n");
    return;
  }
  console::ecrire(
      "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ");
  if (lireOuiNon() == 0) return;
  console::ecrire("Entrez le montant à déduire de votre cagnotte : ");
  float montant = 0;
  verifFloat(montant);
  deduire_cagnotte(num_client, montant, num, cagnotte, nb_clients);
}

void executerChoix(int choix, const TableauArticles& articles, TableauClients& clients,
                   const SessionClient& session, Panier& panier) {
  const auto budget = static_cast<float>(session.budget);
  const auto recap = [&] {
    affiche_recap_panier(panier.ref, panier.nb, articles.ref, articles.poids, articles.volume,
                         articles.prix, panier.quantite, clients.cagnotte, session.num_client,
                         clients.num, clients.nb, session.volume_vehicule, session.charge_max,
                         budget);
  };
  switch (choix) {
    case 1:
      recap();
      break;
    case 2:
      affichArticles(articles.ref, articles.poids, articles.volume, articles.prix, articles.nb);
      break;
    case 3:
      ajouter_article_au_panier(session.num_client, articles.ref, articles.poids, articles.volume,
                                articles.prix, clients.num, clients.cagnotte, articles.nb,
                                clients.nb, session.volume_vehicule, session.charge_max, panier.ref,
                                panier.quantite, panier.nb, budget);
      break;
    case 4:
      supprimer_article_du_panier(panier.ref, panier.quantite, panier.nb, clients.cagnotte,
                                  session.num_client, clients.num, clients.nb, articles.ref,
                                  articles.prix);
      recap();
      break;
    case 5:
      modifier_quantite_article_panier(panier.ref, panier.quantite, panier.nb, clients.cagnotte,
                                       session.num_client, articles.prix, articles.ref, clients.nb,
                                       clients.num);
      break;
    case 6:
      reinitialiser_panier(panier.ref, panier.quantite, panier.nb, clients.cagnotte,
                           session.num_client, clients.num, clients.nb, articles.ref,
                           articles.prix);
      break;
    default:
      break;
  }
}

void menuEtCaisse(const TableauArticles& articles, TableauClients& clients,
                  const SessionClient& session, Panier& panier) {
  int choix = 0;
  for (;;) {
    menu_client(choix);
    if (choix == 9) break;
    executerChoix(choix, articles, clients, session, panier);
  }
  quitter_application(panier.ref, panier.nb, articles.ref, articles.poids, articles.volume,
                      articles.prix, panier.quantite, clients.cagnotte, session.num_client,
                      clients.num, clients.nb, static_cast<float>(session.budget), clients.etat);
}

}  // namespace

void global_client() {
  TableauArticles articles{};
  TableauClients clients{};
  SessionClient session{};
  Panier panier{};
  panier.nb = 0;
  session.budget = -1;
  auto lectureClients = fichier::Lecture::entiere;
  articles.nb =
      chargementArticles(articles.ref, articles.poids, articles.volume, articles.prix, TAILLE_MAX);
  clients.nb =
      charger_clients(clients.num, clients.cagnotte, clients.etat, TAILLE_MAX, &lectureClients);
  // Sans client, aucun numéro ne serait jamais accepté.
  if (clients.nb <= 0) {
    console::ecrireErreur("\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n");
    return;
  }
  try {
    configurer_session_client(clients.num, clients.nb, session.budget, session.volume_vehicule,
                              session.charge_max, session.num_client);
  } catch (const console::FinDeSaisie&) {
    // La visite n'a pas commencé : rien à enregistrer.
    return;
  }
  try {
    menuEtCaisse(articles, clients, session, panier);
  } catch (const console::FinDeSaisie&) {
    // L'opération en cours est abandonnée ; les précédentes sont enregistrées
    // comme au choix 9.
  }
  sauvegarde_clients(clients.num, clients.cagnotte, clients.etat, clients.nb, lectureClients);
  console::ecrire("Au revoir !\n");
}

void configurer_session_client(std::span<const int> num, int nb_clients, double& budget,
                               float& volume_vehicule, float& charge_max, int& num_client) {
  console::ecrire("Veuillez saisir votre numéro de client : ");
  verifInt(num_client);
  while (trouver_index_client(num_client, num, nb_clients) < 0) {
    console::ecrireErreur("\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m ");
    verifInt(num_client);
  }
  console::ecrire("Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ");
  if (lireOuiNon() == 1) {
    console::ecrire("Entrez le budget à ne pas dépasser : ");
    budget = lireBudget();
  }
  console::ecrire("Veuillez saisir la taille disponible du véhicule (en litres) : ");
  verifFloat(volume_vehicule);
  console::ecrire("Veuillez saisir la charge maximale autorisée (en kg) : ");
  verifFloat(charge_max);
}

void menu_client(int& choix) {
  affiche_client();
  console::ecrire("Vous choisissez: ");
  // Le reste de la ligne reste à lire : il répond à l'invite suivante.
  choix = console::lireEntierAccepte(
      [](int lu) { return lu >= 0 && lu <= 9 && lu != 7 && lu != 8; },
      [] { console::ecrireErreur("\033[31mERREUR : Veuillez entrer un choix valide :\033[0m "); });
}

void affiche_client() {
  affiche_ouverture_menu();
  console::ecrire("||\t1 : Afficher le récapitulatif du panier.\t \t||\n");
  console::ecrire("||\t2 : Afficher les articles disponibles.\t\t\t||\n");
  console::ecrire("||\t3 : Ajouter un article au panier.   \t\t\t||\n");
  console::ecrire("||\t4 : Supprimer un article du panier. \t\t\t||\n");
  console::ecrire("||\t5 : Modifier la quantité d'un article du panier. \t||\n");
  console::ecrire("||\t6 : Réinitialiser le panier.\t\t\t\t||\n");
  console::ecrire("||\t9 : Quitter.\t\t\t\t\t\t||\n");
  affiche_fermeture_menu();
}

void affiche_recap_panier(std::span<const int> ref_panier, int nb_panier, std::span<const int> ref,
                          std::span<const float> poids, std::span<const float> volume,
                          std::span<const float> prix, std::span<const int> quantite,
                          std::span<const float> cagnotte, int num_client, std::span<const int> num,
                          int nb_clients, float volume_vehicule, float charge_max, float budget) {
  Avertissements avertissements;
  Totaux totaux;
  console::ecrire("Récap :\n");
  console::ecrire("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n");
  for (int ligne = 0; ligne < nb_panier; ++ligne) {
    // Le catalogue n'est pas compté ici : toute référence du panier y est.
    const int article = trouver_index_article(ref_panier[rang(ligne)], ref, TAILLE_MAX);
    if (article < 0) continue;
    const float p = poids[rang(article)];
    const float v = volume[rang(article)];
    const float px = prix[rang(article)];
    const int q = quantite[rang(ligne)];
    const auto nombre = static_cast<float>(q);
    console::ecrire("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", ref_panier[rang(ligne)],
                    q, p, v, px, p * nombre, v * nombre, px * nombre);
    // Le produit n'est pas arrondi avant d'être ajouté au total.
    totaux.poids = std::fma(p, nombre, totaux.poids);
    totaux.volume = std::fma(v, nombre, totaux.volume);
    totaux.prix = std::fma(px, nombre, totaux.prix);
    avertirLimites(avertissements, totaux, volume_vehicule, charge_max, budget);
  }
  const int client = trouver_index_client(num_client, num, nb_clients);
  // La session n'accepte qu'un client du registre.
  const float solde = client >= 0 ? cagnotte[rang(client)] : 0.0f;
  console::ecrire("Prix total à payer: %.2f euros\n", totaux.prix);
  console::ecrire("Cagnotte totale : %.2f euros\n", solde);
  console::ecrire("Volume utilise : %.2f litres\n", totaux.volume);
  console::ecrire("Charge Actuelle: %.2f kg\n", totaux.poids);
  if (avertissements.vide()) return;
  console::ecrire("Attention : \n");
  avertissements.afficher();
}

void ajouter_article_au_panier(int num_client, std::span<const int> ref,
                               std::span<const float> poids, std::span<const float> volume,
                               std::span<const float> prix, std::span<const int> num,
                               std::span<float> cagnotte, int nb_articles, int nb_clients,
                               float volume_vehicule, float charge_max, std::span<int> ref_panier,
                               std::span<int> quantite, int& nb_panier, float budget) {
  if (nb_articles <= 0) {
    console::ecrireErreur("\033[31mERREUR : Aucun article n'est disponible.\033[0m\n");
    return;
  }
  if (nb_panier >= TAILLE_MAX) {
    console::ecrireErreur("\033[31mERREUR : Le panier est plein.\033[0m\n");
    return;
  }
  console::ecrire("Entrez la référence de l'article : ");
  int reference = 0;
  verifInt(reference);
  int article = trouver_index_article(reference, ref, nb_articles);
  while (article < 0) {
    console::ecrireErreur(
        "\033[31mERREUR : Article non trouvé. Veuillez entrer une référence valide :\033[0m ");
    verifInt(reference);
    article = trouver_index_article(reference, ref, nb_articles);
  }
  console::ecrire("Entrez la quantité : ");
  const int nombre = lireQuantite(prix[rang(article)]);

  const int client = trouver_index_client(num_client, num, nb_clients);
  if (client >= 0) {
    mouvement_cagnotte(cagnotte[rang(client)], 0.1,
                       prix[rang(article)] * static_cast<float>(nombre));
  }
  ref_panier[rang(nb_panier)] = reference;
  quantite[rang(nb_panier)] = nombre;
  ++nb_panier;

  console::ecrire("Contenu du panier : ");
  for (int ligne = 0; ligne < nb_panier; ++ligne) console::ecrire("%d ", ref_panier[rang(ligne)]);
  console::ecrire("\n");
  affiche_recap_panier(ref_panier, nb_panier, ref, poids, volume, prix, quantite, cagnotte,
                       num_client, num, nb_clients, volume_vehicule, charge_max, budget);
}

void supprimer_article_du_panier(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                                 std::span<float> cagnotte, int num_client,
                                 std::span<const int> num, int nb_clients, std::span<const int> ref,
                                 std::span<const float> prix) {
  if (panierVide(nb_panier)) return;
  console::ecrire("Entrez la référence de l'article à supprimer : ");
  const int reference = lireReferenceDuPanier(ref_panier, nb_panier);
  supprimer_article(ref_panier, quantite, nb_panier, reference, num_client, num, nb_clients, ref,
                    prix, cagnotte);
  console::ecrire("\033[32mArticle supprimé du panier avec succès.\033[0m\n");
}

void modifier_quantite_article_panier(std::span<int> ref_panier, std::span<int> quantite,
                                      int& nb_panier, std::span<float> cagnotte, int num_client,
                                      std::span<const float> prix, std::span<const int> ref,
                                      int nb_clients, std::span<const int> num) {
  if (panierVide(nb_panier)) return;
  console::ecrire("Entrez la référence de l'article : ");
  const int reference = lireReferenceDuPanier(ref_panier, nb_panier);
  // Seule la première ligne de la référence change.
  const auto ligne = rang(trouver_index_article(reference, ref_panier, nb_panier));
  const int article = trouver_index_article(reference, ref, TAILLE_MAX);
  console::ecrire("Entrez la quantité : ");
  const int nouvelle = lireQuantite(article >= 0 ? prix[rang(article)] : 0.0f);
  const int client = trouver_index_client(num_client, num, nb_clients);
  if (article >= 0 && client >= 0) {
    // Écart et produit en simple précision, comme une ligne du panier.
    const float ecart = static_cast<float>(quantite[ligne]) - static_cast<float>(nouvelle);
    mouvement_cagnotte(cagnotte[rang(client)], -0.1, ecart * prix[rang(article)]);
  }
  quantite[ligne] = nouvelle;
  console::ecrire("\033[32mQuantité modifiée avec succès.\033[0m\n");
}

void reinitialiser_panier(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                          std::span<float> cagnotte, int num_client, std::span<const int> num,
                          int nb_clients, std::span<const int> ref, std::span<const float> prix) {
  while (nb_panier > 0) {
    supprimer_article(ref_panier, quantite, nb_panier, ref_panier[0], num_client, num, nb_clients,
                      ref, prix, cagnotte);
  }
  nb_panier = 0;
  console::ecrire("\033[32mLe panier a été réinitialisé avec succès.\033[0m\n");
}

void quitter_application(std::span<const int> ref_panier, int nb_panier, std::span<const int> ref,
                         std::span<const float> /*poids*/, std::span<const float> /*volume*/,
                         std::span<const float> prix, std::span<const int> quantite,
                         std::span<float> cagnotte, int num_client, std::span<const int> num,
                         int nb_clients, float budget, std::span<const int> etat) {
  Avertissements avertissements;
  float total = 0;
  for (int ligne = 0; ligne < nb_panier; ++ligne) {
    const int article = trouver_index_article(ref_panier[rang(ligne)], ref, TAILLE_MAX);
    if (article < 0) continue;
    // Même total que le récapitulatif, au bit près.
    total = std::fma(prix[rang(article)], static_cast<float>(quantite[rang(ligne)]), total);
    avertirBudget(avertissements, total, budget);
  }
  const int client = trouver_index_client(num_client, num, nb_clients);
  console::ecrire("Prix total à payer: %.2f euros\n", total);
  if (budget > 0) console::ecrire("Budget : %.2f euros\n", budget);
  if (client < 0) return;

  const Caisse caisse{total, budget, budget > 0 && total > budget, client};
  if (etat[rang(client)] == 1) {
    caisseSuspendue(caisse.depasse, avertissements);
    return;
  }
  caisseActive(caisse, etat[rang(client)], avertissements, num_client, num, cagnotte, nb_clients);
}

bool deduire_cagnotte(int num_client, float montant, std::span<const int> num,
                      std::span<float> cagnotte, int nb_clients) {
  const int client = trouver_index_client(num_client, num, nb_clients);
  if (client < 0) {
    console::ecrireErreur(
        "\033[31mERREUR : Client non trouvé. Impossible de déduire la cagnotte.\033[0m\n ");
    return false;
  }
  float& solde = cagnotte[rang(client)];
  if (solde < montant) {
    console::ecrireErreur(
        "\033[31mERREUR : Cagnotte insuffisante. Impossible de déduire la cagnotte.\033[0m\n ");
    return false;
  }
  solde -= montant;
  console::ecrire("\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n");
  console::ecrire("Il vous reste %.2f euros dans votre cagnotte.\n", solde);
  return true;
}
