#include "app/console/console_sortie.hpp"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <ctime>
#include <optional>
#include <utility>

#include "app/commun/chiffres.hpp"
#include "app/console/console_signaux.hpp"

namespace console {
namespace {

constinit SortieSysteme sortieSysteme;
constinit Sortie* sortieCourante = &sortieSysteme;

constexpr std::size_t kTailleTampon = 1 << 16;

class Tampon {
 public:
  constexpr Tampon(Flux flux, std::span<char, kTailleTampon> octets, std::size_t& taille) noexcept
      : flux_(flux), octets_(octets), taille_(taille) {}

  void ajouter(std::string_view texte) {
    while (!texte.empty()) {
      if (taille_ == octets_.size()) envoyer();
      const std::size_t place = std::min(texte.size(), octets_.size() - taille_);
      std::memcpy(octets_.data() + taille_, texte.data(), place);
      taille_ += place;
      texte.remove_prefix(place);
    }
  }

  void envoyer() {
    if (taille_ == 0) return;
    sortieCourante->envoyer(flux_, {octets_.data(), taille_}, marque_);
    taille_ = 0;
    marque_ = 0;
    ++envois_;
  }

  // Une réponse commence à se lire : ce qui est déjà là est l'écran d'avant.
  void marquer() { marque_ = taille_; }

  // Ce qui attend depuis la dernière réponse lue.
  std::string_view depuisLaMarque() const { return {octets_.data() + marque_, taille_ - marque_}; }
  unsigned envois() const { return envois_; }

