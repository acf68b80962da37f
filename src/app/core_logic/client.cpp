#include "app/core_logic/client.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <optional>

#include "app/commun/chiffres.hpp"
#include "app/commun/lignes.hpp"
#include "app/commun/nombres.hpp"
#include "app/console/console.hpp"
#include "app/core_logic/messages.hpp"
#include "app/core_logic/panier.hpp"
#include "app/stockage/chemins.hpp"
#include "app/stockage/enregistrements.hpp"

namespace {

// Premier indice parmi les n premières lignes (bornées par la colonne) qui porte la valeur.
// Par blocs de 8 : un bloc se compare en entier, sans sortie en chemin, ce que
// le compilateur fait en deux comparaisons vectorielles ; seul le bloc qui la
// porte, et la fin de la table, sont parcourus ligne à ligne.
int premierIndice(int valeur, std::span<const int> colonne, int n) {
  constexpr std::size_t kBloc = 8;
  const std::size_t borne = aLaLigne(placeDansLaTable(n, colonne));
  std::size_t debut = 0;
  for (; debut + kBloc <= borne; debut += kBloc) {
    // -1 plutôt que 1 : le masque même de la comparaison vectorielle.
    int porte = 0;
    for (std::size_t i = 0; i < kBloc; ++i) porte |= colonne[debut + i] == valeur ? -1 : 0;
    if (porte != 0) break;
  }
  for (std::size_t i = debut; i < borne; ++i) {
    if (colonne[i] == valeur) return static_cast<int>(i);
  }
  return -1;
}

// Le registre tel que le fichier le tient, sans rien en dire : `tailleMax`
// borne ce qui est lu.
stockage::Charge chargerRegistre(TableauClients& clients, stockage::Suivi& suivi,
                                 std::uint64_t tailleMax) {
  const stockage::Charge charge =
      stockage::chargerColonnes(FICHIER_CLIENTS, TAILLE_MAX,
                                {std::span<int>(clients.num), std::span<float>(clients.cagnotte),
                                 std::span<int>(clients.etat)},
                                suivi, tailleMax);
  clients.nb = charge.lignes;
  return charge;
}

stockage::Rendu renduDuRegistre(std::span<const int> num, std::span<const float> cagnotte,
                                std::span<const int> etat, int nb) {
  stockage::Rendu rendu;
  const int lignes = placeDansLaTable(nb, num, cagnotte, etat);
  for (std::size_t i = 0; i < aLaLigne(lignes); ++i) {
    (void)rendu.ligne("%d %.2f %d\n", num[i], cagnotte[i], etat[i]);
  }
  return rendu;
}

stockage::Rendu renduDuRegistre(const TableauClients& c) {
  return renduDuRegistre(c.num, c.cagnotte, c.etat, c.nb);
}

stockage::Bilan sauvegarderLeRegistre(const stockage::Rendu& rendu, stockage::Suivi& suivi,
                                      stockage::Moment moment) {
  return stockage::sauvegarder(FICHIER_CLIENTS, suivi, stockage::Droits::conserver,
                               stockage::Garde::siInchange, rendu, moment);
}

// Des caractères en mémoire, pour la grammaire des nombres des fichiers.
struct CaracteresEnMemoire {
  const char* c;
  // The end is reported without moving past it. The cast keeps bytes above 127 from becoming
  // negative where char is signed.
  int regarder() const { return *c == '\0' ? nombres::kFin : static_cast<unsigned char>(*c); }
  void avancer() { ++c; }
};

// La cagnotte telle qu'un chargement la relira du fichier : à deux décimales.
float commeRelue(float cagnotte) {
  std::array<char, chiffres::kPlaceReel + 1> ecrite;  // écrit avant d'être lu
  const std::size_t taille =
      chiffres::ecrireReel(std::span(ecrite).first<chiffres::kPlaceReel>(), cagnotte);
  ecrite[taille] = '\0';
  CaracteresEnMemoire texte{ecrite.data()};
  float relue = cagnotte;
  (void)nombres::lireReel(texte, relue);
  return relue;
}

}  // namespace

// Toutes deux laissent la destination telle quelle à la fin de l'entrée :
// console::entreeFinie() le dit à l'appelant.
void verifInt(int& valeur) {
  const std::optional<int> lue = console::lireAccepte<int>(
      [](int lu) { return lu >= 0; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ");
      });
  if (!lue) return;
  valeur = *lue;
  // Seule lecture qui jette aussi la fin de ligne après une bonne valeur.
  console::viderLigne();
}

void verifFloat(float& valeur) {
  const std::optional<float> lue = console::lireAccepte<float>(
      [](float lu) { return lu >= 0; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ");
      });
  if (lue) valeur = *lue;
}

int charger_clients(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, stockage::Suivi& suivi) {
  const stockage::Charge charge = stockage::chargerColonnes(
      FICHIER_CLIENTS, capacite, {num, cagnotte, etat}, suivi, stockage::kSansLimite);
  messages::chargement(FICHIER_CLIENTS, charge);
  return charge.lignes;
}

