/*
 * Runs one customer's visit, from the numeric questions at the start to the checkout.
 * global_client loads the tables, has the session's limits filled in, then hands the same tables
 * and basket to the menu loop and to quitter_application. Operations change the customer's
 * cagnotte in place inside the clients table, and a save point registered with the console writes
 * that table before a wait, with one last save at the end. When the input ends, the reading
 * helpers return an empty optional or -1, or the caller tests console::entreeFinie, and each
 * operation returns before it has changed the basket or the balance.
 */
#include "app/interface/interface_client.hpp"

#include <cmath>
#include <cstddef>
#include <optional>

#include "app/commun/chiffres.hpp"
#include "app/commun/lignes.hpp"
#include "app/console/console.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/donnees.hpp"
#include "app/core_logic/messages.hpp"
#include "app/core_logic/panier.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/interface/interface_resp.hpp"
#include "app/interface/menu.hpp"

namespace {

// Les choix du menu ; 7 et 8 n'en sont pas.
enum ChoixClient : int {
  // Values count up from 0, so kReinitialisation is 6. They are the digits typed at the menu:
  // inserting an entry in the middle renumbers those after it, and the texts in affiche_client
  // would have to follow.
  kRien,
  kRecapitulatif,
  kArticles,
  kAjout,
  kSuppression,
  kQuantite,
  kReinitialisation,
  kQuitter = 9
};

// The range test holds only while the values from kRien to kReinitialisation stay contiguous.
// Typing 0 is accepted although the menu does not show it: servir then does nothing and the menu
// comes back.
bool estUnChoix(int lu) { return (lu >= kRien && lu <= kReinitialisation) || lu == kQuitter; }

// One line for each limit exceeded, in the order they were recorded; nothing is printed when there
// are none.
void afficherAvertissements(const Avertissements& avertissements) {
  for (std::size_t i = 0; i < avertissements.nombre(); ++i) {
    const float exces = avertissements.exces(i);
    switch (avertissements.limite(i)) {
      case Limite::charge:
        console::ecrire("Dépassement de la charge autorisée de %.2f kg.\n", exces);
        break;
      case Limite::volume:
        console::ecrire("Dépassement du volume autorisé de %.2f litres.\n", exces);
        break;
      case Limite::budget:
        console::ecrire("Dépassement du budget autorisé de %.2f euros.\n", exces);
        break;
    }
  }
}

// Ici 1 veut dire oui et 0 non. Après une réponse acceptée, le reste de la
// ligne reste à lire. Cette lecture et les suivantes ne rendent rien à la fin
// de l'entrée : l'écran s'arrête là, sans rien écrire ni changer de plus.
std::optional<bool> lireUnPourOui() {
  const std::optional<int> lu = console::lireAccepte<int>(
      [](int reponse) { return reponse == 0 || reponse == 1; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer 1 pour Oui ou 0 pour Non :\033[0m ");
      });
  // Kept distinct from a "no": payerAvecLaCagnotte announces an unpaid basket after a 0 but stays
  // silent when the input has ended.
  if (!lu) return std::nullopt;
  return *lu == 1;
}

// Les tests du budget se font en simple précision : un budget qui y serait
// infini fausserait tout, un budget qui y vaudrait 0 (1e-50) serait « pas de
// budget ». Tous deux sont refusés comme un budget négatif, et de même un
// budget que la caisse montrerait 0.00.
std::optional<double> lireBudget() {
  return console::lireAccepte<double>(
      [](double lu) {
        // The test is made on the narrowed value because servir and menuEtCaisse narrow the budget
        // in the same way before using it. For example 1e39 is a finite double, but it is beyond
        // the largest float (about 3.4e38), so it becomes infinite here and is refused.
        const auto simple = static_cast<float>(lu);
        return aUnBudget(simple) && std::isfinite(simple) && !chiffres::nulADeuxDecimales(simple);
      },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer un budget valide (nombre positif) :\033[0m ");
      });
}

// Lit par verifInt jusqu'à une valeur que `accepte` prend, chaque refus suivi
// de `plaindre`, sans reposer la question.
template <typename Accepte, typename Plaindre>
std::optional<int> relireParVerifInt(Accepte accepte, Plaindre plaindre) {
  int valeur = 0;
  // The end of the input is tested before the value, so whatever valeur holds after a read that
  // found nothing is never offered to accepte.
  for (verifInt(valeur); !console::entreeFinie(); verifInt(valeur)) {
    if (accepte(valeur)) return valeur;
    plaindre();
  }
  return std::nullopt;
}

// Une valeur que `trouver` voit parmi les `n` premières lignes de la colonne ;
// rend la ligne trouvée (-1 à la fin de l'entrée).
int lireLigneDeLaColonne(int (*trouver)(int, std::span<const int>, int),
                         std::span<const int> colonne, int n, console::Texte plainte) {
  // The column needs at least one line: with n at 0 no value could be accepted and only the end of
  // the input would leave the loop. That is why the callers refuse an empty register, catalogue or
  // basket before asking.
  const std::optional<int> valeur =
      relireParVerifInt([&](int lu) { return trouver(lu, colonne, n) >= 0; },
                        [plainte] { console::ecrireErreur(plainte); });
  return valeur ? trouver(*valeur, colonne, n) : -1;
}

// Gives back the reference rather than its line, since supprimer_article works from a reference; a
// caller that needs the line looks it up again.
std::optional<int> lireReferenceDuPanier(std::span<const int> ref_panier, int nb_panier) {
  const int ligne = lireLigneDeLaColonne(
      trouver_index_article, ref_panier, nb_panier,
      "\033[31mERREUR : Article non trouvé dans le panier. Veuillez entrer une référence valide :\033[0m ");
  if (ligne < 0) return std::nullopt;
  return ref_panier[aLaLigne(ligne)];
}

// Une quantité lue par verifInt, tant que la ligne dépasserait le montant que
// la cagnotte peut suivre.
std::optional<int> lireQuantite(float prixUnitaire) {
  // The quantity is checked against the unit price at reading time, so a refused quantity never
  // reaches the basket or the cagnotte.
  return relireParVerifInt(
      [prixUnitaire](int quantite) { return montantDeLigneAdmis(prixUnitaire, quantite); },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Une ligne du panier ne peut pas dépasser %.2f euros. Veuillez "
            "entrer une quantité plus petite :\033[0m ",
            MONTANT_LIGNE_MAX);
      });
}

