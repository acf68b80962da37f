#include "app/core_logic/messages.hpp"

#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "app/console/console.hpp"
#include "app/stockage/lecture.hpp"

namespace messages {
namespace {

using stockage::Bilan;
using stockage::Copie;
using stockage::Fichier;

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

void nonOuvert(int erreur) { console::ecrireErreur("fopen: %s\n", raison(erreur)); }

void motDePasseNonOuvert() { console::ecrireErreur("Erreur lors de l'ouverture du fichier.\n"); }

// Chaque table a son message d'échec d'écriture.
void echecPropre(Table table, int erreur) {
  switch (table) {
    case Table::catalogue:
      console::ecrireErreur("\n Problème ouverture ficher\n");
      return;
    case Table::registre:
      nonOuvert(erreur);
      return;
    case Table::motDePasse:
      motDePasseNonOuvert();
      return;
  }
}

// Changé d'ailleurs : où sont les changements de la session.
void changeDAilleurs(Table table, const Bilan& b) {
  const char* nom = nomDe(table);
  if (b.copie == Copie::impossible) {
    rouge(
        "%s a été changé par un autre programme pendant la session : il n'est pas réécrit, et la "
        "copie des changements %s n'a pas pu être écrite (%s).",
        b.chemin, nom, raison(b.erreur));
  } else if (b.erreurDisque != 0) {
    rouge(
        "%s a été changé par un autre programme pendant la session : il n'est pas réécrit, les "
        "changements %s sont écrits dans %s, mais le disque n'a pas confirmé l'écriture (%s).",
        b.chemin, nom, b.nomCopie, raison(b.erreurDisque));
  } else {
    rouge(
        "%s a été changé par un autre programme pendant la session : il n'est pas réécrit, les "
        "changements %s sont gardés dans %s.",
        b.chemin, nom, b.nomCopie);
  }
}

// Un autre programme avait écrit dans le fichier, et l'échange n'a pu être
// défait : les deux versions sont gardées, chacune sous son nom.
void echangeNonRendu(Table table, const Bilan& b) {
  rouge(
      "%s a été changé par un autre programme pendant la session, et l'échange n'a pas pu être "
      "défait (%s) : il tient les changements %s, et la version de l'autre programme est gardée "
      "dans %s.",
      b.chemin, raison(b.erreur), nomDe(table), b.nomCopie);
}

// Ce qui a été écrit et que le disque n'a pas confirmé, à une attente.
void nonConfirmeALAttente(const char* chemin, int erreur) {
  rouge(
      "%s est remplacé, mais le disque n'a pas confirmé l'écriture (%s) : nouvel essai à la "
      "prochaine saisie.",
      chemin, raison(erreur));
}

// Tout est en place et confirmé, ou il n'y avait rien à écrire.
bool reussie(const Bilan& b) {
  switch (b.fichier) {
    case Fichier::ecrit:
      return b.erreurDisque == 0;
    case Fichier::rienAEcrire:
      return true;
    case Fichier::changeDAilleurs:
      return b.copie == Copie::ecrite && b.erreurDisque == 0 && !b.copieNouvelle;
    case Fichier::nonLu:
    case Fichier::lectureSeule:
    case Fichier::echangeNonRendu:
    case Fichier::echec:
      return false;
  }
  return false;
}

bool dejaDitPour(const DejaDit& d, const Bilan& b) {
  return d.dit && d.fichier == b.fichier && d.copie == b.copie && d.erreur == b.erreur &&
         d.erreurDisque == b.erreurDisque;
}

}  // namespace

const char* raison(int erreur) {
  return erreur == stockage::kPasUnFichierOrdinaire ? "Not a regular file" : std::strerror(erreur);
}

void verrouRefuse(const stockage::Verrou& verrou) {
  switch (verrou.etat()) {
    case stockage::Verrou::Etat::libre:
    case stockage::Verrou::Etat::tenu:
      return;
    case stockage::Verrou::Etat::occupe:
      // Le dossier tenu : donnee/, ou celui de la cible d'un lien tel qu'il y mène.
      console::ecrireErreur(
          "\033[31mERREUR : Les données de %s sont utilisées par une autre session. "
          "Réessayez quand elle sera terminée.\033[0m\n",
          verrou.dossierEnCause());
      return;
    case stockage::Verrou::Etat::impossible:
      // Sans verrou, deux sessions perdraient l'une les changements de l'autre.
      console::ecrireErreur(
          "\033[31mERREUR : Le dossier %s ne peut pas être verrouillé (%s) : la session n'est pas "
          "ouverte.\033[0m\n",
          verrou.dossierEnCause(), raison(verrou.erreur()));
      return;
  }
}

void VersionsGardees::versionGardee(const char* fichier, const char* copie) {
  rouge(
      "Une sauvegarde interrompue avait laissé une version de %s qu'aucun fichier ne tient : elle "
      "est gardée dans %s.",
      fichier, copie);
}

void chargement(const char* chemin, const stockage::Charge& charge) {
  if (charge.lignes < 0) {
    nonOuvert(charge.erreur);
    if (charge.erreur != ENOENT) {
      rouge("%s ne peut pas être lu (%s) : il ne sera pas réécrit.", chemin, raison(charge.erreur));
    }
    return;
  }
  const stockage::Lus& lus = charge.lus;
  if (lus.pleine) console::ecrireErreur("Tableau plein");
  if (lus.jusquAuBout) return;
  const NumeroDeLigne numero(lus.arret);
  if (lus.pleine) {
    // « Tableau plein » n'a pas fini sa ligne.
    console::ecrireErreurEncadree(
        "\n\033[31mERREUR : ", kFinRouge,
        "%s n'a pas été lu en entier (plus de %d enregistrements, arrêt à la ligne %s) : il ne "
        "sera pas réécrit.",
        chemin, charge.place, numero.texte.data());
    return;
  }
  rouge("%s n'a pas été lu en entier (arrêt à la ligne %s) : il ne sera pas réécrit.", chemin,
        numero.texte.data());
}

void finDeSession(Table table, const Bilan& b) {
  const char* nom = nomDe(table);
  switch (b.fichier) {
    case Fichier::rienAEcrire:
      return;
    case Fichier::ecrit:
      if (b.erreurDisque == 0) return;
      rouge(
          "%s est remplacé, mais le disque n'a pas confirmé l'écriture (%s) : les changements %s "
          "ne sont peut-être pas enregistrés.",
          b.chemin, raison(b.erreurDisque), nom);
      return;
    case Fichier::nonLu:
      rouge("%s n'est pas réécrit : les changements %s ne sont pas enregistrés.", b.chemin, nom);
      return;
    case Fichier::lectureSeule:
      rouge(
          "%s n'est pas réécrit (il est en lecture seule) : les changements %s ne sont pas "
          "enregistrés.",
          b.chemin, nom);
      return;
    case Fichier::changeDAilleurs:
      // Une copie déjà faite qui ne peut plus être remplacée : la même erreur
      // qu'une sauvegarde ratée, sur elle.
      if (b.copie == Copie::impossible && !b.copieNouvelle) break;
      changeDAilleurs(table, b);
      return;
    case Fichier::echangeNonRendu:
      echangeNonRendu(table, b);
      return;
    case Fichier::echec:
      break;
  }
  echecPropre(table, b.erreur);
  // Le mot de passe a sa propre ligne d'échec, dans son dialogue ; une session
  // qui n'a rien changé n'a pas de changements à dire perdus.
  if (table != Table::motDePasse && b.changements) {
    rouge("Les changements %s n'ont pas été enregistrés.", nom);
  }
}

void pointDeSauvegarde(Table table, const Bilan& b, DejaDit& dejaDit) {
  if (reussie(b)) {
    dejaDit = {};
    return;
  }
  // Leur ligne vient à la fin de la session, comme toujours.
  if (b.fichier == Fichier::nonLu || b.fichier == Fichier::lectureSeule) return;
  if (dejaDitPour(dejaDit, b)) return;
  dejaDit = {.dit = true,
             .fichier = b.fichier,
             .copie = b.copie,
             .erreur = b.erreur,
             .erreurDisque = b.erreurDisque};
  if (b.fichier == Fichier::echangeNonRendu) {
    echangeNonRendu(table, b);
    return;
  }
  const bool conflit = b.fichier == Fichier::changeDAilleurs;
  if (conflit && b.copieNouvelle) {
    changeDAilleurs(table, b);
    return;
  }
  // La copie de la session, quand elle existe, est nommée à la place du fichier.
  const char* chemin = conflit ? b.nomCopie : b.chemin;
  if (b.fichier == Fichier::ecrit || (conflit && b.copie == Copie::ecrite)) {
    nonConfirmeALAttente(chemin, b.erreurDisque);
    return;
  }
  rouge(
      "Les changements %s n'ont pas pu être écrits dans %s (%s) : nouvel essai à la prochaine "
      "saisie.",
      nomDe(table), chemin, raison(b.erreur));
}

void motDePasse(const Bilan& b, DejaDit& dejaDit) {
  switch (b.fichier) {
    case Fichier::ecrit:
      if (b.erreurDisque == 0) return;
      // En vigueur dès maintenant : réécrit à chaque attente jusqu'à ce que le
      // disque le confirme.
      pointDeSauvegarde(Table::motDePasse, b, dejaDit);
      return;
    case Fichier::lectureSeule:
      finDeSession(Table::motDePasse, b);
      return;
    case Fichier::echec:
      if (b.aLOuverture) {
        motDePasseNonOuvert();
        return;
      }
      rouge("Les changements du mot de passe n'ont pas pu être écrits dans %s (%s).", b.chemin,
            raison(b.erreur));
      return;
    case Fichier::rienAEcrire:
    case Fichier::nonLu:
    case Fichier::changeDAilleurs:
    case Fichier::echangeNonRendu:
      // Le mot de passe est remplacé sans comparer : rien de tout cela.
      return;
  }
}

}  // namespace messages
