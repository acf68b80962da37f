/*
 * Turns the result of a save, or the error met while loading, into the lines shown to the user.
 * finDeSession says how a table ended up, while pointDeSauvegarde speaks at the waits during the
 * session and stays quiet about a failure it has already told. Both hand a newly found change by
 * another program to changeDAilleurs, so that wording exists once. Nothing is remembered here:
 * what was already said lives in the DejaDit that the caller keeps and passes back each time.
 */
#include "app/core_logic/messages.hpp"

#include <array>
#include <charconv>
#include <string_view>

#include "app/console/console.hpp"
#include "app/core_logic/fichier.hpp"

namespace messages {
namespace {

using enregistrements::Bilan;
using enregistrements::Etat;
using enregistrements::Table;

// Le cadre rouge des erreurs des fichiers.
constexpr std::string_view kRouge = "\033[31mERREUR : ";
// Resets the colour and ends the line, so it has to close whatever kRouge opened.
constexpr std::string_view kFinRouge = "\033[0m\n";

template <typename... Valeurs>
void rouge(console::FormatPour<Valeurs...> format, Valeurs... valeurs) {
  console::ecrireErreurEncadree<Valeurs...>(kRouge, kFinRouge, format, valeurs...);
}

// Un numéro de ligne de 64 bits, que le formateur de la console ne connaît pas.
struct NumeroDeLigne {
  // to_chars writes no final zero, so one byte of the array is held back for it. A 64-bit number
  // takes at most 20 characters, sign included, which leaves room in the 24.
  explicit NumeroDeLigne(std::int64_t ligne) {
    const auto fin = std::to_chars(texte.data(), texte.data() + texte.size() - 1, ligne).ptr;
    *fin = '\0';
  }
  std::array<char, 24> texte{};
};

// Ce dont les changements parlent, dans les messages : « les changements du catalogue ».
const char* nomDe(Table table) {
  // No default case, so a compiler that warns about switches can point out a table added to the
  // enum without its wording here.
  switch (table) {
    case Table::catalogue:
      return "du catalogue";
    case Table::registre:
      return "du registre des clients";
    case Table::motDePasse:
      return "du mot de passe";
  }
  return "";
}

// Chaque table a son message d'échec d'écriture.
void echecPropre(Table table, int erreur) {
  // Only the registry message carries the reason; the catalogue and the password have a fixed
  // text, and `erreur` is dropped for them.
  switch (table) {
    case Table::catalogue:
      console::ecrireErreur("\n Problème ouverture ficher\n");
      return;
    case Table::registre:
      nonOuvert(erreur);
      return;
    case Table::motDePasse:
      motDePasseNonEcrit();
      return;
  }
}

// Expects one of the four states accepted by estUnConflit: the last branch takes whatever is left,
// which is copieImpossible. The first three branches print b.copie, so it must name a file for
// them; the last one names no copy because none was written.
void changeDAilleurs(const Bilan& b) {
  const char* table = nomDe(b.table);
  const char* raison = fichier::raison(b.erreur);
  if (b.etat == Etat::conflit) {
    rouge(
        "%s a été changé par un autre programme pendant la session : il n'est pas réécrit, les "
        "changements %s sont gardés dans %s.",
        b.chemin, table, b.copie);
  } else if (b.etat == Etat::conflitNonConfirme) {
    rouge(
        "%s a été changé par un autre programme pendant la session : il n'est pas réécrit, les "
        "changements %s sont écrits dans %s, mais le disque n'a pas confirmé l'écriture (%s).",
        b.chemin, table, b.copie, raison);
  } else if (b.etat == Etat::copieGardee) {
    rouge(
        "%s a été changé par un autre programme pendant la session : il n'est pas réécrit, et la "
        "copie des changements %s n'a pas pu être nommée (%s) : ils sont gardés dans %s.",
        b.chemin, table, raison, b.copie);
  } else {
    rouge(
        "%s a été changé par un autre programme pendant la session : il n'est pas réécrit, et la "
        "copie des changements %s n'a pas pu être écrite (%s).",
        b.chemin, table, raison);
  }
}

// The same four states that finDeSession sends to changeDAilleurs; a new conflict state has to be
// added in both places.
bool estUnConflit(Etat etat) {
  return etat == Etat::conflit || etat == Etat::conflitNonConfirme || etat == Etat::copieGardee ||
         etat == Etat::copieImpossible;
}

}  // namespace

void nonOuvert(int erreur) { console::ecrireErreur("fopen: %s\n", fichier::raison(erreur)); }

void illisible(const char* chemin, int erreur) {
  rouge("%s ne peut pas être lu (%s) : il ne sera pas réécrit.", chemin, fichier::raison(erreur));
}

void tableauPlein() { console::ecrireErreur("Tableau plein"); }

// `place` is printed only when `pleine` is true. `numero` owns the text of the line number, so it
// must live until the message is written.
void arret(const char* chemin, std::int64_t ligne, bool pleine, int place) {
  const NumeroDeLigne numero(ligne);
  if (pleine) {
    // « Tableau plein » n'a pas fini sa ligne.
    console::ecrireErreurEncadree(
        "\n\033[31mERREUR : ", kFinRouge,
        "%s n'a pas été lu en entier (plus de %d enregistrements, arrêt à la ligne %s) : il ne "
        "sera pas réécrit.",
        chemin, place, numero.texte.data());
    return;
  }
  rouge("%s n'a pas été lu en entier (arrêt à la ligne %s) : il ne sera pas réécrit.", chemin,
        numero.texte.data());
}

void motDePasseNonEcrit() { console::ecrireErreur("Erreur lors de l'ouverture du fichier.\n"); }

void finDeSession(const Bilan& b) {
  const char* table = nomDe(b.table);
  switch (b.etat) {
    case Etat::enregistre:
    case Etat::inchange:
      return;
    case Etat::nonLu:
      rouge("%s n'est pas réécrit : les changements %s ne sont pas enregistrés.", b.chemin, table);
      return;
    case Etat::lectureSeule:
      rouge(
          "%s n'est pas réécrit (il est en lecture seule) : les changements %s ne sont pas "
          "enregistrés.",
          b.chemin, table);
      return;
    case Etat::echec:
      // An ordinary failure gives two lines, the table's own message and then the red one; the
      // password gets only the first.
      echecPropre(b.table, b.erreur);
      // Le mot de passe a sa propre ligne d'échec, dans son dialogue.
      if (b.table != Table::motDePasse)
        rouge("Les changements %s n'ont pas été enregistrés.", table);
      return;
    case Etat::nonConfirme:
      rouge(
          "%s est remplacé, mais le disque n'a pas confirmé l'écriture (%s) : les changements %s "
          "ne sont peut-être pas enregistrés.",
          b.chemin, fichier::raison(b.erreur), table);
      return;
    case Etat::conflit:
    case Etat::conflitNonConfirme:
    case Etat::copieGardee:
    case Etat::copieImpossible:
      changeDAilleurs(b);
      return;
  }
}

// Example: a save fails with error 28 and is told; the next wait fails with 28 too and prints
// nothing; a save then succeeds and clears dejaDit, so a later error 28 is told again.
void pointDeSauvegarde(const Bilan& b, DejaDit& dejaDit) {
  switch (b.etat) {
    case Etat::enregistre:
    case Etat::inchange:
      dejaDit = {};
      return;
    // Leur ligne vient à la fin de la session, comme toujours.
    case Etat::nonLu:
    case Etat::lectureSeule:
      return;
    case Etat::conflit:
      // La copie de la session, tenue à jour : rien de nouveau à dire.
      if (!b.decouvert) return;
      break;
    case Etat::echec:
    case Etat::nonConfirme:
    case Etat::conflitNonConfirme:
    case Etat::copieGardee:
    case Etat::copieImpossible:
      break;
  }
  // State and error must both match to stay silent: the same error reached through another state
  // is news.
  if (dejaDit.etat == b.etat && dejaDit.erreur == b.erreur) return;
  dejaDit = {b.etat, b.erreur};
  // The full conflict text is for the moment of discovery. Later failures of the session's copy
  // fall through to the shorter texts below, which announce a new attempt.
  if (estUnConflit(b.etat) && b.decouvert) {
    changeDAilleurs(b);
    return;
  }
  const char* raison = fichier::raison(b.erreur);
  // La copie de la session qui n'a pas pu être tenue à jour est nommée à sa place.
  const char* chemin = b.copie != nullptr ? b.copie : b.chemin;
  // Here the new content is already in place and only the confirmation is awaited, so the text
  // must not say that the write failed.
  if (b.etat == Etat::nonConfirme || b.etat == Etat::conflitNonConfirme) {
    rouge(
        "%s est remplacé, mais le disque n'a pas confirmé l'écriture (%s) : nouvel essai à la "
        "prochaine saisie.",
        chemin, raison);
    return;
  }
  rouge(
      "Les changements %s n'ont pas pu être écrits dans %s (%s) : nouvel essai à la prochaine "
      "saisie.",
      nomDe(b.table), chemin, raison);
}

}  // namespace messages
