#pragma once

// La sauvegarde d'un fichier de données : ce que la session a changé va au
// fichier, ou, s'il a changé d'ailleurs, à une copie nommée ; rien de ce qu'un
// autre programme a écrit n'est écrasé, rien de ce qui a été saisi n'est
// perdu. Elle n'affiche rien : elle rend un Bilan, que les messages disent.

#include <span>

#include "app/stockage/reecriture.hpp"
#include "app/stockage/rendu.hpp"
#include "app/stockage/suivi.hpp"

namespace stockage {

// Quand la sauvegarde a lieu.
enum class Moment {
  attente,  // avant d'attendre une saisie : rien n'est écrit là où rien n'a changé
  fin,      // la fin de la session : le fichier est réécrit, comme toujours
};

// Ce qui garde le fichier de ce qu'un autre programme y a écrit.
enum class Garde {
  siInchange,  // réécrit seulement s'il est encore ce que la session en connaît
  aucune,      // remplacé sans comparer (le mot de passe)
};

// Ce qu'est devenu le fichier.
enum class Fichier {
  ecrit,            // il tient les octets de la session
  rienAEcrire,      // attente : il les tenait déjà
  nonLu,            // lu en partie au chargement : laissé tel quel
  lectureSeule,     // laissé tel quel
  changeDAilleurs,  // laissé tel quel ; les octets de la session vont à la copie
  echangeNonRendu,  // il tient les octets de la session ; ceux d'un autre
                    // programme, qui y avait écrit, sont dans `nomCopie`
  echec,            // rien n'a changé : l'ancien fichier reste entier
};

// Ce qu'est devenue la copie des changements, quand il en fallait une.
enum class Copie { aucune, ecrite, impossible };

struct Bilan {
  const char* chemin = nullptr;  // le fichier de données
  Fichier fichier = Fichier::rienAEcrire;
  Copie copie = Copie::aucune;
  int erreur = 0;            // ce qui a échoué (echec, copie impossible, retour refusé)
  bool aLOuverture = false;  // l'échec est la création du nouveau fichier
  // Ce qui a été écrit, au fichier ou à la copie : 0 quand le disque l'a
  // confirmé, sinon pourquoi il ne l'a pas fait (réécrit à l'attente suivante).
  int erreurDisque = 0;
  const char* nomCopie = nullptr;  // la copie de la session, ou celle de l'autre version
  bool copieNouvelle = false;      // la copie n'existait pas avant cette sauvegarde
  bool changements = false;        // la session avait autre chose à écrire que ce qu'il tenait
};

// Le fichier tient les octets de la session, confirmés ou non.
inline bool estEnPlace(const Bilan& bilan) {
  return bilan.fichier == Fichier::ecrit || bilan.fichier == Fichier::rienAEcrire ||
         bilan.fichier == Fichier::echangeNonRendu;
}

// Le fichier tient ce que la session y a mis, et le disque l'a confirmé.
inline bool estEnregistre(const Bilan& bilan) {
  return estEnPlace(bilan) && bilan.erreurDisque == 0;
}

// Met `rendu` dans le fichier de `suivi`, sauf s'il n'a pas été lu jusqu'au
// bout, s'il est en lecture seule ou s'il a changé depuis (la copie de la
// session reçoit alors les octets). À l'attente, rien n'est écrit quand les
// octets sont ceux que le fichier ou la copie a déjà et que le disque les a
// confirmés. `suivi` avance à chaque écriture.
// `chemin` est celui que le programme donne au fichier ; un suivi qui n'a pas
// été chargé compte pour un fichier absent au chargement.
Bilan sauvegarder(const char* chemin, Suivi& suivi, Droits droits, Garde garde, const Rendu& rendu,
                  Moment moment);

}  // namespace stockage
