// Point d'entrée : choix de l'interface, puis une seule interface par lancement.

#include <optional>

#include "app/console/console.hpp"
#include "app/core_logic/messages.hpp"
#include "app/interface/interface_client.hpp"
#include "app/interface/interface_resp.hpp"
#include "app/stockage/chemins.hpp"
#include "app/stockage/verrou.hpp"

namespace {

// Rien si l'entrée finit avant un bon choix.
std::optional<int> choixInterface() {
  console::ecrire("Choix de l'interface: \n");
  console::ecrire("1. Interface 'responsable': Pour les responsables\n");
  console::ecrire("2. Interface 'Client'     : Pour les clients\n");
  console::ecrire("Vous choisissez l'interface n°: ");
  // Après un bon choix, le reste de la ligne reste à lire : il répond à
  // l'invite suivante de l'interface choisie.
  const std::optional<int> choix = console::lireAccepte<int>(
      [](int lu) { return lu >= 1 && lu <= 2; },
      [] {
        console::ecrire("ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
        console::ecrire("Vous choisissez l'interface n°: ");
      });
  if (!choix) return std::nullopt;
  if (*choix == 1) {
    console::ecrire("Vous avez choisi l'interface responsable.\n");
  } else {
    console::ecrire("Vous avez choisi l'interface client.\n");
  }
  return choix;
}

// Sans le verrou, la session n'est pas ouverte : rien n'est lu ni écrit.
// Sous lui, le ménage de ce qu'une sauvegarde interrompue a laissé, avant que
// l'interface lise un fichier.
bool ouvrirLaSession(stockage::Verrou& verrou) {
  messages::verrouRefuse(verrou);
  if (verrou.etat() != stockage::Verrou::Etat::tenu &&
      verrou.etat() != stockage::Verrou::Etat::libre) {
    return false;
  }
  messages::VersionsGardees gardees;
  verrou.nettoyer(gardees);
  return true;
}

}  // namespace

int main() {
  console::finirSurSignal();
  // Entrée finie au choix ou au mot de passe : rien n'est lancé ni écrit.
  if (const std::optional<int> choix = choixInterface()) {
    // Gardé jusqu'à la fin du programme.
    stockage::Verrou verrou(DOSSIER_DONNEE, FICHIERS_DONNEE);
    if (ouvrirLaSession(verrou)) {
      if (*choix == 1) {
        if (affichageConnexion() == 0) global_resp();
      } else {
        global_client();
      }
    }
  }
  console::vider();
  return 0;
}