// Prints the error itself, so a caller has only to return when this is true.
bool panierVide(int nb_panier) {
  if (nb_panier > 0) return false;
  console::ecrireErreur("\033[31mERREUR : Le panier est vide.\033[0m\n");
  return true;
}

// Le montant tapé, déduit de la cagnotte du client : la cagnotte montrée la
// prend toute. Vrai si la déduction est faite.
bool deduireLeMontantTape(float montant, int num_client, std::span<const int> num,
                          std::span<float> cagnotte, int nb_clients) {
  // When no balance is found, the typed amount goes on unchanged; deduire_cagnotte looks the
  // customer up itself, prints the error and returns false.
  const float* solde = cagnotteDuClient(num_client, num, nb_clients, cagnotte);
  const float pris = solde != nullptr ? montantADeduire(montant, *solde) : montant;
  return deduire_cagnotte(num_client, pris, num, cagnotte, nb_clients);
}

// Question avec un minimum : on n'en sort qu'après une vraie déduction, ou à
// la fin de l'entrée.
void deduireAuMoins(float exces, int num_client, std::span<const int> num,
                    std::span<float> cagnotte, int nb_clients) {
  // Two loops for two kinds of refusal: the inner one repeats while the amount does not cover the
  // excess, the outer one starts again when deduire_cagnotte refuses an amount that does. With an
  // excess of 5 and a balance of 8, typing 3 stays in the inner loop, and typing 6 leaves 2 and
  // returns. The customer must be in the register, which quitter_application checks first;
  // otherwise every deduction would fail and only the end of the input would stop the questions.
  for (;;) {
    console::ecrire("Entrez le montant à déduire de votre cagnotte : ");
    float montant = 0;
    verifFloat(montant);
    while (!console::entreeFinie() && !couvreLExces(montant, exces)) {
      console::ecrireErreur(
          "\033[31mERREUR : Vous devez déduire suffisamment pour payer l'intégralité du montant dû.\033[0m\n");
      console::ecrire("Montant minimum à déduire pour payer : %.2f\n", exces);
      console::ecrire("Entrez le montant à déduire de votre cagnotte : ");
      verifFloat(montant);
    }
    // The inner loop also stops when the input ends, and montant is then not an answer: without
    // this test it could be deducted.
    if (console::entreeFinie()) return;
    if (deduireLeMontantTape(montant, num_client, num, cagnotte, nb_clients)) return;
  }
}

