#pragma once

// Tout ce qui rend compte de ce que font les fichiers de données : chargements,
// sauvegardes, points de sauvegarde. Les sauvegardes n'affichent rien et
// rendent un Bilan ; la fin de la session et les attentes le disent d'ici.

#include <cstdint>

#include "app/core_logic/enregistrements.hpp"

namespace messages {

// --- Chargement ----------------------------------------------------------------

// "fopen: " et la raison : le fichier ne s'ouvre pas.
void nonOuvert(int erreur);
// Ni lu ni réécrit.
void illisible(const char* chemin, int erreur);
void tableauPlein();
// Lu jusqu'à la ligne `ligne` seulement (`pleine` : des enregistrements de trop).
void arret(const char* chemin, std::int64_t ligne, bool pleine, int place);

// --- Sauvegardes ---------------------------------------------------------------

// À la fin de la session : ce que la sauvegarde a fait, s'il y a à le dire.
void finDeSession(const enregistrements::Bilan& bilan);

// Ce qu'un point de sauvegarde a déjà dit pour une table : une même raison ne
// se répète pas d'une attente à l'autre.
struct DejaDit {
  enregistrements::Etat etat = enregistrements::Etat::enregistre;
  int erreur = 0;
};

// À une attente : rien quand tout va bien ; une panne une seule fois par
// raison, un conflit dès qu'il est vu.
void pointDeSauvegarde(const enregistrements::Bilan& bilan, DejaDit& dejaDit);

// Le mot de passe ne peut pas être écrit.
void motDePasseNonEcrit();

}  // namespace messages
