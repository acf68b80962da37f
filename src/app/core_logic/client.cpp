#include "app/core_logic/client.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>

#include "app/commun/lignes.hpp"
#include "app/commun/nombres.hpp"
#include "app/console/console.hpp"
#include "app/core_logic/enregistrements.hpp"
#include "app/core_logic/fichier.hpp"
#include "app/core_logic/panier.hpp"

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

int chargerRegistre(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, fichier::Chargement& chargement,
                    enregistrements::Messages messages) {
  return enregistrements::chargerColonnes(FICHIER_CLIENTS, capacite, chargement,
                                          {num, cagnotte, etat}, messages);
}

enregistrements::Rendu renduDuRegistre(std::span<const int> num, std::span<const float> cagnotte,
                                       std::span<const int> etat, int nb) {
  enregistrements::Rendu rendu;
  const int lignes = placeDansLaTable(nb, num, cagnotte, etat);
  for (std::size_t i = 0; i < aLaLigne(lignes); ++i) {
    (void)rendu.ligne("%d %.2f %d\n", num[i], static_cast<double>(cagnotte[i]), etat[i]);
  }
  return rendu;
}

// Des caractères en mémoire, pour la grammaire des nombres des fichiers.
struct Texte {
  const char* c;
  int regarder() const { return *c == '\0' ? nombres::kFin : static_cast<unsigned char>(*c); }
  void avancer() { ++c; }
};

// La cagnotte telle qu'un chargement la relira du fichier : à deux décimales.
float commeRelue(float cagnotte) {
  std::array<char, 64> ecrite{};
  (void)std::snprintf(ecrite.data(), ecrite.size(), "%.2f", static_cast<double>(cagnotte));
  Texte texte{ecrite.data()};
  float relue = cagnotte;
  (void)nombres::lireReel(texte, relue);
  return relue;
}

}  // namespace

void verifInt(int& valeur) {
  valeur = console::lireAccepte<int>(
      [](int lu) { return lu >= 0; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer une valeur valide (entier positif) :\033[0m ");
      });
  // Seule lecture qui jette aussi la fin de ligne après une bonne valeur.
  console::viderLigne();
}

void verifFloat(float& valeur) {
  valeur = console::lireAccepte<float>(
      [](float lu) { return lu >= 0; },
      [] {
        console::ecrireErreur(
            "\033[31mERREUR : Veuillez entrer une valeur valide (valeur positive) :\033[0m ");
      });
}

int charger_clients(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                    int capacite, fichier::Chargement& chargement) {
  return chargerRegistre(num, cagnotte, etat, capacite, chargement,
                         enregistrements::Messages::afficher);
}

enregistrements::Bilan sauvegarde_clients(std::span<const int> num, std::span<const float> cagnotte,
                                          std::span<const int> etat, int nb,
                                          fichier::Chargement& chargement,
                                          enregistrements::Moment moment) {
  return enregistrements::sauvegarder(enregistrements::Table::registre, FICHIER_CLIENTS, chargement,
                                      fichier::Droits::conserver,
                                      renduDuRegistre(num, cagnotte, etat, nb), moment);
}

enregistrements::Bilan sauvegarde_clients_visite(int num_client, float& cagnotte_chargee,
                                                 TableauClients& clients,
                                                 fichier::Chargement& chargement,
                                                 enregistrements::Moment moment) {
  const int ligne = trouver_index_client(num_client, clients.num, clients.nb);
  // Ce qui a déjà été écrit n'a pas à être relu : à une attente, le registre
  // n'est regardé que s'il y a quelque chose à y mettre.
  const bool aEcrire =
      moment == enregistrements::Moment::fin ||
      !(fichier::Empreinte::de(
            renduDuRegistre(clients.num, clients.cagnotte, clients.etat, clients.nb).octets()) ==
        chargement.empreinte);
  if (aEcrire && ligne >= 0 && chargement.lecture == fichier::Lecture::entiere &&
      !chargement.enConflit) {
    TableauClients relu{};
    fichier::Chargement relecture;
    relu.nb = chargerRegistre(relu.num, relu.cagnotte, relu.etat, TAILLE_MAX, relecture,
                              enregistrements::Messages::taire);
    const int autre = trouver_index_client(num_client, relu.num, relu.nb);
    const bool inchangee = relecture.lecture == fichier::Lecture::entiere && autre >= 0 &&
                           relu.etat[aLaLigne(autre)] == clients.etat[aLaLigne(ligne)] &&
                           std::bit_cast<std::uint32_t>(relu.cagnotte[aLaLigne(autre)]) ==
                               std::bit_cast<std::uint32_t>(cagnotte_chargee);
    if (inchangee && !(relecture.empreinte == chargement.empreinte)) {
      relu.cagnotte[aLaLigne(autre)] = clients.cagnotte[aLaLigne(ligne)];
      const enregistrements::Bilan bilan =
          sauvegarde_clients(relu.num, relu.cagnotte, relu.etat, relu.nb, relecture, moment);
      // Les lignes venues d'ailleurs sont désormais celles de la session : la
      // sauvegarde suivante ne les écrase pas avec l'ancienne table.
      clients = relu;
      chargement = relecture;
      if (enregistrements::estEnregistre(bilan) ||
          bilan.etat == enregistrements::Etat::nonConfirme) {
        cagnotte_chargee = commeRelue(clients.cagnotte[aLaLigne(autre)]);
      }
      return bilan;
    }
  }
  const enregistrements::Bilan bilan = sauvegarde_clients(
      clients.num, clients.cagnotte, clients.etat, clients.nb, chargement, moment);
  if (ligne >= 0 &&
      (enregistrements::estEnregistre(bilan) || bilan.etat == enregistrements::Etat::nonConfirme)) {
    cagnotte_chargee = commeRelue(clients.cagnotte[aLaLigne(ligne)]);
  }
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
  const int retiree = quantite[aLaLigne(ligne)];
  retirerLigne(ligne, nb_panier, ref_panier, quantite);

  // Le catalogue n'est pas compté ici : toute référence du panier y a été
  // trouvée à l'ajout, parmi les lignes remplies.
  const int article = trouver_index_article(ref_supprimee, ref, TAILLE_MAX);
  if (article < 0) return;
  float* solde = cagnotteDuClient(num_client, num, nb_clients, cagnotte);
  if (solde != nullptr) *solde = cagnotteApresRetrait(*solde, prix[aLaLigne(article)], retiree);
}