 private:
  Flux flux_;
  std::span<char, kTailleTampon> octets_;  // taille fixe : connue du compilateur
  std::size_t& taille_;  // celle du remplissage, que les messages avancent en ligne
  std::size_t marque_ = 0;
  unsigned envois_ = 0;
};

// Les octets à part et à zéro : posés dès la compilation, ils ne coûtent rien
// au lancement et ne prennent pas de place dans le fichier du programme.
constinit std::array<char, kTailleTampon> octetsSortie{};
constinit std::array<char, kTailleTampon> octetsErreur{};

}  // namespace

namespace detail {

constinit Remplissage remplissageSortie{octetsSortie.data(), 0, kTailleTampon};
constinit Remplissage remplissageErreur{octetsErreur.data(), 0, kTailleTampon};

}  // namespace detail

namespace {

constinit Tampon tamponSortie(Flux::sortie, octetsSortie, detail::remplissageSortie.taille);
constinit Tampon tamponErreur(Flux::erreur, octetsErreur, detail::remplissageErreur.taille);

// Les chiffres passent par une place de la taille de l'écriture la plus longue,
// puis dans le tampon, qui les coupe s'il se remplit en chemin.
template <typename Valeur>
void ajouterNombre(Tampon& tampon, Valeur valeur) {
  std::array<char, chiffres::placeDe<Valeur>()> place;  // écrit avant d'être lu
  const char* fin = chiffres::ecrireA(place.data(), valeur);
  tampon.ajouter({place.data(), static_cast<std::size_t>(fin - place.data())});
}

Tampon& tamponDe(Flux flux) { return flux == Flux::sortie ? tamponSortie : tamponErreur; }

timespec maintenant() {
  timespec t{};
  (void)::clock_gettime(CLOCK_MONOTONIC, &t);
  return t;
}

// Le temps qui reste jusqu'à `fin`, nul s'il est passé.
timespec resteAvant(const timespec& fin) {
  const timespec t = maintenant();
  long long ns =
      (static_cast<long long>(fin.tv_sec) - t.tv_sec) * 1'000'000'000LL + (fin.tv_nsec - t.tv_nsec);
  if (ns < 0) ns = 0;
  return {static_cast<time_t>(ns / 1'000'000'000LL), static_cast<long>(ns % 1'000'000'000LL)};
}

enum class Place { prete, interrompue, aucune };

// `prete` quand le descripteur peut prendre des octets (ou rendra son erreur) ;
// `aucune` quand le temps accordé après un signal de fin est passé.
Place attendreLaPlace(int descripteur) {
  const bool limitee = signaux::finDemandee();
  const timespec reste = limitee ? resteAvant(signaux::limiteDeFin()) : timespec{};
  switch (signaux::attendre(descripteur, POLLOUT, limitee ? &reste : nullptr)) {
    case signaux::Attente::prete:
    case signaux::Attente::echec:
      return Place::prete;
    case signaux::Attente::delaiEcoule:
      return Place::aucune;
    case signaux::Attente::interrompue:
    case signaux::Attente::reprise:
      break;
  }
  return Place::interrompue;
}

// Un fichier ordinaire prend tout sans faire attendre ; un tube, un terminal
// ou une prise peuvent faire attendre sans fin, le temps qu'on les lise.
enum class Genre { fichier, tube, autre };

Genre genreDe(int descripteur) {
  struct stat etat {};
  if (::fstatat(descripteur, "", &etat, AT_EMPTY_PATH) != 0) return Genre::autre;
  if (S_ISREG(etat.st_mode)) return Genre::fichier;
  return S_ISFIFO(etat.st_mode) ? Genre::tube : Genre::autre;
}

// Celui de la sortie et celui de l'erreur, vus au premier envoi.
std::array<std::optional<Genre>, 2> genres;

}  // namespace

namespace detail {

void commencer(Flux flux) {
  if (flux == Flux::erreur) tamponSortie.envoyer();
}

void ajouter(Flux flux, std::string_view texte) { tamponDe(flux).ajouter(texte); }
void ajouter(Flux flux, int valeur) { ajouterNombre(tamponDe(flux), valeur); }
void ajouter(Flux flux, float valeur) { ajouterNombre(tamponDe(flux), valeur); }
void ajouter(Flux flux, double valeur) { ajouterNombre(tamponDe(flux), valeur); }
void ajouter(Flux flux, const char* texte) { tamponDe(flux).ajouter(texte); }

void finir(Flux flux) {
  if (flux == Flux::erreur) tamponErreur.envoyer();
}

void marquerUneLecture() { tamponSortie.marquer(); }

}  // namespace detail

void vider() { tamponSortie.envoyer(); }

InviteRemontree::InviteRemontree() : envoisDErreur_(tamponErreur.envois()) {
  std::string_view attente = tamponSortie.depuisLaMarque();
  // La dernière ligne : celle du curseur, ou la dernière finie s'il est au début d'une ligne.
  const std::size_t fin = attente.ends_with('\n') ? attente.size() - 1 : attente.size();
  const std::size_t debut = attente.substr(0, fin).rfind('\n');
  attente.remove_prefix(debut == std::string_view::npos ? 0 : debut + 1);
  taille_ = std::min(attente.size(), invite_.size());
  std::memcpy(invite_.data(), attente.data() + attente.size() - taille_, taille_);
}

InviteRemontree::~InviteRemontree() {
  if (tamponErreur.envois() == envoisDErreur_ || taille_ == 0) return;
  tamponSortie.ajouter({invite_.data(), taille_});
  tamponSortie.marquer();
}

void SortieSysteme::envoyer(Flux flux, std::string_view octets, std::size_t anciensEnTete) {
  const int descripteur = flux == Flux::sortie ? STDOUT_FILENO : STDERR_FILENO;
  std::optional<Genre>& genre = genres[flux == Flux::sortie ? 0 : 1];
  if (!genre) genre = genreDe(descripteur);
  // Un fichier ordinaire prend tout sans attendre : il garde tout.
  std::size_t anciens = *genre == Genre::fichier ? 0 : anciensEnTete;
  while (!octets.empty()) {
    if (anciens > 0 && signaux::finDemandee()) {
      octets.remove_prefix(std::min(anciens, octets.size()));
      anciens = 0;
      continue;
    }
    ssize_t ecrits = 0;
    if (*genre == Genre::fichier) {
      ecrits = ::write(descripteur, octets.data(), octets.size());
    } else {
      const Place place = attendreLaPlace(descripteur);
      if (place == Place::aucune) return;
      if (place == Place::interrompue) continue;
      // Pas plus que PIPE_BUF dans un tube : s'il a de la place, il les prend
      // sans attendre.
      const std::size_t morceau =
          *genre == Genre::tube ? std::min<std::size_t>(octets.size(), PIPE_BUF) : octets.size();
      ecrits = signaux::ecrire(descripteur, octets.data(), morceau);
    }
    // Interrompue avant d'avoir rien écrit, même par le signal de fin :
    // l'écriture se refait, dans la seconde qui reste, et ne s'abandonne pas.
    if (ecrits < 0 && errno == EINTR) continue;
    // Une sortie qui refuse d'écrire n'a personne à qui se plaindre : on continue.
    if (ecrits < 0) return;
    octets.remove_prefix(static_cast<std::size_t>(ecrits));
    anciens -= std::min(anciens, static_cast<std::size_t>(ecrits));
  }
}

Sortie* PlaceDeLaSortie::echanger(Sortie* nouvelle) {
  vider();
  return std::exchange(sortieCourante, nouvelle);
}

}  // namespace console
