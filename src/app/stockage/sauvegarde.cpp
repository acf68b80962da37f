#include "app/stockage/sauvegarde.hpp"

#include <cerrno>

#include "app/stockage/disque.hpp"
#include "app/stockage/noms.hpp"

namespace stockage {
namespace {

// Les octets sont dans le fichier, confirmés ou non : c'est désormais ce qu'il
// tient. Non confirmés, ils sont réécrits en entier à l'attente suivante.
void avancer(Suivi& suivi, const Empreinte& nouvelle, const Reecrit& fait) {
  suivi.lecture = Lecture::entiere;
  suivi.empreinte = nouvelle;
  suivi.aRefaire = fait.erreurDisque != 0;
}

// Ce que l'écriture de la copie a fait, et ce que la session en retient.
Bilan consignerLaCopie(Bilan bilan, const Reecrit& fait, Suivi& suivi, const Empreinte& nouvelle) {
  if (fait.fin == Reecrit::Fin::remplace) {
    bilan.copie = Copie::ecrite;
    bilan.erreurDisque = fait.erreurDisque;
    bilan.nomCopie = suivi.copie.c_str();
    suivi.empreinteCopie = nouvelle;
    suivi.copieARefaire = fait.erreurDisque != 0;
    return bilan;
  }
  bilan.copie = Copie::impossible;
  bilan.erreur = fait.erreur;
  bilan.aLOuverture = fait.aLOuverture;
  // Une copie déjà faite qui n'a pas pu être tenue à jour est nommée.
  if (!suivi.copie.vide()) bilan.nomCopie = suivi.copie.c_str();
  return bilan;
}

// Changé d'ailleurs : le fichier n'est plus touché de la session, ses octets
// vont à la copie, réécrite seulement quand ils changent.
Bilan versLaCopie(Bilan bilan, Suivi& suivi, const Rendu& rendu, const Empreinte& nouvelle,
                  Moment moment) {
  bilan.fichier = Fichier::changeDAilleurs;
  bilan.copieNouvelle = suivi.copie.vide();
  const bool aJour =
      !bilan.copieNouvelle && nouvelle == suivi.empreinteCopie && !suivi.copieARefaire;
  if (moment == Moment::attente && aJour) {
    bilan.copie = Copie::ecrite;
    bilan.nomCopie = suivi.copie.c_str();
    return bilan;
  }
  if (!rendu.complet()) {
    return consignerLaCopie(bilan, {.fin = Reecrit::Fin::echec, .erreur = ENOSPC}, suivi, nouvelle);
  }
  const Reecrit fait = disque().ecrireCopie(suivi, rendu.octets(), suivi.copie);
  return consignerLaCopie(bilan, fait, suivi, nouvelle);
}

// Le seul endroit où ce que la réécriture a fait du fichier devient ce que la
// sauvegarde en dit, et ce que la session en retient.
Bilan consigner(Bilan bilan, const Reecrit& fait, Suivi& suivi, const Rendu& rendu,
                const Empreinte& nouvelle, Moment moment) {
  switch (fait.fin) {
    case Reecrit::Fin::remplace:
      bilan.fichier = Fichier::ecrit;
      bilan.erreurDisque = fait.erreurDisque;
      avancer(suivi, nouvelle, fait);
      return bilan;
    case Reecrit::Fin::echangeNonRendu:
      bilan.fichier = Fichier::echangeNonRendu;
      bilan.erreur = fait.erreur;
      bilan.erreurDisque = fait.erreurDisque;
      bilan.nomCopie = suivi.autre.c_str();
      avancer(suivi, nouvelle, fait);
      return bilan;
    case Reecrit::Fin::change:
      suivi.enConflit = true;
      return versLaCopie(bilan, suivi, rendu, nouvelle, moment);
    case Reecrit::Fin::echec:
      break;
  }
  bilan.fichier = Fichier::echec;
  bilan.erreur = fait.erreur;
  bilan.aLOuverture = fait.aLOuverture;
  return bilan;
}

}  // namespace

Bilan sauvegarder(const char* chemin, Suivi& suivi, Droits droits, Garde garde, const Rendu& rendu,
                  Moment moment) {
  suivi.chemin = chemin;
  if (suivi.cible.vide()) retenirCible(chemin, suivi.cible);
  Bilan bilan{.chemin = chemin};
  if (suivi.lecture == Lecture::partielle) {
    bilan.fichier = Fichier::nonLu;
    return bilan;
  }
  const Empreinte nouvelle = Empreinte::de(rendu.octets());
  bilan.changements = suivi.lecture == Lecture::absente || !(nouvelle == suivi.empreinte);
  if (suivi.enConflit) return versLaCopie(bilan, suivi, rendu, nouvelle, moment);
  if (!disque().ecriturePermise(suivi.chemin)) {
    bilan.fichier = Fichier::lectureSeule;
    return bilan;
  }
  if (moment == Moment::attente && !bilan.changements && !suivi.aRefaire) return bilan;
  if (!rendu.complet()) {
    return consigner(bilan, {.fin = Reecrit::Fin::echec, .erreur = ENOSPC}, suivi, rendu, nouvelle,
                     moment);
  }
  const Reecrit fait =
      garde == Garde::siInchange
          ? disque().remplacerSiInchange(suivi, droits, rendu.octets(), suivi.autre)
          : disque().remplacer(suivi, droits, rendu.octets());
  return consigner(bilan, fait, suivi, rendu, nouvelle, moment);
}

}  // namespace stockage
