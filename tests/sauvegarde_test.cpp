// La sauvegarde dans le processus, sans disque : ce qu'elle retient de chaque
// réponse de la réécriture, ce que ses messages disent de chaque bilan (à la
// fin et aux attentes, avec leur mémoire), et la règle de fusion d'une visite.
// Les essais sous strace restent la preuve de bout en bout.

#include "app/stockage/sauvegarde.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <deque>
#include <optional>
#include <string>
#include <vector>

#include "app/core_logic/client.hpp"
#include "app/core_logic/messages.hpp"
#include "app/stockage/disque.hpp"
#include "support/execution.hpp"
#include "support/sortie_memoire.hpp"

namespace {

using stockage::Bilan;
using stockage::Copie;
using stockage::Fichier;
using stockage::Moment;
using stockage::Reecrit;
using Fin = stockage::Reecrit::Fin;

constexpr const char* kRegistre = "donnee/client.txt";
// The fake disk hands out kCopie for a conflict copy and kAutre for the other program's version
// after a swap that could not be undone. The two names differ so that a test can tell which of
// them reached nomCopie.
constexpr const char* kCopie = "donnee/client.txt.conflit-20270102-093000-Ab12Cd";
constexpr const char* kAutre = "donnee/client.txt.conflit-20270102-093000-Zz98Yx";

// Un disque qui répond ce qu'on lui dit, dans l'ordre, et compte les appels.
class DisqueFactice final : public stockage::Disque {
 public:
  // The answer given to ecriturePermise. False does not stop the copy: the read-only conflict case
  // of the table still expects ecrireCopie to be called.
  bool permis = true;
  // Answers are taken from the front, one per call. Both ways of replacing the file draw from this
  // queue, so a test fixes how many writes happen and how each one ends, not which of the two
  // methods was called.
  std::deque<Reecrit> fichier;  // remplacerSiInchange et remplacer
  std::deque<Reecrit> copie;    // ecrireCopie
  int ecrituresDuFichier = 0;
  int ecrituresDeLaCopie = 0;

  bool ecriturePermise(const char* /*chemin*/) override { return permis; }
  Reecrit remplacerSiInchange(const stockage::Suivi& /*suivi*/, stockage::Droits /*droits*/,
                              std::span<const char> /*octets*/, stockage::Chemin& autre) override {
    // The answer is drawn first because it decides whether a name must be returned: autre is
    // filled for echangeNonRendu alone and left untouched for any other ending.
    const Reecrit reponse = suivante(fichier);
    if (reponse.fin == Fin::echangeNonRendu) (void)autre.copier(kAutre);
    ++ecrituresDuFichier;
    return reponse;
  }
  Reecrit remplacer(const stockage::Suivi& /*suivi*/, stockage::Droits /*droits*/,
                    std::span<const char> /*octets*/) override {
    ++ecrituresDuFichier;
    return suivante(fichier);
  }
  Reecrit ecrireCopie(const stockage::Suivi& /*suivi*/, std::span<const char> /*octets*/,
                      stockage::Chemin& nom) override {
    ++ecrituresDeLaCopie;
    const Reecrit reponse = suivante(copie);
    // A name already held by the caller is kept, so rewriting an existing copy goes on under the
    // same name. Only an empty name receives kCopie, and only when the copy succeeded: after a
    // failure it stays empty, which is how the table can expect no name for an impossible first
    // copy.
    if (reponse.fin == Fin::remplace && nom.vide()) (void)nom.copier(kCopie);
    return reponse;
  }