void avertir(const Avertissements& avertissements, console::Texte message) {
  // No line break here: the first warning follows on the same line, unlike in the recap, where the
  // heading has a line to itself.
  console::ecrire("Attention : ");
  afficherAvertissements(avertissements);
  console::ecrire(message);
}

// Seule une carte à l'état 0 montre sa cagnotte à la caisse.
void afficherCagnotteALaCaisse(float solde, int etat) {
  if (estActif(etat)) console::ecrire("Cagnotte totale : %.2f euros\n", solde);
}

// Après la ligne de la cagnotte, comme avertir.
void avertirAvecLaCagnotte(float solde, int etat, const Avertissements& avertissements,
                           console::Texte message) {
  afficherCagnotteALaCaisse(solde, etat);
  avertir(avertissements, message);
}

// La cagnotte suffit : le client paie en y prenant au moins l'excès, ou renonce.
void payerAvecLaCagnotte(float exces, int num_client, std::span<const int> num,
                         std::span<float> cagnotte, int nb_clients) {
  console::ecrire(
      "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ");
  const std::optional<bool> oui = lireUnPourOui();
  if (!oui) return;
  if (!*oui) {
    console::ecrire("Payement non effectué.\n");
    return;
  }
  deduireAuMoins(exces, num_client, num, cagnotte, nb_clients);
  // deduireAuMoins returns nothing, but it has just two ways out, a completed deduction or the end
  // of the input. This test tells them apart, so that payment is not announced when nothing was
  // deducted.
  if (console::entreeFinie()) return;
  console::ecrire("Payement effectué.\n");
}

void questionGenerale(int num_client, std::span<const int> num, std::span<float> cagnotte,
                      int nb_clients) {
  console::ecrire(
      "Voulez-vous déduire de votre cagnotte avant de quitter ? (1 pour Oui, 0 pour Non) : ");
  // A "no" and the end of the input are treated alike here, since neither calls for a message.
  if (!lireUnPourOui().value_or(false)) return;
  console::ecrire("Entrez le montant à déduire de votre cagnotte : ");
  float montant = 0;
  verifFloat(montant);
  if (console::entreeFinie()) return;
  // A single attempt, with no minimum: the result is ignored, so a refused amount prints its error
  // and the visit goes on to its end.
  deduireLeMontantTape(montant, num_client, num, cagnotte, nb_clients);
}

