/*
 * Reads blank-separated records from a file into parallel column arrays, and writes a table's
 * rendered bytes back through a temporary file. Loading leaves in a Chargement how far the reading
 * got and the fingerprint of the bytes; saving takes that object to choose between writing the
 * file, leaving it alone and diverting to a conflict copy, then moves it forward once the bytes
 * are in place. A table must therefore keep the same Chargement from its load to its last save.
 */
#include "app/core_logic/enregistrements.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>

#include "app/commun/nombres.hpp"
#include "app/core_logic/messages.hpp"

namespace enregistrements {
namespace {

// Un enregistrement a au plus quatre champs (le catalogue).
constexpr std::size_t kChampsMax = 4;

// Les champs d'un enregistrement, dans l'ordre des colonnes.
bool lireChamps(fichier::Source& source, std::span<const Colonne> colonnes,
                std::array<int, kChampsMax>& entiers, std::array<float, kChampsMax>& reels) {
  for (std::size_t i = 0; i < colonnes.size(); ++i) {
    nombres::sauterBlancs(source);
    // Only the array matching the column's type receives the value; the other keeps its 0, which
    // ranger ignores.
    const bool lu = colonnes[i].entiere() ? nombres::lireEntier(source, entiers[i])
                                          : nombres::lireReel(source, reels[i]);
    if (!lu) return false;
  }
  return true;
}

}  // namespace

Lus lireEnregistrements(fichier::Source& source, int place, std::span<const Colonne> colonnes) {
  Lus lus;
  for (;;) {
    nombres::sauterBlancs(source);
    if (source.regarder() == nombres::kFin) {
      // Une erreur de lecture au milieu du fichier n'est pas sa fin.
      lus.jusquAuBout = !source.enErreur();
      if (!lus.jusquAuBout) lus.arret = source.ligne();
      return lus;
    }
    // Noted before the fields are read, so a record that breaks off two lines further down is
    // still reported where it starts.
    lus.arret = source.ligne();
    std::array<int, kChampsMax> entiers{};
    std::array<float, kChampsMax> reels{};
    if (!lireChamps(source, colonnes, entiers, reels)) return lus;
    // Tested only after a whole record was read: with room for 100, a file of exactly 100 ends
    // normally above, and a malformed 101st counts as unreadable, not as one too many.
    if (lus.lignes >= place) {
      lus.pleine = true;
      return lus;
    }
    const auto ligne = static_cast<std::size_t>(lus.lignes++);
    for (std::size_t i = 0; i < colonnes.size(); ++i)
      colonnes[i].ranger(ligne, entiers[i], reels[i]);
  }
}

int chargerColonnes(const char* chemin, int capacite, fichier::Chargement& chargement,
                    std::initializer_list<Colonne> colonnes, Messages messages) {
  const bool parler = messages == Messages::afficher;
  chargement = fichier::Chargement{};
  int erreur = 0;
  std::FILE* flux = fichier::ouvrirLecture(chemin, erreur);
  if (flux == nullptr) {
    if (parler) messages::nonOuvert(erreur);
    // Un fichier absent n'a rien à perdre : la sauvegarde le crée.
    chargement.lecture = erreur == ENOENT ? fichier::Lecture::absente : fichier::Lecture::partielle;
    if (parler && erreur != ENOENT) messages::illisible(chemin, erreur);
    return -1;
  }
  // The shortest column sets the limit, so ranger stays within every span: capacity 100 with
  // columns of 100 and 80 gives 80. A negative capacity counts as 0.
  int place = std::max(capacite, 0);
  for (const Colonne& colonne : colonnes) {
    place = std::min(place, static_cast<int>(colonne.taille()));
  }
  // Kept so that a save can give the file back its mode and owner if it has vanished by then.
  chargement.attributs = fichier::attributsDe(flux);
  fichier::Source source(flux);
  const Lus lus = lireEnregistrements(source, place, std::span(colonnes.begin(), colonnes.size()));
  (void)std::fclose(flux);  // fichier lu seulement
  chargement.lecture = lus.jusquAuBout ? fichier::Lecture::entiere : fichier::Lecture::partielle;
  chargement.empreinte = source.empreinte();
  if (parler && lus.pleine) messages::tableauPlein();
  if (parler && !lus.jusquAuBout) messages::arret(chemin, lus.arret, lus.pleine, place);
  return lus.lignes;
}

namespace {

// Expects a temporary already closed by terminer. The returned bilan.copie points into suivi, so
// suivi must outlive it.
Bilan ecrireLaCopie(Bilan bilan, fichier::Remplacement& remplacement, fichier::Chargement& suivi,
                    const fichier::Empreinte& nouvelle) {
  // Must be read before mettreDeCote, which writes the chosen name into suivi.copie when it is
  // empty.
  const bool dejaFaite = suivi.copie[0] != '\0';
  bilan.decouvert = !dejaFaite;
  const fichier::Issue issue = remplacement.mettreDeCote(suivi.copie);
  bilan.erreur = remplacement.erreur();
  bilan.copie = suivi.copie;
  switch (issue) {
    case fichier::Issue::remplace:
      bilan.etat = Etat::conflit;
      bilan.erreur = 0;
      break;
    case fichier::Issue::nonConfirme:
      bilan.etat = Etat::conflitNonConfirme;
      break;
    case fichier::Issue::garde:
      bilan.etat = Etat::copieGardee;
      break;
    case fichier::Issue::conflit:
    case fichier::Issue::echec:
      // Une copie de la session qui ne peut plus être remplacée : la même
      // erreur qu'une sauvegarde ratée, sur elle.
      bilan.etat = dejaFaite ? Etat::echec : Etat::copieImpossible;
      if (dejaFaite) bilan.chemin = suivi.copie;
      return bilan;
  }
  // The fingerprint now describes the copy, so the next wait with the same bytes writes nothing. A
  // failure returns earlier and leaves the old one.
  suivi.empreinte = nouvelle;
  return bilan;
}

}  // namespace

Bilan sauvegarder(Table table, const char* chemin, fichier::Chargement& suivi,
                  fichier::Droits droits, const Rendu& rendu, Moment moment) {
  Bilan bilan{.table = table, .chemin = chemin};
  if (suivi.lecture == fichier::Lecture::partielle) {
    bilan.etat = Etat::nonLu;
    return bilan;
  }
  const fichier::Empreinte nouvelle = fichier::Empreinte::de(rendu.octets());
  // An absent file has no content to match, so even an empty table counts as new and gets its file
  // created.
  const bool rienDeNouveau =
      suivi.lecture != fichier::Lecture::absente && nouvelle == suivi.empreinte;
  // Once in conflict, saves go to the copy, and the file's own permissions no longer matter.
  if (!suivi.enConflit && !fichier::ecriturePermise(chemin)) {
    bilan.etat = Etat::lectureSeule;
    return bilan;
  }
  if (moment == Moment::attente && rienDeNouveau) {
    // Déjà écrit ; seule la confirmation du dossier a pu manquer.
    if (!suivi.aConfirmer || suivi.enConflit) return bilan;
    // The bytes are already under their final name, so only the directory sync is retried; a
    // further failure leaves aConfirmer set for the next wait.
    bilan.erreur = fichier::synchroniserDossierDe(chemin);
    suivi.aConfirmer = bilan.erreur != 0;
    bilan.etat = suivi.aConfirmer ? Etat::nonConfirme : Etat::enregistre;
    return bilan;
  }
  // Its destructor deletes a leftover temporary, so the early returns below need no cleanup.
  fichier::Remplacement remplacement(chemin, droits, suivi.attributs);
  const bool ecrit = rendu.complet() && remplacement.ecrire(rendu.octets());
  if (!remplacement.terminer()) {
    bilan.etat = Etat::echec;
    bilan.erreur = ecrit || remplacement.erreur() != 0 ? remplacement.erreur() : ENOSPC;
    if (suivi.enConflit && suivi.copie[0] != '\0') bilan.chemin = suivi.copie;
    return bilan;
  }
  if (suivi.enConflit) return ecrireLaCopie(bilan, remplacement, suivi, nouvelle);
  switch (remplacement.installerSiInchange(suivi)) {
    case fichier::Issue::remplace:
      bilan.etat = Etat::enregistre;
      break;
    case fichier::Issue::nonConfirme:
      bilan.etat = Etat::nonConfirme;
      bilan.erreur = remplacement.erreur();
      break;
    case fichier::Issue::conflit:
      // Le fichier n'est plus touché de la session.
      suivi.enConflit = true;
      // On a conflict the temporary still holds the session's bytes, which is what lets it become
      // the copy.
      return ecrireLaCopie(bilan, remplacement, suivi, nouvelle);
    case fichier::Issue::garde:
    case fichier::Issue::echec:
      bilan.etat = Etat::echec;
      bilan.erreur = remplacement.erreur();
      return bilan;
  }
  // En place, confirmé ou non : c'est désormais ce que le fichier contient.
  suivi.lecture = fichier::Lecture::entiere;
  // Without this, the next save would take the program's own write for another program's change
  // and report a conflict.
  suivi.empreinte = nouvelle;
  suivi.aConfirmer = bilan.etat == Etat::nonConfirme;
  return bilan;
}

}  // namespace enregistrements
