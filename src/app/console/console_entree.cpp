#include "app/console/console_entree.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <utility>

#include "app/commun/nombres.hpp"
#include "app/console/console_signaux.hpp"
#include "app/console/console_sortie.hpp"

namespace console {
namespace {

// L'entrée est lue par blocs avec read(2) plutôt qu'avec stdio : il faut savoir
// exactement quand une lecture va attendre l'utilisateur, pour vider la sortie
// à ce moment-là et à ce moment-là seulement.

using nombres::kFin;

struct Entree {
  std::array<char, 1 << 16> octets{};
  std::size_t debut = 0;
  std::size_t fin = 0;
  bool terminee = false;
  bool masquee = false;
  bool lueMasquee = false;
  // Compte les saisies masquées reprises depuis leur invite (Ctrl-Z puis fg).
  unsigned reprises = 0;
};

constinit Entree entree;

// Tout sauf les octets, que debut et fin suffisent à oublier.
void oublierEntree() {
  entree.debut = 0;
  entree.fin = 0;
  entree.terminee = false;
  entree.masquee = false;
  entree.lueMasquee = false;
}

constinit SourceSysteme sourceSysteme;
constinit Source* sourceCourante = &sourceSysteme;
constinit AvantDAttendre* avantDAttendre = nullptr;

// L'invite de la saisie masquée en cours, remontrée quand elle reprend.
const Texte* inviteMasquee = nullptr;

// Après Ctrl-Z et fg, le terminal a jeté la ligne commencée : l'invite revient
// et la saisie repart de zéro (lireMot jette ce qu'il en avait déjà).
void reprendreLaSaisieMasquee() {
  if (inviteMasquee == nullptr) return;
  ++entree.reprises;
  ecrire(*inviteMasquee);
  vider();
}

// Positif quand une lecture de l'entrée ne bloquera pas ; 0 au bout du délai ;
// négatif quand un signal de fin est arrivé ou que l'attente a échoué.
int attendreEntree(const timespec* delai) {
  for (;;) {
    if (signaux::finDemandee()) return -1;
    switch (signaux::attendre(STDIN_FILENO, POLLIN, delai)) {
      case signaux::Attente::prete:
        // Prête sans attendre, l'entrée n'a pas laissé arriver les signaux.
        signaux::prendreLesSignauxEnSuspens();
        return 1;
      case signaux::Attente::delaiEcoule:
        return 0;
      case signaux::Attente::echec:
        return -1;
      case signaux::Attente::interrompue:
        if (signaux::reprisApresUnArret()) reprendreLaSaisieMasquee();
        break;
    }
  }
}

bool remplir() {
  if (entree.terminee) return false;
  const std::size_t lus = sourceCourante->lire(entree.octets);
  if (lus == 0) {
    entree.terminee = true;
    return false;
  }
  if (entree.masquee) entree.lueMasquee = true;
  entree.debut = 0;
  entree.fin = std::min(lus, entree.octets.size());
  return true;
}

int regarder() {
  if (entree.debut == entree.fin && !remplir()) return kFin;
  return static_cast<unsigned char>(entree.octets[entree.debut]);
}

void avancer() { ++entree.debut; }

struct SourceEntree {
  int regarder() { return console::regarder(); }
  void avancer() { console::avancer(); }
};

// Saute les blancs ; la fin de l'entrée avant toute valeur termine la saisie.
// Un signal de fin aussi : une réponse commencée va au bout, la suivante n'est
// pas lue, comme si l'entrée finissait juste avant elle.
void sauterBlancs() {
  SourceEntree source;
  nombres::sauterBlancs(source);
  if (signaux::finDemandee()) {
    entree.debut = entree.fin;
    entree.terminee = true;
  }
  if (regarder() == kFin) throw FinDeSaisie{};
  detail::marquerUneLecture();
}

}  // namespace

bool lireEntier(int& valeur) {
  sauterBlancs();
  SourceEntree source;
  return nombres::lireEntier(source, valeur);
}

bool lireReel(float& valeur) {
  sauterBlancs();
  SourceEntree source;
  return nombres::lireReel(source, valeur);
}

bool lireDouble(double& valeur) {
  sauterBlancs();
  SourceEntree source;
  return nombres::lireDouble(source, valeur);
}

std::size_t lireMot(std::span<char> destination) {
  for (;;) {
    sauterBlancs();
    const unsigned reprises = entree.reprises;
    std::size_t gardes = 0;
    for (int c = regarder(); c != kFin && !nombres::estBlanc(c) && reprises == entree.reprises;
         c = regarder()) {
      if (gardes + 1 < destination.size()) destination[gardes++] = static_cast<char>(c);
      avancer();
    }
    // Repris depuis son invite en chemin : le mot se retape en entier.
    if (reprises != entree.reprises) continue;
    if (!destination.empty()) destination[gardes] = '\0';
    return gardes;
  }
}

std::size_t SourceSysteme::lire(std::span<char> octets) {
  constexpr timespec kTout{0, 0};
  int pret = attendreEntree(&kTout);
  if (pret == 0) {
    if (avantDAttendre != nullptr) avantDAttendre->avantDAttendre();
    vider();
    pret = attendreEntree(nullptr);
  }
  ssize_t lus = -1;
  if (pret > 0) lus = ::read(STDIN_FILENO, octets.data(), octets.size());
  // Une erreur de lecture ou un signal de fin vaut une fin : rien de plus ne viendra.
  return lus > 0 ? static_cast<std::size_t>(lus) : 0;
}

Source* PlaceDeLaSource::echanger(Source* nouvelle) {
  oublierEntree();
  return std::exchange(sourceCourante, nouvelle);
}

AvantDAttendre* PlaceDeLAvantDAttendre::echanger(AvantDAttendre* nouveau) {
  return std::exchange(avantDAttendre, nouveau);
}

void finirSurSignal() { signaux::intercepter(); }

void viderLigne() {
  for (int c = regarder(); c != kFin; c = regarder()) {
    avancer();
    if (c == '\n') return;
  }
}

SaisieMasquee::SaisieMasquee(Texte invite)
    : invite_(invite),
      // Une source qui n'est pas le descripteur 0 n'a pas de terminal à masquer.
      masquee_(dynamic_cast<SourceSysteme*>(sourceCourante) != nullptr && signaux::masquerEcho()) {
  ecrire(invite_);
  entree.masquee = masquee_;
  entree.lueMasquee = false;
  if (masquee_) inviteMasquee = &invite_;
}

SaisieMasquee::~SaisieMasquee() {
  if (!masquee_) return;
  inviteMasquee = nullptr;
  signaux::rendreEcho();
  entree.masquee = false;
  // Le retour à la ligne tapé sans écho n'a pas été vu : on le rend.
  if (entree.lueMasquee && ::isatty(STDOUT_FILENO) != 0) ecrire("\n");
  entree.lueMasquee = false;
}

}  // namespace console