void servir(int choix, const TableauArticles& articles, TableauClients& clients,
            const SessionClient& session, Panier& panier) {
  // Still -1 when the customer has set no budget, the value given by global_client.
  const auto budget = static_cast<float>(session.budget);
  // Captures by reference, so a call made after an operation shows the basket and the cagnotte as
  // that operation left them.
  const auto recap = [&] {
    affiche_recap_panier(panier.ref, panier.nb, articles.ref, articles.poids, articles.volume,
                         articles.prix, panier.quantite, clients.cagnotte, session.num_client,
                         clients.num, clients.nb, session.volume_vehicule, session.charge_max,
                         budget);
  };
  switch (choix) {
    case kRecapitulatif:
      recap();
      break;
    case kArticles:
      affichArticles(articles.ref, articles.poids, articles.volume, articles.prix, articles.nb);
      break;
    case kAjout:
      ajouter_article_au_panier(session.num_client, articles.ref, articles.poids, articles.volume,
                                articles.prix, clients.num, clients.cagnotte, articles.nb,
                                clients.nb, session.volume_vehicule, session.charge_max, panier.ref,
                                panier.quantite, panier.nb, budget);
      break;
    case kSuppression:
      supprimer_article_du_panier(panier.ref, panier.quantite, panier.nb, clients.cagnotte,
                                  session.num_client, clients.num, clients.nb, articles.ref,
                                  articles.prix);
      // The recap follows even when the basket was already empty and nothing was removed. Once the
      // input has ended it is skipped, since an abandoned operation writes nothing more.
      if (!console::entreeFinie()) recap();
      break;
    case kQuantite:
      modifier_quantite_article_panier(panier.ref, panier.quantite, panier.nb, clients.cagnotte,
                                       session.num_client, articles.prix, articles.ref, clients.nb,
                                       clients.num);
      break;
    case kReinitialisation:
      reinitialiser_panier(panier.ref, panier.quantite, panier.nb, clients.cagnotte,
                           session.num_client, clients.num, clients.nb, articles.ref,
                           articles.prix);
      break;
    default:  // kRien : le menu revient
      break;
  }
}

void menuEtCaisse(const TableauArticles& articles, TableauClients& clients,
                  const SessionClient& session, Panier& panier) {
  int choix = kRien;
  // menu_client is both the first step and the repeated one, so a choice is read before each test.
  // At the end of the input it yields kRien, not kQuitter, which is why the loop needs the second
  // condition.
  for (menu_client(choix); choix != kQuitter && !console::entreeFinie(); menu_client(choix)) {
    servir(choix, articles, clients, session, panier);
    // Leaves before the loop's last clause, which would otherwise display the menu once more with
    // nobody left to answer.
    if (console::entreeFinie()) break;
  }
  // L'entrée finie en chemin, l'opération en cours n'a rien changé, et la
  // visite s'arrête avant la caisse.
  if (console::entreeFinie()) return;
  // Reached only through choice 9 with the input still open. The checkout works on the same
  // clients.cagnotte as the menu, so its deductions are part of the final save.
  quitter_application(panier.ref, panier.nb, articles.ref, articles.poids, articles.volume,
                      articles.prix, panier.quantite, clients.cagnotte, session.num_client,
                      clients.num, clients.nb, static_cast<float>(session.budget), clients.etat);
}

// Le registre d'une visite et ce que son fichier en sait.
struct Registre {
  // A reference, not a copy: each save reads the table as it stands, so a change made since the
  // previous wait is included in the next save. The tables and the tracking object must therefore
  // outlive this structure.
  TableauClients& clients;
  stockage::Suivi& lecture;
  int num_client;
  // Taken before the menu opens. Once an operation has run, clients.cagnotte no longer holds this
  // starting balance, so it could not be recovered from the table.
  float cagnotteChargee;  // telle que le fichier la tient

  stockage::Bilan sauvegarder(stockage::Moment moment) {
    return sauvegarde_clients_visite(num_client, cagnotteChargee, clients, lecture, moment);
  }
};

// Dès le premier menu, avant chaque attente, le registre reçoit la cagnotte
// telle qu'elle est : un arrêt brutal ne perd que la réponse en cours.
class PointDeSauvegarde final : public console::AvantDAttendre {
 public:
  explicit PointDeSauvegarde(Registre& registre) : registre_(registre) {}

  // This can run in the middle of an operation, at any of its questions. Operations therefore ask
  // everything first and change the basket and the cagnotte together afterwards; a change made
  // between two questions would be saved half done.
  void avantDAttendre() override {
    messages::pointDeSauvegarde(messages::Table::registre,
                                registre_.sauvegarder(stockage::Moment::attente), dit_);
  }

 private:
  Registre& registre_;
  // Belongs to the object, not to the call, so what has been said at one wait is still known at
  // the next.
  messages::DejaDit dit_;
};

}  // namespace

