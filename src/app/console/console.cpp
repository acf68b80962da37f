#include "app/console/console.hpp"

#include <poll.h>
#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "app/commun/nombres.hpp"

namespace console {
namespace {

// --- Entrée -----------------------------------------------------------------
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
};

Entree entree;

// Les signaux de fin (terminal fermé, Ctrl-C, kill) restent bloqués hors de
// l'attente d'une saisie : ils ne coupent ni un calcul ni une sauvegarde, et
// l'attente (ppoll) les reçoit sans course possible.
volatile std::sig_atomic_t signalDeFin = 0;
sigset_t masqueDAttente;
bool signauxInterceptes = false;

extern "C" void noterSignalDeFin(int /*numero*/) { signalDeFin = 1; }

// Positif quand une lecture de l'entrée ne bloquera pas ; 0 au bout du délai ;
// négatif quand un signal de fin est arrivé ou que l'attente a échoué.
int attendreEntree(const timespec* delai) {
  for (;;) {
    if (signalDeFin != 0) return -1;
    pollfd attente{STDIN_FILENO, POLLIN, 0};
    const int pret = ::ppoll(&attente, 1, delai, signauxInterceptes ? &masqueDAttente : nullptr);
    if (pret >= 0 || errno != EINTR) return pret;
  }
}

bool remplir() {
  if (entree.terminee) return false;
  constexpr timespec kTout{0, 0};
  int pret = attendreEntree(&kTout);
  if (pret == 0) {
    vider();
    pret = attendreEntree(nullptr);
  }
  ssize_t lus = -1;
  if (pret > 0) lus = ::read(STDIN_FILENO, entree.octets.data(), entree.octets.size());
  // Une erreur de lecture ou un signal de fin vaut une fin : rien de plus ne viendra.
  if (lus <= 0) {
    entree.terminee = true;
    return false;
  }
  if (entree.masquee) entree.lueMasquee = true;
  entree.debut = 0;
  entree.fin = static_cast<std::size_t>(lus);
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
void sauterBlancs() {
  SourceEntree source;
  nombres::sauterBlancs(source);
  if (regarder() == kFin) throw FinDeSaisie{};
}

// --- Sortie -----------------------------------------------------------------

class Tampon {
 public:
  // Le tampon de stdio ne ferait que couper chaque envoi en deux écritures.
  explicit Tampon(std::FILE* flux) : flux_(flux) { (void)std::setvbuf(flux, nullptr, _IONBF, 0); }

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
    // Une sortie qui refuse d'écrire n'a personne à qui se plaindre : on continue.
    (void)std::fwrite(octets_.data(), 1, taille_, flux_);
    (void)std::fflush(flux_);
    taille_ = 0;
  }

 private:
  std::FILE* flux_;
  std::array<char, 1 << 16> octets_{};
  std::size_t taille_ = 0;
};

Tampon& tamponSortie() {
  static Tampon tampon(stdout);
  return tampon;
}

Tampon& tamponErreur() {
  static Tampon tampon(stderr);
  return tampon;
}

void ajouterEntier(Tampon& tampon, long long valeur) {
  std::array<char, 24> chiffres;  // écrit avant d'être lu
  const auto fin = std::to_chars(chiffres.data(), chiffres.data() + chiffres.size(), valeur).ptr;
  tampon.ajouter({chiffres.data(), static_cast<std::size_t>(fin - chiffres.data())});
}

// Un réel simple précision vaut exactement m × 2^e : ses centièmes, arrondis au
// plus proche et à égalité au pair comme le fait printf, se calculent en
// entiers, bien plus vite que par le cas général. Faux quand la valeur n'est
// pas finie ou dépasse 2^55.
bool centiemes(float valeur, std::uint64_t& resultat) {
  const auto bits = std::bit_cast<std::uint32_t>(valeur);
  const auto champ = static_cast<int>((bits >> 23) & 0xFFU);
  if (champ == 0xFF) return false;
  std::uint64_t mantisse = bits & 0x7FFFFFU;
  if (champ != 0) mantisse |= 0x800000U;
  const int exposant = champ == 0 ? -149 : champ - 150;
  const std::uint64_t produit = mantisse * 100;  // moins de 2^31
  if (exposant >= 0) {
    if (exposant > 32) return false;
    resultat = produit << exposant;
    return true;
  }
  const int rang = -exposant;
  if (rang > 32) {  // moins d'un demi-centième
    resultat = 0;
    return true;
  }
  const std::uint64_t quotient = produit >> rang;
  const std::uint64_t reste = produit & ((std::uint64_t{1} << rang) - 1);
  const std::uint64_t moitie = std::uint64_t{1} << (rang - 1);
  const bool auDessus = reste > moitie || (reste == moitie && (quotient & 1U) != 0);
  resultat = quotient + (auDessus ? 1 : 0);
  return true;
}

void ajouterReel(Tampon& tampon, double valeur, int precision) {
  // Assez pour le plus grand double en virgule fixe.
  std::array<char, 400> chiffres;  // écrit avant d'être lu
  char* debut = chiffres.data();
  char* fin = nullptr;
  const auto simple = static_cast<float>(valeur);
  std::uint64_t n = 0;
  if (precision == 2 && static_cast<double>(simple) == valeur && centiemes(simple, n)) {
    if (std::signbit(simple)) *debut++ = '-';
    fin = std::to_chars(debut, chiffres.data() + chiffres.size(), n / 100).ptr;
    *fin++ = '.';
    *fin++ = static_cast<char>('0' + n % 100 / 10);
    *fin++ = static_cast<char>('0' + n % 10);
  } else {
    fin = std::to_chars(debut, chiffres.data() + chiffres.size(), valeur, std::chars_format::fixed,
                        precision)
              .ptr;
  }
  tampon.ajouter({chiffres.data(), static_cast<std::size_t>(fin - chiffres.data())});
}

[[noreturn]] void formatInconnu(std::string_view format) {
  (void)std::fprintf(stderr, "format non pris en charge : %.*s\n", static_cast<int>(format.size()),
                     format.data());
  std::abort();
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
  sauterBlancs();
  std::size_t gardes = 0;
  for (int c = regarder(); c != kFin && !nombres::estBlanc(c); c = regarder()) {
    if (gardes + 1 < destination.size()) destination[gardes++] = static_cast<char>(c);
    avancer();
  }
  if (!destination.empty()) destination[gardes] = '\0';
  return gardes;
}

void reprendreEntree() { entree = Entree{}; }

void finirSurSignal() {
  // Ils reviennent en erreurs d'écriture : la sauvegarde signale alors son échec.
  (void)std::signal(SIGPIPE, SIG_IGN);
  (void)std::signal(SIGXFSZ, SIG_IGN);
  sigset_t bloques;
  sigemptyset(&bloques);
  (void)::sigprocmask(SIG_BLOCK, nullptr, &masqueDAttente);
  for (const int numero : {SIGHUP, SIGINT, SIGTERM}) {
    struct sigaction action {};
    // Un signal ignoré dès le lancement (nohup, tâche de fond) le reste.
    if (::sigaction(numero, nullptr, &action) != 0 || action.sa_handler == SIG_IGN) continue;
    action.sa_handler = noterSignalDeFin;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;  // sans SA_RESTART : l'attente doit s'interrompre
    if (::sigaction(numero, &action, nullptr) != 0) continue;
    sigaddset(&bloques, numero);
    sigdelset(&masqueDAttente, numero);
  }
  (void)::sigprocmask(SIG_BLOCK, &bloques, nullptr);
  signauxInterceptes = true;
}

void viderLigne() {
  for (int c = regarder(); c != kFin; c = regarder()) {
    avancer();
    if (c == '\n') return;
  }
}

SaisieMasquee::SaisieMasquee() : masquee_(false) {
  termios reglage{};
  if (::isatty(STDIN_FILENO) == 0 || ::tcgetattr(STDIN_FILENO, &reglage) != 0) return;
  reglage.c_lflag &= ~static_cast<tcflag_t>(ECHO);
  // TCSANOW et non TCSAFLUSH : ce qui est déjà tapé d'avance doit rester.
  masquee_ = ::tcsetattr(STDIN_FILENO, TCSANOW, &reglage) == 0;
  entree.masquee = masquee_;
  entree.lueMasquee = false;
}

SaisieMasquee::~SaisieMasquee() {
  if (!masquee_) return;
  termios reglage{};
  if (::tcgetattr(STDIN_FILENO, &reglage) == 0) {
    reglage.c_lflag |= ECHO;
    ::tcsetattr(STDIN_FILENO, TCSANOW, &reglage);
  }
  entree.masquee = false;
  // Le retour à la ligne tapé sans écho n'a pas été vu : on le rend.
  if (entree.lueMasquee && ::isatty(STDOUT_FILENO) != 0) tamponSortie().ajouter("\n");
  entree.lueMasquee = false;
}

namespace detail {

void ecrireFormat(Flux flux, std::string_view format, std::span<const Argument> arguments) {
  if (flux == Flux::erreur) tamponSortie().envoyer();
  Tampon& tampon = flux == Flux::sortie ? tamponSortie() : tamponErreur();
  std::size_t suivant = 0;
  while (!format.empty()) {
    const std::size_t pourcent = format.find('%');
    tampon.ajouter(format.substr(0, pourcent));
    if (pourcent == std::string_view::npos) break;
    format.remove_prefix(pourcent);
    if (suivant == arguments.size()) formatInconnu(format);
    const Argument& argument = arguments[suivant++];
    if (format.starts_with("%d") && argument.sorte == Argument::Sorte::entier) {
      ajouterEntier(tampon, argument.entier);
      format.remove_prefix(2);
    } else if (format.starts_with("%.2f") && argument.sorte == Argument::Sorte::reel) {
      ajouterReel(tampon, argument.reel, 2);
      format.remove_prefix(4);
    } else if (format.starts_with("%s") && argument.sorte == Argument::Sorte::texte) {
      tampon.ajouter(argument.texte);
      format.remove_prefix(2);
    } else {
      formatInconnu(format);
    }
  }
  if (suivant != arguments.size()) formatInconnu(format);
  if (flux == Flux::erreur) tampon.envoyer();
}

}  // namespace detail

bool nulADeuxDecimales(float valeur) {
  std::uint64_t n = 0;
  return centiemes(valeur, n) && n == 0;
}

void vider() { tamponSortie().envoyer(); }

}  // namespace console