 private:
  // An unexpected call marks the test as failed but still returns an ordinary failure with EIO.
  // The save under test can then finish its path, and front() is not called on an empty deque,
  // which would be undefined behaviour.
  static Reecrit suivante(std::deque<Reecrit>& reponses) {
    if (reponses.empty()) {
      ADD_FAILURE() << "appel au disque que l'essai n'attendait pas";
      return {.fin = Fin::echec, .erreur = EIO};
    }
    const Reecrit reponse = reponses.front();
    reponses.pop_front();
    return reponse;
  }
};

stockage::Rendu renduDe(const std::string& texte) {
  stockage::Rendu rendu;
  (void)rendu.ajouter(texte);
  return rendu;
}

// Un registre chargé en entier, qui tient `texte`.
stockage::Suivi charge(const std::string& texte) {
  stockage::Suivi suivi;
  suivi.chemin = kRegistre;
  (void)suivi.cible.copier(kRegistre);
  suivi.lecture = stockage::Lecture::entiere;
  // The fingerprint is taken from the same text the file is meant to hold. Rendering that text
  // again therefore counts as no change, and rendering another one counts as something to write.
  suivi.empreinte = stockage::Empreinte::de(texte);
  return suivi;
}

// The two texts differ by the line of client 4 alone. A Suivi built on kAncien and saved with
// kNouveau has a change to write; saved with kAncien it has none.
const std::string kAncien = "1 12.40 0\n";
const std::string kNouveau = "1 12.40 0\n4 0.00 0\n";
const Reecrit kRemplace{.fin = Fin::remplace};
// The replacement took place, so fin is the same as in kRemplace; only erreurDisque says that the
// disk did not confirm it. The save must move its fingerprint forward and still remember to write
// again.
const Reecrit kNonConfirme{.fin = Fin::remplace, .erreurDisque = EIO};

// --- Ce que la sauvegarde retient de chaque réponse -------------------------------

// L'état du suivi avant la sauvegarde, pour une ligne de la table.
enum class Avant {
  charge,           // chargé en entier, tenant kAncien
  partiel,          // lu en partie
  aRefaire,         // kNouveau écrit, non confirmé
  enConflit,        // en conflit, copie kCopie tenant kNouveau
  copieARefaire,    // en conflit, copie tenant kNouveau, non confirmée
  conflitSansCopie  // en conflit, la copie n'a pas pu être faite
};

// Each state starts from a full load of kAncien and changes only what sets it apart. The test then
// saves kNouveau from all of them.
stockage::Suivi suiviPour(Avant avant) {
  stockage::Suivi suivi = charge(kAncien);
  switch (avant) {
    case Avant::charge:
      break;
    case Avant::partiel:
      suivi.lecture = stockage::Lecture::partielle;
      break;
    case Avant::aRefaire:
      // The fingerprint already matches what will be saved, so comparing texts finds nothing to
      // do. Only aRefaire can make the save write again, which is what this case checks.
      suivi.empreinte = stockage::Empreinte::de(kNouveau);
      suivi.aRefaire = true;
      break;
    case Avant::enConflit:
    case Avant::copieARefaire:
      suivi.enConflit = true;
      (void)suivi.copie.copier(kCopie);
      // Only the copy's fingerprint moves to kNouveau; the file's stays on kAncien, since the file
      // was not written. With copieARefaire false the copy is up to date and a wait writes
      // nothing; with it true the same copy must be written again.
      suivi.empreinteCopie = stockage::Empreinte::de(kNouveau);
      suivi.copieARefaire = avant == Avant::copieARefaire;
      break;
    case Avant::conflitSansCopie:
      suivi.enConflit = true;
      break;
  }
  return suivi;
}

TEST(Sauvegarde, CeQueLaSessionRetientDeChaqueReponse) {
  // Par défaut : chargé, permis, à une attente ; rien d'écrit, rien d'avancé.
  const struct {
    const char* quoi;
    Avant avant = Avant::charge;
    bool permis = true;
    Moment moment = Moment::attente;
    // The answers the disk will give, which are also the exact calls expected. An empty list means
    // that no write of that kind may happen: a call would find the queue empty and fail the test.
    std::vector<Reecrit> fichier;
    std::vector<Reecrit> copie;
    // Le bilan.
    Fichier etat;
    Copie copieFaite = Copie::aucune;
    int erreur = 0;
    int erreurDisque = 0;
    const char* nomCopie = nullptr;
    // True when no copy had a name before this save, whether or not the attempt worked: a first
    // copy refused with EACCES expects true and no name. A rewrite of kCopie refused with EACCES
    // expects false and still names kCopie.
    bool copieNouvelle = false;
    // Le suivi après : son empreinte est celle de kNouveau, il est en conflit,
    // à réécrire, sa copie à réécrire.
    bool avance = false;
    // In every conflict row avance stays false: the session's text went to the copy, or nowhere,
    // so the file's fingerprint must not become that of kNouveau.
    bool enConflit = false;
    bool aRefaire = false;
    bool copieARefaire = false;
  } table[] = {
      {.quoi = "remplacé et confirmé",
       .fichier = {kRemplace},
       .etat = Fichier::ecrit,
       .avance = true},
      {.quoi = "remplacé sans confirmation : à refaire",
       .fichier = {kNonConfirme},
       .etat = Fichier::ecrit,
       .erreurDisque = EIO,
       .avance = true,
       .aRefaire = true},
      {.quoi = "à refaire : réécrit même sans changement",
       .avant = Avant::aRefaire,
       .fichier = {kRemplace},
       .etat = Fichier::ecrit,
       .avance = true},
      {.quoi = "raté : rien n'avance",
       .fichier = {{.fin = Fin::echec, .erreur = ENOSPC}},
       .etat = Fichier::echec,
       .erreur = ENOSPC},
      {.quoi = "changé d'ailleurs : le conflit retenu, la copie faite",
       .fichier = {{.fin = Fin::change}},
       .copie = {kRemplace},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::ecrite,
       .nomCopie = kCopie,
       .copieNouvelle = true,
       .enConflit = true},
      {.quoi = "changé d'ailleurs, copie impossible : le conflit retenu quand même",
       .fichier = {{.fin = Fin::change}},
       .copie = {{.fin = Fin::echec, .erreur = EACCES}},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::impossible,
       .erreur = EACCES,
       .copieNouvelle = true,
       .enConflit = true},
      {.quoi = "changé d'ailleurs, copie non confirmée : à refaire",
       .fichier = {{.fin = Fin::change}},
       .copie = {kNonConfirme},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::ecrite,
       .erreurDisque = EIO,
       .nomCopie = kCopie,
       .copieNouvelle = true,
       .enConflit = true,
       .copieARefaire = true},
      {.quoi = "échange non défait : la session dans le fichier, l'autre version nommée",
       .fichier = {{.fin = Fin::echangeNonRendu, .erreur = EIO}},
       .etat = Fichier::echangeNonRendu,
       .erreur = EIO,
       .nomCopie = kAutre,
       .avance = true},
      {.quoi = "en conflit, copie à jour : rien d'écrit",
       .avant = Avant::enConflit,
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::ecrite,
       .nomCopie = kCopie,
       .enConflit = true},
      {.quoi = "en conflit, à la fin : la copie réécrite",
       .avant = Avant::enConflit,
       .moment = Moment::fin,
       .copie = {kRemplace},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::ecrite,
       .nomCopie = kCopie,
       .enConflit = true},
      {.quoi = "en conflit, copie non confirmée : réécrite",
       .avant = Avant::copieARefaire,
       .copie = {kRemplace},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::ecrite,
       .nomCopie = kCopie,
       .enConflit = true},
      {.quoi = "en conflit, fichier en lecture seule : la copie suit quand même",
       .avant = Avant::enConflit,
       .permis = false,
       .moment = Moment::fin,
       .copie = {kRemplace},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::ecrite,
       .nomCopie = kCopie,
       .enConflit = true},
      {.quoi = "en conflit, la copie ne peut plus être remplacée : nommée",
       .avant = Avant::enConflit,
       .moment = Moment::fin,
       .copie = {{.fin = Fin::echec, .erreur = EACCES}},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::impossible,
       .erreur = EACCES,
       .nomCopie = kCopie,
       .enConflit = true},
      {.quoi = "en conflit, copie d'avant ratée : une nouvelle",
       .avant = Avant::conflitSansCopie,
       .copie = {kRemplace},
       .etat = Fichier::changeDAilleurs,
       .copieFaite = Copie::ecrite,
       .nomCopie = kCopie,
       .copieNouvelle = true,
       .enConflit = true},
      {.quoi = "lu en partie : jamais écrit",
       .avant = Avant::partiel,
       .moment = Moment::fin,
       .etat = Fichier::nonLu},
      {.quoi = "en lecture seule : pas écrit",
       .permis = false,
       .moment = Moment::fin,
       .etat = Fichier::lectureSeule},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    DisqueFactice factice;
    factice.permis = cas.permis;
    factice.fichier.assign(cas.fichier.begin(), cas.fichier.end());
    factice.copie.assign(cas.copie.begin(), cas.copie.end());
    // The call to sauvegarder takes no disk, so this object is what puts the fake in its path.
    // Declared after factice, it is destroyed before it at the end of each row.
    const stockage::DisqueRemplace remplace(factice);
    stockage::Suivi suivi = suiviPour(cas.avant);
    const Bilan bilan =
        stockage::sauvegarder(kRegistre, suivi, stockage::Droits::conserver,
                              stockage::Garde::siInchange, renduDe(kNouveau), cas.moment);
    // A leftover answer means that an expected write was not asked for. Together with the failure
    // raised on an empty queue, this checks the number of calls in both directions.
    EXPECT_TRUE(factice.fichier.empty() && factice.copie.empty()) << "réponses non demandées";
    EXPECT_EQ(bilan.fichier, cas.etat);
    EXPECT_EQ(bilan.copie, cas.copieFaite);
    EXPECT_EQ(bilan.erreur, cas.erreur);
    EXPECT_EQ(bilan.erreurDisque, cas.erreurDisque);
    // Names are compared as strings because EXPECT_EQ on two char pointers would compare
    // addresses. The null case is replaced first, since a std::string must not be built from a
    // null pointer.
    EXPECT_EQ(bilan.nomCopie == nullptr ? std::string("<aucune>") : std::string(bilan.nomCopie),
              cas.nomCopie == nullptr ? std::string("<aucune>") : std::string(cas.nomCopie));
    EXPECT_EQ(bilan.copieNouvelle, cas.copieNouvelle);
    EXPECT_EQ(suivi.empreinte == stockage::Empreinte::de(kNouveau), cas.avance)
        << "empreinte du fichier";
    EXPECT_EQ(suivi.enConflit, cas.enConflit);
    EXPECT_EQ(suivi.aRefaire, cas.aRefaire);
    EXPECT_EQ(suivi.copieARefaire, cas.copieARefaire);
    // Limited to copies written and confirmed. It also covers the row where nothing is written,
    // because the copy's fingerprint was already that of kNouveau before the save.
    if (cas.copieFaite == Copie::ecrite && cas.erreurDisque == 0) {
      EXPECT_EQ(suivi.empreinteCopie, stockage::Empreinte::de(kNouveau)) << "copie à jour";
    }
  }
}

// Une attente où rien n'a changé n'appelle pas le disque ; la fin, toujours.
TEST(Sauvegarde, RienDeChangeNEcritQuALaFin) {
  DisqueFactice factice;
  // One answer for two saves: if the wait wrote, it would use up this answer and the final save
  // would fail on an empty queue.
  factice.fichier = {kRemplace};
  const stockage::DisqueRemplace remplace(factice);
  stockage::Suivi suivi = charge(kAncien);
  // The lambda holds suivi by reference, so the final save starts from the state the wait left
  // behind. The text rendered is the one loaded, kAncien, so neither save has a change to carry.
  const auto sauver = [&](Moment moment) {
    return stockage::sauvegarder(kRegistre, suivi, stockage::Droits::conserver,
                                 stockage::Garde::siInchange, renduDe(kAncien), moment);
  };
  EXPECT_EQ(sauver(Moment::attente).fichier, Fichier::rienAEcrire);
  EXPECT_EQ(factice.ecrituresDuFichier, 0);
  const Bilan fin = sauver(Moment::fin);
  EXPECT_EQ(fin.fichier, Fichier::ecrit);
  // The file is written although nothing changed, and the Bilan keeps the two facts apart. The
  // messages need this: a failed write without changes must not announce lost ones.
  EXPECT_FALSE(fin.changements);
  EXPECT_EQ(factice.ecrituresDuFichier, 1);
}

// --- Ce que les messages disent de chaque bilan ------------------------------------

Bilan bilan(Fichier fichier) {
  // With changements set to true, a failure built from this Bilan must speak of changes not saved.
  // A test that wants the opposite clears the field afterwards.
  return {.chemin = kRegistre, .fichier = fichier, .changements = true};
}

Bilan conflit(Copie copie, int erreur, int erreurDisque, bool nouvelle) {
  Bilan b = bilan(Fichier::changeDAilleurs);
  b.copie = copie;
  b.erreur = erreur;
  b.erreurDisque = erreurDisque;
  // The name is missing only when a first copy failed. For example, impossible with nouvelle true
  // gives null, while impossible with nouvelle false gives kCopie, the earlier copy that could not
  // be replaced.
  b.nomCopie = copie == Copie::ecrite || !nouvelle ? kCopie : nullptr;
  b.copieNouvelle = nouvelle;
  return b;
}

// The Bilan is taken by value, so the one passed in stays as it was. The first number is the error
// of a write that failed, the second that of a write done but not confirmed.
Bilan avec(Bilan b, int erreur, int erreurDisque) {
  b.erreur = erreur;
  b.erreurDisque = erreurDisque;
  return b;
}

// kR turns the terminal red and kF resets the colour and ends the line. They must stay above the
// strings built from them: within one file, namespace-scope strings are initialized in the order
// they are written, and using one too early would read an object not yet built.
const std::string kR = "\033[31mERREUR : ";
const std::string kF = "\033[0m\n";
// Left without a full stop because the sentence goes on differently with what became of the copy:
// kept, written but not confirmed, or impossible.
const std::string kChange =
    "donnee/client.txt a été changé par un autre programme pendant la session : il n'est pas "
    "réécrit";
const std::string kGardes = kR + kChange +
                            ", les changements du registre des clients sont gardés dans " + kCopie +
                            "." + kF;
const std::string kEchange = kR +
                             "donnee/client.txt a été changé par un autre programme pendant la "
                             "session, et l'échange n'a pas pu être défait (Input/output error) : "
                             "il tient les changements du registre des clients, et la version de "
                             "l'autre programme est gardée dans " +
                             kAutre + "." + kF;

// The path is a parameter because the same sentence serves the register and the conflict copy:
// kRegistre when the disk is full, kCopie when the copy can no longer be replaced.
std::string nonEcrits(const std::string& chemin, const std::string& raison) {
  return kR + "Les changements du registre des clients n'ont pas pu être écrits dans " + chemin +
         " (" + raison + ") : nouvel essai à la prochaine saisie." + kF;
}
std::string nonConfirmeALAttente(const std::string& chemin) {
  return kR + chemin +
         " est remplacé, mais le disque n'a pas confirmé l'écriture (Input/output error) : "
         "nouvel essai à la prochaine saisie." +
         kF;
}

TEST(MessagesDesSauvegardes, ALaFinDeLaSession) {
  Bilan sansChangement = avec(bilan(Fichier::echec), ENOSPC, 0);
  // Same error as the failed rows, but nothing was changed: the system's line about the failure
  // remains expected and the line about lost changes disappears.
  sansChangement.changements = false;
  const struct {
    const char* quoi;
    // Chooses the words, such as the register or the catalogue, and the first line of a failure.
    // The path comes from the Bilan, which is why the catalogue rows also name donnee/client.txt.
    messages::Table table;
    Bilan bilan;
    std::string erreur;
  } table[] = {
      {"écrit", messages::Table::registre, bilan(Fichier::ecrit), ""},
      {"non confirmé", messages::Table::registre, avec(bilan(Fichier::ecrit), 0, EIO),
       kR +
           "donnee/client.txt est remplacé, mais le disque n'a pas confirmé l'écriture "
           "(Input/output error) : les changements du registre des clients ne sont peut-être pas "
           "enregistrés." +
           kF},
      {"lu en partie", messages::Table::registre, bilan(Fichier::nonLu),
       kR +
           "donnee/client.txt n'est pas réécrit : les changements du registre des clients ne sont "
           "pas enregistrés." +
           kF},
      {"lecture seule", messages::Table::catalogue, bilan(Fichier::lectureSeule),
       kR +
           "donnee/client.txt n'est pas réécrit (il est en lecture seule) : les changements du "
           "catalogue ne sont pas enregistrés." +
           kF},
      {"raté, registre", messages::Table::registre, avec(bilan(Fichier::echec), ENOSPC, 0),
       "fopen: No space left on device\n" + kR +
           "Les changements du registre des clients n'ont pas été enregistrés." + kF},
      {"raté, catalogue", messages::Table::catalogue, avec(bilan(Fichier::echec), ENOSPC, 0),
       "\n Problème ouverture ficher\n" + kR +
           "Les changements du catalogue n'ont pas été enregistrés." + kF},
      {"raté sans changement : rien de perdu à dire", messages::Table::registre, sansChangement,
       "fopen: No space left on device\n"},
      {"changé d'ailleurs, copie gardée", messages::Table::registre,
       conflit(Copie::ecrite, 0, 0, false), kGardes},
      {"changé d'ailleurs, copie non confirmée", messages::Table::registre,
       conflit(Copie::ecrite, 0, EIO, true),
       kR + kChange + ", les changements du registre des clients sont écrits dans " + kCopie +
           ", mais le disque n'a pas confirmé l'écriture (Input/output error)." + kF},
      {"changé d'ailleurs, copie impossible", messages::Table::registre,
       conflit(Copie::impossible, EACCES, 0, true),
       kR + kChange +
           ", et la copie des changements du registre des clients n'a pas pu être écrite "
           "(Permission denied)." +
           kF},
      {"changé d'ailleurs, copie d'avant plus remplaçable", messages::Table::registre,
       conflit(Copie::impossible, EACCES, 0, false),
       "fopen: Permission denied\n" + kR +
           "Les changements du registre des clients n'ont pas été enregistrés." + kF},
      {"échange non défait", messages::Table::registre,
       [] {
         Bilan b = avec(bilan(Fichier::echangeNonRendu), EIO, 0);
         b.nomCopie = kAutre;
         return b;
       }(),
       kEchange},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    essai::SortieMemoire ecrit;
    messages::finDeSession(cas.table, cas.bilan);
    EXPECT_EQ(essai::visible(ecrit.erreur()), essai::visible(cas.erreur));
    // Everything said about a save at the end of the session goes to standard error; standard
    // output must stay empty.
    EXPECT_EQ(ecrit.sortie(), "");
  }
}

// Une suite d'attentes et ce qu'elles disent ensemble : une raison une fois,
// une raison nouvelle aussitôt, une réussite qui fait tout oublier.
TEST(MessagesDesSauvegardes, AuxAttentesUneFoisParRaison) {
  const Bilan reussi = bilan(Fichier::ecrit);
  const Bilan plein = avec(bilan(Fichier::echec), ENOSPC, 0);
  const Bilan nonConfirme = avec(bilan(Fichier::ecrit), 0, EIO);
  const std::string disquePlein = nonEcrits(kRegistre, "No space left on device");
  const struct {
    const char* quoi;
    // The results of successive waits, in order; erreur is all that they print together, so a
    // message repeated or missing at any step shows up as a difference.
    std::vector<Bilan> attentes;
    std::string erreur;
  } table[] = {
      {"rien quand tout va bien", {reussi, bilan(Fichier::rienAEcrire)}, ""},
      {"une panne dite une fois", {plein, plein, plein}, disquePlein},
      {"une autre raison se dit",
       {plein, avec(bilan(Fichier::echec), EDQUOT, 0)},
       disquePlein + nonEcrits(kRegistre, "Disk quota exceeded")},
      {"une réussite fait oublier", {plein, reussi, plein}, disquePlein + disquePlein},
      {"non confirmé, une fois", {nonConfirme, nonConfirme}, nonConfirmeALAttente(kRegistre)},
      {"lu en partie et lecture seule : à la fin seulement",
       {bilan(Fichier::nonLu), bilan(Fichier::lectureSeule)},
       ""},
      {"conflit dit dès qu'il est vu, pas à la copie tenue à jour",
       {conflit(Copie::ecrite, 0, 0, true), conflit(Copie::ecrite, 0, 0, false),
        conflit(Copie::ecrite, 0, 0, false)},
       kGardes},
      {"copie non confirmée nommée, comme non confirmée",
       {conflit(Copie::ecrite, 0, 0, true), conflit(Copie::ecrite, 0, EIO, false)},
       kGardes + nonConfirmeALAttente(kCopie)},
      {"copie tenue à jour après une panne : rien à dire, la panne oubliée",
       {conflit(Copie::ecrite, 0, 0, true), conflit(Copie::ecrite, 0, EIO, false),
        conflit(Copie::ecrite, 0, 0, false), conflit(Copie::ecrite, 0, EIO, false)},
       kGardes + nonConfirmeALAttente(kCopie) + nonConfirmeALAttente(kCopie)},
      {"copie qui ne peut plus être remplacée, nommée",
       {conflit(Copie::ecrite, 0, 0, true), conflit(Copie::impossible, EACCES, 0, false)},
       kGardes + nonEcrits(kCopie, "Permission denied")},
      {"copie impossible, puis faite : annoncée",
       {conflit(Copie::impossible, EACCES, 0, true), conflit(Copie::impossible, EACCES, 0, true),
        conflit(Copie::ecrite, 0, 0, true)},
       kR + kChange +
           ", et la copie des changements du registre des clients n'a pas pu être écrite "
           "(Permission denied)." +
           kF + kGardes},
      {"échange non défait, une fois",
       [] {
         Bilan b = avec(bilan(Fichier::echangeNonRendu), EIO, 0);
         b.nomCopie = kAutre;
         // The same Bilan twice must give a single message: an unchanged reason is not repeated.
         return std::vector<Bilan>{b, b};
       }(),
       kEchange},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    essai::SortieMemoire ecrit;
    // One memory for the whole row, passed to each wait in turn, and a new one for the next row.
    // With a full disk, a success, then a full disk again, the success clears it and the message
    // is expected twice.
    messages::DejaDit dejaDit;
    for (const Bilan& attente : cas.attentes) {
      messages::pointDeSauvegarde(messages::Table::registre, attente, dejaDit);
    }
    EXPECT_EQ(essai::visible(ecrit.erreur()), essai::visible(cas.erreur));
  }
}

// Le changement de mot de passe : ce que son dialogue dit de chaque bilan.
TEST(MessagesDesSauvegardes, DuMotDePasse) {
  Bilan ouverture = avec(bilan(Fichier::echec), EACCES, 0);
  // Separates a file that could not be opened from one that failed later. The first expects a
  // short line without colour, the second the red message with the path and the system's reason.
  ouverture.aLOuverture = true;
  const struct {
    const char* quoi;
    Bilan bilan;
    std::string erreur;
  } table[] = {
      {"écrit", bilan(Fichier::ecrit), ""},
      {"ne s'ouvre pas", ouverture, "Erreur lors de l'ouverture du fichier.\n"},
      {"raté après l'ouverture", avec(bilan(Fichier::echec), EIO, 0),
       kR +
           "Les changements du mot de passe n'ont pas pu être écrits dans donnee/client.txt "
           "(Input/output error)." +
           kF},
      {"non confirmé : en vigueur, nouvel essai", avec(bilan(Fichier::ecrit), 0, EIO),
       nonConfirmeALAttente(kRegistre)},
      {"lecture seule", bilan(Fichier::lectureSeule),
       kR +
           "donnee/client.txt n'est pas réécrit (il est en lecture seule) : les changements du "
           "mot de passe ne sont pas enregistrés." +
           kF},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    essai::SortieMemoire ecrit;
    messages::DejaDit dejaDit;
    messages::motDePasse(cas.bilan, dejaDit);
    EXPECT_EQ(essai::visible(ecrit.erreur()), essai::visible(cas.erreur));
    // Only a replaced file goes on to the second step, which covers both the confirmed write and
    // the unconfirmed one.
    if (cas.bilan.fichier != Fichier::ecrit) continue;
    // Le nouvel essai de l'attente suivante ne redit pas la même raison.
    messages::pointDeSauvegarde(messages::Table::motDePasse, cas.bilan, dejaDit);
    // The capture still holds what motDePasse printed, so expecting the same text again means that
    // the wait added nothing. The shared dejaDit is what carries the reason from one call to the
    // other.
    EXPECT_EQ(essai::visible(ecrit.erreur()), essai::visible(cas.erreur));
  }
}

// --- La fusion d'une visite -------------------------------------------------------

TableauClients registre(std::initializer_list<std::tuple<int, float, int>> lignes) {
  // Starts from zeroed values, with nb at 0; each row is stored at the current nb, which then
  // grows by one. The rows given must fit in the arrays, as nothing here checks it.
  TableauClients t{};
  for (const auto& [num, cagnotte, etat] : lignes) {
    const auto i = static_cast<std::size_t>(t.nb++);
    t.num[i] = num;
    t.cagnotte[i] = cagnotte;
    t.etat[i] = etat;
  }
  return t;
}

TEST(FusionDeLaVisite, SeuleLaCagnotteDuClientChangeSiSaLigneEstCelleChargee) {
  // Client 2 appears twice, with different amounts and states, to fix which row counts. Loaded
  // with state 1 and 0.0, it matches the first row, and only that one may go to 20.
  const TableauClients relu = registre({{1, 12.4f, 0}, {2, 0.0f, 1}, {9, 1.0f, 0}, {2, 7.0f, 0}});
  const struct {
    const char* quoi;
    int num;
    int etat;
    float chargee;
    // The register expected after the visit, or nullopt when the client's row is no longer the one
    // loaded. The amount is compared bit by bit: 0.0f and -0.0f are equal for ==, yet that row
    // expects no merge.
    std::optional<TableauClients> fusion;
  } table[] = {
      {"sa ligne inchangée : la cagnotte seule", 1, 0, 12.4f,
       registre({{1, 20.0f, 0}, {2, 0.0f, 1}, {9, 1.0f, 0}, {2, 7.0f, 0}})},
      {"la première ligne de son numéro", 2, 1, 0.0f,
       registre({{1, 12.4f, 0}, {2, 20.0f, 1}, {9, 1.0f, 0}, {2, 7.0f, 0}})},
      {"son état changé d'ailleurs", 1, 1, 12.4f, std::nullopt},
      {"sa cagnotte changée d'ailleurs", 1, 0, 12.41f, std::nullopt},
      {"au bit près : -0 n'est pas 0", 2, 1, -0.0f, std::nullopt},
      {"retiré d'ailleurs", 5, 0, 0.0f, std::nullopt},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    const std::optional<TableauClients> fusion =
        fusionDeLaVisite(relu, cas.num, cas.etat, cas.chargee, 20.0f);
    // Both sides must agree before either is read. ASSERT leaves the whole test, so after a
    // mismatch here the remaining rows are not run.
    ASSERT_EQ(fusion.has_value(), cas.fusion.has_value());
    if (!fusion) continue;
    // Checked before the loop because its bound is the nb of the result alone, and the same index
    // is used to read the expected register.
    ASSERT_EQ(fusion->nb, cas.fusion->nb);
    for (std::size_t i = 0; i < static_cast<std::size_t>(fusion->nb); ++i) {
      EXPECT_EQ(fusion->num[i], cas.fusion->num[i]) << i;
      EXPECT_EQ(fusion->cagnotte[i], cas.fusion->cagnotte[i]) << i;
      EXPECT_EQ(fusion->etat[i], cas.fusion->etat[i]) << i;
    }
  }
}

}  // namespace