void global_client() {
  TableauArticles articles{};
  TableauClients clients{};
  // A budget of -1 stands until the customer enters one; configurer_session_client leaves it alone
  // after a "no".
  SessionClient session{.num_client = 0, .budget = -1, .volume_vehicule = 0, .charge_max = 0};
  Panier panier{};
  // La visite n'écrit jamais le catalogue.
  stockage::Suivi lectureArticles;
  // The same object goes through the load, each save point and the final save, so it must not be
  // recreated in between.
  stockage::Suivi lectureClients;
  chargerLesTables(articles, lectureArticles, clients, lectureClients);
  // Sans client, aucun numéro ne serait jamais accepté.
  if (clients.nb <= 0) {
    console::ecrireErreur("\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n");
    return;
  }
  // The limits come back by reference, and an interrupted dialogue leaves some of them at their
  // starting values. Only console::entreeFinie, tested next, tells a complete session from a
  // partial one.
  configurer_session_client(clients.num, clients.nb, session.budget, session.volume_vehicule,
                            session.charge_max, session.num_client);
  // L'entrée finie avant le menu, la visite n'a pas commencé : rien à enregistrer.
  if (console::entreeFinie()) return;
  // Looked up before the menu opens, while the table still holds the balance that was loaded.
  const int client = trouver_index_client(session.num_client, clients.num, clients.nb);
  Registre registre{.clients = clients,
                    .lecture = lectureClients,
                    .num_client = session.num_client,
                    .cagnotteChargee = client >= 0 ? clients.cagnotte[aLaLigne(client)] : 0.0f};
  {
    // The braces and the order of these two objects matter. avant is destroyed before point, so
    // the console is never left with a hook on a dead object, and both are gone before the closing
    // save, which uses Moment::fin instead of Moment::attente.
    PointDeSauvegarde point(registre);
    const console::AvantChaqueAttente avant(point);
    // L'entrée finie en chemin, l'opération en cours est abandonnée ; les
    // précédentes sont enregistrées comme au choix 9.
    menuEtCaisse(articles, clients, session, panier);
  }
  // Also runs when the input ended during the menu: operations already completed are kept.
  messages::finDeSession(messages::Table::registre, registre.sauvegarder(stockage::Moment::fin));
  console::ecrire("Au revoir !\n");
}

void configurer_session_client(std::span<const int> num, int nb_clients, double& budget,
                               float& volume_vehicule, float& charge_max, int& num_client) {
  console::ecrire("Veuillez saisir votre numéro de client : ");
  const int client =
      lireLigneDeLaColonne(trouver_index_client, num, nb_clients,
                           "\033[31mERREUR : Veuillez entrer un numéro de client valide :\033[0m ");
  if (client < 0) return;
  // Written only once a number has been found in the register; after an early end num_client keeps
  // the caller's value.
  num_client = num[aLaLigne(client)];
  console::ecrire("Voulez-vous définir un budget à ne pas dépasser ? (1 pour Oui, 0 pour Non) : ");
  const std::optional<bool> avecBudget = lireUnPourOui();
  if (!avecBudget) return;
  if (*avecBudget) {
    console::ecrire("Entrez le budget à ne pas dépasser : ");
    const std::optional<double> lu = lireBudget();
    if (!lu) return;
    // The budget is assigned only after a full, accepted reading, so a refused or missing answer
    // never overwrites the caller's -1.
    budget = *lu;
  }
  console::ecrire("Veuillez saisir la taille disponible du véhicule (en litres) : ");
  // Read straight into the caller's variable, unlike the budget, so its content means nothing if
  // the input ends here.
  verifFloat(volume_vehicule);
  if (console::entreeFinie()) return;
  console::ecrire("Veuillez saisir la charge maximale autorisée (en kg) : ");
  verifFloat(charge_max);
}

void menu_client(int& choix) {
  affiche_client();
  console::ecrire("Vous choisissez: ");
  // Le reste de la ligne reste à lire : il répond à l'invite suivante. À la fin
  // de l'entrée, rien ne répond (console::entreeFinie).
  choix = console::lireAccepte<int>(estUnChoix, [] {
            console::ecrireErreur("\033[31mERREUR : Veuillez entrer un choix valide :\033[0m ");
          }).value_or(kRien);
}

