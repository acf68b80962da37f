// Point d'entrée : choix de l'interface, puis une seule interface par lancement.

#include "app/console/console.hpp"
#include "app/core_logic/chemins.hpp"
#include "app/core_logic/fichier.hpp"
#include "app/core_logic/verrou.hpp"
#include "app/interface/interface_client.hpp"
#include "app/interface/interface_resp.hpp"

namespace {

int choixInterface() {
  console::ecrire("Choix de l'interface: \n");
  console::ecrire("1. Interface 'responsable': Pour les responsables\n");
  console::ecrire("2. Interface 'Client'     : Pour les clients\n");
  console::ecrire("Vous choisissez l'interface n°: ");
  // Après un bon choix, le reste de la ligne reste à lire : il répond à
  // l'invite suivante de l'interface choisie.
  const int choix = console::lireAccepte<int>(
      [](int lu) { return lu >= 1 && lu <= 2; },
      [] {
        console::ecrire("ERREUR : Veuillez entrer un choix valide (1 ou 2) : ");
        console::ecrire("Vous choisissez l'interface n°: ");
      });
  if (choix == 1) {
    console::ecrire("Vous avez choisi l'interface responsable.\n");
  } else {
    console::ecrire("Vous avez choisi l'interface client.\n");
  }
  return choix;
}

}  // namespace

int main() {
  console::finirSurSignal();
  try {
    const int choix = choixInterface();
    // Gardé jusqu'à la fin du programme, avant que l'interface lise un fichier.
    const verrou::Session session(DOSSIER_DONNEE, FICHIERS_DONNEE);
    if (session.etat() == verrou::Etat::occupee) {
      // Le dossier tenu : donnee/, ou celui de la cible d'un lien tel qu'il y mène.
      console::ecrireErreur(
          "\033[31mERREUR : Les données de %s sont utilisées par une autre session. "
          "Réessayez quand elle sera terminée.\033[0m\n",
          session.dossierEnCause());
    } else if (session.etat() == verrou::Etat::impossible) {
      // Sans verrou, deux sessions perdraient l'une les changements de l'autre.
      console::ecrireErreur(
          "\033[31mERREUR : Le dossier %s ne peut pas être verrouillé (%s) : la session n'est pas "
          "ouverte.\033[0m\n",
          session.dossierEnCause(), fichier::raison(session.erreur()));
    } else if (choix == 1) {
      if (affichageConnexion() == 0) global_resp();
    } else {
      global_client();
    }
  } catch (const console::FinDeSaisie&) {
    // Entrée finie au choix ou au mot de passe : rien n'est lancé ni écrit.
  }
  console::vider();
  return 0;
}