stockage::Bilan sauvegarde_clients(std::span<const int> num, std::span<const float> cagnotte,
                                   std::span<const int> etat, int nb, stockage::Suivi& suivi,
                                   stockage::Moment moment) {
  return sauvegarderLeRegistre(renduDuRegistre(num, cagnotte, etat, nb), suivi, moment);
}

std::optional<TableauClients> fusionDeLaVisite(const TableauClients& relu, int num_client,
                                               int etat_charge, float cagnotte_chargee,
                                               float cagnotte) {
  const int ligne = trouver_index_client(num_client, relu.num, relu.nb);
  if (ligne < 0) return std::nullopt;
  const std::size_t i = aLaLigne(ligne);
  // Au bit près : la cagnotte chargée est celle que le fichier a rendue.
  if (relu.etat[i] != etat_charge || std::bit_cast<std::uint32_t>(relu.cagnotte[i]) !=
                                         std::bit_cast<std::uint32_t>(cagnotte_chargee)) {
    return std::nullopt;
  }
  TableauClients fusion = relu;
  fusion.cagnotte[i] = cagnotte;
  return fusion;
}

stockage::Bilan sauvegarde_clients_visite(int num_client, float& cagnotte_chargee,
                                          TableauClients& clients, stockage::Suivi& suivi,
                                          stockage::Moment moment) {
  const int ligne = trouver_index_client(num_client, clients.num, clients.nb);
  const stockage::Rendu rendu = renduDuRegistre(clients);
  // Ce qui a déjà été écrit n'a pas à être relu : à une attente, le registre
  // n'est regardé que s'il y a quelque chose à y mettre.
  const bool aEcrire = moment == stockage::Moment::fin || suivi.aRefaire ||
                       !(stockage::Empreinte::de(rendu.octets()) == suivi.empreinte);
  if (aEcrire && ligne >= 0 && suivi.lecture == stockage::Lecture::entiere && !suivi.enConflit) {
    // Un registre plus grand que ce que la session a chargé et que tout ce
    // qu'elle pourrait écrire n'est pas relu : énorme, il ne retarde pas la
    // fin, et la visite va à la copie.
    const std::uint64_t tailleMax =
        std::max<std::uint64_t>(suivi.empreinte.taille, stockage::Rendu::kPlace);
    TableauClients relu{};
    stockage::Suivi relecture;
    (void)chargerRegistre(relu, relecture, tailleMax);
    const std::size_t i = aLaLigne(ligne);
    const std::optional<TableauClients> fusion =
        relecture.lecture == stockage::Lecture::entiere && !(relecture.empreinte == suivi.empreinte)
            ? fusionDeLaVisite(relu, num_client, clients.etat[i], cagnotte_chargee,
                               clients.cagnotte[i])
            : std::nullopt;
    if (fusion) {
      const stockage::Bilan bilan =
          sauvegarderLeRegistre(renduDuRegistre(*fusion), relecture, moment);
      // Les lignes venues d'ailleurs sont désormais celles de la session : la
      // sauvegarde suivante ne les écrase pas avec l'ancienne table.
      clients = *fusion;
      suivi = relecture;
      if (stockage::estEnPlace(bilan)) {
        cagnotte_chargee = commeRelue(
            clients.cagnotte[aLaLigne(trouver_index_client(num_client, clients.num, clients.nb))]);
      }
      return bilan;
    }
  }
  const stockage::Bilan bilan = sauvegarderLeRegistre(rendu, suivi, moment);
  if (ligne >= 0 && stockage::estEnPlace(bilan))
    cagnotte_chargee = commeRelue(clients.cagnotte[aLaLigne(ligne)]);
  return bilan;
}

int trouver_index_client(int num_recherche, std::span<const int> num, int n) {
  return premierIndice(num_recherche, num, n);
}

int trouver_index_article(int ref_recherche, std::span<const int> ref, int n) {
  return premierIndice(ref_recherche, ref, n);
}

void supprimer_article(std::span<int> ref_panier, std::span<int> quantite, int& nb_panier,
                       int ref_supprimee, int num_client, std::span<const int> num, int nb_clients,
                       std::span<const int> ref, std::span<const float> prix,
                       std::span<float> cagnotte) {
  const int ligne = trouver_index_article(ref_supprimee, ref_panier, nb_panier);
  if (ligne < 0) return;
  // Read before retirerLigne, since the row no longer belongs to this article afterwards.
  const int retiree = quantite[aLaLigne(ligne)];
  retirerLigne(ligne, nb_panier, ref_panier, quantite);

  // Le catalogue n'est pas compté ici : toute référence du panier y a été
  // trouvée à l'ajout, parmi les lignes remplies.
  const int article = trouver_index_article(ref_supprimee, ref, TAILLE_MAX);
  // The cart line is already gone at this point; without a catalogue price, only the balance is
  // left as it was.
  if (article < 0) return;
  float* solde = cagnotteDuClient(num_client, num, nb_clients, cagnotte);
  if (solde != nullptr) *solde = cagnotteApresRetrait(*solde, prix[aLaLigne(article)], retiree);
}