void affiche_client() {
  // Nothing ties the digits in these texts to ChoixClient: a choice added or renumbered must be
  // changed in both places, and in servir. The tabs only align the right-hand border.
  affiche_menu({
      "||\t1 : Afficher le récapitulatif du panier.\t \t||\n",
      "||\t2 : Afficher les articles disponibles.\t\t\t||\n",
      "||\t3 : Ajouter un article au panier.   \t\t\t||\n",
      "||\t4 : Supprimer un article du panier. \t\t\t||\n",
      "||\t5 : Modifier la quantité d'un article du panier. \t||\n",
      "||\t6 : Réinitialiser le panier.\t\t\t\t||\n",
      "||\t9 : Quitter.\t\t\t\t\t\t||\n",
  });
}

void affiche_recap_panier(std::span<const int> ref_panier, int nb_panier, std::span<const int> ref,
                          std::span<const float> poids, std::span<const float> volume,
                          std::span<const float> prix, std::span<const int> quantite,
                          std::span<const float> cagnotte, int num_client, std::span<const int> num,
                          int nb_clients, float volume_vehicule, float charge_max, float budget) {
  // The limits are given by position, volume, then load, then budget. All three are floats, so
  // swapping two of them would still compile and would compare litres with kilograms.
  const Parcours parcours = parcourirPanier(ref_panier, quantite, nb_panier, ref, poids, volume,
                                            prix, {volume_vehicule, charge_max, budget});
  console::ecrire("Récap :\n");
  console::ecrire("Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n");
  // Goes by the number of lines in the walk's result, not by nb_panier, because it reads
  // parcours.lignes.
  for (int i = 0; i < parcours.nb; ++i) {
    const LigneDuPanier& l = parcours.lignes[aLaLigne(i)];
    console::ecrire("%d\t %d\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\t %.2f\n", l.ref, l.quantite,
                    l.poids, l.volume, l.prix, l.poidsLigne, l.volumeLigne, l.prixLigne);
  }
  const int client = trouver_index_client(num_client, num, nb_clients);
  // La session n'accepte qu'un client du registre.
  const float solde = client >= 0 ? cagnotte[aLaLigne(client)] : 0.0f;
  console::ecrire("Prix total à payer: %.2f euros\n", parcours.totaux.prix);
  console::ecrire("Cagnotte totale : %.2f euros\n", solde);
  console::ecrire("Volume utilise : %.2f litres\n", parcours.totaux.volume);
  console::ecrire("Charge Actuelle: %.2f kg\n", parcours.totaux.poids);
  // Returns before the heading, so "Attention" never appears with nothing under it.
  if (parcours.avertissements.vide()) return;
  console::ecrire("Attention : \n");
  afficherAvertissements(parcours.avertissements);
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
  // Checked before any question, so the customer does not answer for nothing. The room depends on
  // both columns, because a new line writes a cell in each of them.
  if (nb_panier >= placeDansLaTable(TAILLE_MAX, ref_panier, quantite)) {
    console::ecrireErreur("\033[31mERREUR : Le panier est plein.\033[0m\n");
    return;
  }
  console::ecrire("Entrez la référence de l'article : ");
  const int article = lireLigneDeLaColonne(
      trouver_index_article, ref, nb_articles,
      "\033[31mERREUR : Article non trouvé. Veuillez entrer une référence valide :\033[0m ");
  if (article < 0) return;
  console::ecrire("Entrez la quantité : ");
  // The unit price goes along so that the amount of the whole line can be limited while the
  // quantity is being typed.
  const std::optional<int> lue = lireQuantite(prix[aLaLigne(article)]);
  if (!lue) return;
  const int nombre = *lue;

  // Both answers are in by now and nothing below waits for input, so the balance and the basket
  // change together and a save point never sees one without the other.
  float* solde = cagnotteDuClient(num_client, num, nb_clients, cagnotte);
  if (solde != nullptr) *solde = cagnotteApresAjout(*solde, prix[aLaLigne(article)], nombre);
  // No search is made for a line that already has this reference: adding the same article twice
  // passes through here twice, and modifier_quantite_article_panier later changes just the first
  // such line.
  ajouterLigne(nb_panier, cellule(ref_panier, ref[aLaLigne(article)]), cellule(quantite, nombre));

  console::ecrire("Contenu du panier : ");
  // nb_panier already counts the line just added, so the new reference is printed too.
  for (int ligne = 0; ligne < nb_panier; ++ligne)
    console::ecrire("%d ", ref_panier[aLaLigne(ligne)]);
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
  const std::optional<int> reference = lireReferenceDuPanier(ref_panier, nb_panier);
  if (!reference) return;
  // The reference was read against the basket itself, so it is known to be there. The catalogue
  // columns and the cagnotte go along because removing a line also concerns the customer's
  // balance.
  supprimer_article(ref_panier, quantite, nb_panier, *reference, num_client, num, nb_clients, ref,
                    prix, cagnotte);
  console::ecrire("\033[32mArticle supprimé du panier avec succès.\033[0m\n");
}

