#pragma once

// Un cas de la table des essais du programme : les fichiers avant, ce qui est
// tapé, et tout ce qui doit en sortir, octet pour octet.

#include <optional>
#include <ostream>
#include <string>

#include "support/execution.hpp"

namespace essai {

struct Cas {
  std::string nom;  // lettres, chiffres et soulignés : c'est le nom de l'essai
  Fichiers avant;
  std::string entree;
  std::string sortie;
  std::string erreur;
  std::optional<Fichiers> apres;  // absent : donnee/ doit rester tel qu'avant
  // Le reste du lancement : disque plein, dossier à la place d'un fichier,
  // signal à une invite, utilisateur ordinaire… Son `entree` et son `avant`
  // restent vides : ce sont ceux du cas.
  //   .lancement = {.limiteFichierNulle = true}
  Lancement lancement;
};

// Lance le cas et compare le statut (0), les deux flux et donnee/ après coup,
// ce qui n'y est pas un fichier ordinaire compris.
void verifier(const Cas& cas);

// Compare donnee/ après coup aux fichiers attendus, et vérifie que le reste
// (dossiers, liens, tubes) est tel qu'avant le lancement : le programme n'en
// laisse ni n'en défait aucun.
void verifierDonnee(const Fichiers& attendus, const Resultat& resultat);

// Compare donnee/ après coup à ce qui est attendu, fichiers en trop compris
// (un temporaire oublié, par exemple).
void verifierFichiers(const Fichiers& attendus, const Fichiers& obtenus);

inline void PrintTo(const Cas& cas, std::ostream* flux) { *flux << cas.nom; }

}  // namespace essai
