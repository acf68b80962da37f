#include "app/console/console_entree.hpp"

#include <poll.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <optional>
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
  bool finie = false;  // une lecture l'a trouvée : voir entreeFinie()
  bool masquee = false;
  bool lueMasquee = false;
};

constinit Entree entree;

// Tout sauf les octets, que debut et fin suffisent à oublier.
void oublierEntree() {
  entree.debut = 0;
  entree.fin = 0;
  entree.terminee = false;
  entree.finie = false;
  entree.masquee = false;
  entree.lueMasquee = false;
}

constinit SourceSysteme sourceSysteme;
constinit Source* sourceCourante = &sourceSysteme;
constinit AvantDAttendre* avantDAttendre = nullptr;

// `prete` quand une lecture de l'entrée ne bloquera pas, `delaiEcoule` au bout
// du délai, `reprise` après Ctrl-Z et fg pendant une saisie masquée, `echec`
// quand un signal de fin est arrivé ou que l'attente a échoué.
signaux::Attente attendreEntree(const timespec* delai) {
  for (;;) {
    if (signaux::finDemandee()) return signaux::Attente::echec;
    const signaux::Attente attente = signaux::attendre(STDIN_FILENO, POLLIN, delai);
    // Prête sans attendre, l'entrée n'a pas laissé arriver les signaux.
    if (attente == signaux::Attente::prete) signaux::prendreLesSignauxEnSuspens();
    if (attente != signaux::Attente::interrompue) return attente;
  }
}

enum class Remplissage { octets, fin, reprise };

Remplissage remplir() {
  if (entree.terminee) return Remplissage::fin;
  const Source::Lu lu = sourceCourante->lire(entree.octets);
  if (lu.reprise) return Remplissage::reprise;
  if (lu.octets == 0) {
    entree.terminee = true;
    return Remplissage::fin;
  }
  if (entree.masquee) entree.lueMasquee = true;
  entree.debut = 0;
  entree.fin = std::min(lu.octets, entree.octets.size());
  return Remplissage::octets;
}

// Hors des octets, comme kFin : la saisie reprend depuis son invite.
constexpr int kReprise = kFin - 1;

// L'octet suivant, sans le prendre ; kFin à la fin de l'entrée ; kReprise
// quand la lecture qui devait l'apporter rend une reprise (la suivante
// l'attend de nouveau).
int regarderOuReprendre() {
  if (entree.debut == entree.fin) {
    switch (remplir()) {
      case Remplissage::fin:
        return kFin;
      case Remplissage::reprise:
        return kReprise;
      case Remplissage::octets:
        break;
    }
  }
  return static_cast<unsigned char>(entree.octets[entree.debut]);
}

// Seul un mot se retape après une reprise : un nombre ou un reste de ligne
// continue avec ce qui vient ensuite.
int regarder() {
  int c = regarderOuReprendre();
  while (c == kReprise) c = regarderOuReprendre();
  return c;
}

void avancer() { ++entree.debut; }

struct SourceEntree {
  int regarder() { return console::regarder(); }
  void avancer() { console::avancer(); }
};

// Les blancs sautés, une réponse commence, ou faux : la fin de l'entrée avant
// toute valeur termine la saisie. Un signal de fin aussi : une réponse
// commencée va au bout, la suivante n'est pas lue, comme si l'entrée finissait
// juste avant elle.
bool commencerLaReponse() {
  if (signaux::finDemandee()) {
    entree.debut = entree.fin;
    entree.terminee = true;
  }
  if (regarder() == kFin) {
    entree.finie = true;
    return false;
  }
  detail::marquerUneLecture();
  return true;
}

bool sauterBlancs() {
  SourceEntree source;
  nombres::sauterBlancs(source);
  return commencerLaReponse();
}

}  // namespace

bool lireEntier(int& valeur) {
  if (!sauterBlancs()) return false;
  SourceEntree source;
  return nombres::lireEntier(source, valeur);
}

bool lireReel(float& valeur) {
  if (!sauterBlancs()) return false;
  SourceEntree source;
  return nombres::lireReel(source, valeur);
}

bool lireDouble(double& valeur) {
  if (!sauterBlancs()) return false;
  SourceEntree source;
  return nombres::lireDouble(source, valeur);
}

std::optional<std::size_t> lireMot(std::span<char> destination) {
  int c = regarderOuReprendre();
  for (; c != kReprise && nombres::estBlanc(c); c = regarderOuReprendre()) avancer();
  if (c == kReprise || !commencerLaReponse()) return std::nullopt;
  std::size_t gardes = 0;
  for (c = regarderOuReprendre(); c != kReprise && c != kFin && !nombres::estBlanc(c);
       c = regarderOuReprendre()) {
    if (gardes + 1 < destination.size()) destination[gardes++] = static_cast<char>(c);
    avancer();
  }
  // Le terminal a jeté ce début : le mot se relit en entier.
  if (c == kReprise) return std::nullopt;
  if (!destination.empty()) destination[gardes] = '\0';
  return gardes;
}

Source::Lu SourceSysteme::lire(std::span<char> octets) {
  constexpr timespec kTout{0, 0};
  signaux::Attente attente = attendreEntree(&kTout);
  if (attente == signaux::Attente::delaiEcoule) {
    if (avantDAttendre != nullptr) {
      const InviteRemontree invite;
      avantDAttendre->avantDAttendre();
    }
    vider();
    attente = attendreEntree(nullptr);
  }
  if (attente == signaux::Attente::reprise) return {.reprise = true};
  ssize_t lus = -1;
  if (attente == signaux::Attente::prete) lus = ::read(STDIN_FILENO, octets.data(), octets.size());
  // Une erreur de lecture ou un signal de fin vaut une fin : rien de plus ne viendra.
  return {.octets = lus > 0 ? static_cast<std::size_t>(lus) : 0};
}

Source* PlaceDeLaSource::echanger(Source* nouvelle) {
  oublierEntree();
  return std::exchange(sourceCourante, nouvelle);
}

AvantDAttendre* PlaceDeLAvantDAttendre::echanger(AvantDAttendre* nouveau) {
  return std::exchange(avantDAttendre, nouveau);
}

bool entreeFinie() { return entree.finie; }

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
      masquee_(sourceCourante->litLeDescripteurZero() && signaux::masquerEcho()) {
  ecrire(invite_);
  entree.masquee = masquee_;
  entree.lueMasquee = false;
}

SaisieMasquee::~SaisieMasquee() {
  if (!masquee_) return;
  signaux::rendreEcho();
  entree.masquee = false;
  // Le retour à la ligne tapé sans écho n'a pas été vu : on le rend.
  if (entree.lueMasquee && ::isatty(STDOUT_FILENO) != 0) ecrire("\n");
  entree.lueMasquee = false;
}

std::optional<std::size_t> SaisieMasquee::lireMot(std::span<char> destination) const {
  for (;;) {
    if (const std::optional<std::size_t> gardes = console::lireMot(destination)) return *gardes;
    if (entreeFinie()) return std::nullopt;
    // Le terminal a jeté la ligne commencée : l'invite revient.
    ecrire(invite_);
    vider();
  }
}

}  // namespace console