void modifier_quantite_article_panier(std::span<int> ref_panier, std::span<int> quantite,
                                      int& nb_panier, std::span<float> cagnotte, int num_client,
                                      std::span<const float> prix, std::span<const int> ref,
                                      int nb_clients, std::span<const int> num) {
  if (panierVide(nb_panier)) return;
  console::ecrire("Entrez la référence de l'article : ");
  const std::optional<int> reference = lireReferenceDuPanier(ref_panier, nb_panier);
  if (!reference) return;
  // Seule la première ligne de la référence change.
  const auto ligne = aLaLigne(trouver_index_article(*reference, ref_panier, nb_panier));
  // The number of articles is not among the parameters, so the search covers the table's full
  // capacity. A negative result means that the basket's reference is not in the catalogue.
  const int article = trouver_index_article(*reference, ref, TAILLE_MAX);
  console::ecrire("Entrez la quantité : ");
  // An article without a catalogue entry is given price 0, which makes its line amount 0 whatever
  // the quantity; its balance adjustment is skipped below as well.
  const std::optional<int> lue = lireQuantite(article >= 0 ? prix[aLaLigne(article)] : 0.0f);
  if (!lue) return;
  const int nouvelle = *lue;

  // Fetched after the last question, so an interrupted change leaves both the balance and the
  // quantity as they were.
  float* solde = cagnotteDuClient(num_client, num, nb_clients, cagnotte);
  if (article >= 0 && solde != nullptr) {
    *solde = cagnotteApresChangement(*solde, prix[aLaLigne(article)], quantite[ligne], nouvelle);
  }
  // Must come after the balance adjustment, which needs the old quantity. Going from 2 to 5, that
  // call receives 2 and 5; with this line first it would receive 5 twice and the difference would
  // be lost.
  quantite[ligne] = nouvelle;
  console::ecrire("\033[32mQuantité modifiée avec succès.\033[0m\n");
}

void reinitialiser_panier(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                          std::span<float> cagnotte, int num_client, std::span<const int> num,
                          int nb_clients, std::span<const int> ref, std::span<const float> prix) {
  // Lines go one at a time through supprimer_article, which receives the cagnotte; merely setting
  // nb_panier to 0 would leave the balance as if the articles were still in the basket. The loop
  // relies on each call lowering nb_panier. An empty basket skips it and still gets the success
  // message.
  while (nb_panier > 0) {
    supprimer_article(ref_panier, quantite, nb_panier, ref_panier[0], num_client, num, nb_clients,
                      ref, prix, cagnotte);
  }
  console::ecrire("\033[32mLe panier a été réinitialisé avec succès.\033[0m\n");
}

void quitter_application(std::span<const int> ref_panier, int nb_panier, std::span<const int> ref,
                         std::span<const float> poids, std::span<const float> volume,
                         std::span<const float> prix, std::span<const int> quantite,
                         std::span<float> cagnotte, int num_client, std::span<const int> num,
                         int nb_clients, float budget, std::span<const int> etat) {
  // Même parcours que le récapitulatif : seul le budget y est une limite.
  const Parcours parcours = parcourirPanier(ref_panier, quantite, nb_panier, ref, poids, volume,
                                            prix, {kSansLimite, kSansLimite, budget});
  const float total = parcours.totaux.prix;
  const int client = trouver_index_client(num_client, num, nb_clients);
  console::ecrire("Prix total à payer: %.2f euros\n", total);
  if (aUnBudget(budget)) console::ecrire("Budget : %.2f euros\n", budget);
  // Comes after the total, which needs no customer, and before the two reads below, which would
  // otherwise use a negative line.
  if (client < 0) return;

  // A copy for the choice of outcome and the display; deductions go through the cagnotte column
  // itself.
  const float solde = cagnotte[aLaLigne(client)];
  const int etatClient = etat[aLaLigne(client)];
  // Each case returns and there is no default, so a compiler that checks enum switches can point
  // out an outcome added later and not handled here.
  switch (issueDeLaCaisse(total, budget, solde, etatClient)) {
    case IssueCaisse::suspendueAuDelaDuBudget:
      // Uses avertir alone, without the cagnotte line, because a suspended card does not show its
      // balance.
      avertir(
          parcours.avertissements,
          "Vous ne pourrez pas payer. De plus vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n");
      console::ecrire("Payement non effectué.\n");
      return;
    case IssueCaisse::suspendue:
      console::ecrire(
          "Vous ne pourrez pas utiliser votre cagnotte car votre carte est suspendu.\n");
      console::ecrire("Payement effectué.\n");
      return;
    case IssueCaisse::cagnotteSuffisante:
      avertirAvecLaCagnotte(
          solde, etatClient, parcours.avertissements,
          "Vous ne pourrez pas payer, mais vous avez suffisamment dans votre cagnotte pour déduire le prix.\n");
      // The amount demanded is the part above the budget, not the total: with 62.50 to pay and a
      // budget of 50, the customer has to deduct at least 12.50.
      return payerAvecLaCagnotte(excesDuBudget(total, budget), num_client, num, cagnotte,
                                 nb_clients);
    case IssueCaisse::cagnotteInsuffisante:
      avertirAvecLaCagnotte(
          solde, etatClient, parcours.avertissements,
          "Vous ne pourrez pas payer. De plus vous n'avez pas assez dans votre cagnotte pour la déduire et payer\n");
      // The balance cannot cover the excess, so no minimum is imposed: the customer may still
      // deduct something, in one attempt.
      return questionGenerale(num_client, num, cagnotte, nb_clients);
    case IssueCaisse::questionGenerale:
      afficherCagnotteALaCaisse(solde, etatClient);
      return questionGenerale(num_client, num, cagnotte, nb_clients);
  }
}

// True only when the balance has really changed. deduireAuMoins depends on this to know whether to
// ask again, so a refusal must never return true.
bool deduire_cagnotte(int num_client, float montant, std::span<const int> num,
                      std::span<float> cagnotte, int nb_clients) {
  const int client = trouver_index_client(num_client, num, nb_clients);
  if (client < 0) {
    console::ecrireErreur(
        "\033[31mERREUR : Client non trouvé. Impossible de déduire la cagnotte.\033[0m\n ");
    return false;
  }
  // A reference into the table: the assignment below is what the next save will read, and the
  // closing message shows the new balance through it.
  float& solde = cagnotte[aLaLigne(client)];
  // The remainder is worked out apart and comes back empty when the deduction is refused, so the
  // balance is untouched on that path.
  const std::optional<float> reste = cagnotteApresDeduction(solde, montant);
  if (!reste) {
    console::ecrireErreur(
        "\033[31mERREUR : Cagnotte insuffisante. Impossible de déduire la cagnotte.\033[0m\n ");
    return false;
  }
  solde = *reste;
  console::ecrire("\033[32mMontant déduit de la cagnotte avec succès.\033[0m\n");
  console::ecrire("Il vous reste %.2f euros dans votre cagnotte.\n", solde);
  return true;
}
