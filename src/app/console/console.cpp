#include "app/console/console.hpp"

#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cctype>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace console {
namespace {

// --- Entrée -----------------------------------------------------------------
// L'entrée est lue par blocs avec read(2) plutôt qu'avec stdio : il faut savoir
// exactement quand une lecture va attendre l'utilisateur, pour vider la sortie
// à ce moment-là et à ce moment-là seulement.

constexpr int kFin = -1;

struct Entree {
  std::array<char, 1 << 16> octets{};
  std::size_t debut = 0;
  std::size_t fin = 0;
  bool terminee = false;
  bool masquee = false;
  bool lueMasquee = false;
};

Entree entree;

bool entreePrete() {
  pollfd attente{STDIN_FILENO, POLLIN, 0};
  return ::poll(&attente, 1, 0) > 0;
}

bool remplir() {
  if (entree.terminee) return false;
  if (!entreePrete()) vider();
  ssize_t lus = 0;
  do {
    lus = ::read(STDIN_FILENO, entree.octets.data(), entree.octets.size());
  } while (lus < 0 && errno == EINTR);
  // Une erreur de lecture vaut une fin : rien de plus ne viendra.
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

bool estBlanc(int c) { return c != kFin && std::isspace(c) != 0; }
bool estChiffre(int c) { return c >= '0' && c <= '9'; }
bool estChiffreHexa(int c) { return c != kFin && std::isxdigit(c) != 0; }
int minuscule(int c) { return c == kFin ? c : std::tolower(c); }

// Saute les blancs ; la fin de l'entrée avant toute valeur termine la saisie.
void sauterBlancs() {
  while (estBlanc(regarder())) avancer();
  if (regarder() == kFin) throw FinDeSaisie{};
}

// Le texte d'un réel tel que "%f" le prend : même grammaire que la glibc, sauf
// qu'un caractère qui ne convient pas n'est jamais avalé, fût-ce un retour à
// la ligne, pour que le vidage de ligne qui suit un refus ne mange pas la
// réponse suivante.
class TexteReel {
 public:
  bool ajouter(int c) {
    if (taille_ + 1 >= texte_.size()) {
      tropLong_ = true;
    } else {
      texte_[taille_] = static_cast<char>(c);
    }
    ++taille_;
    avancer();
    return true;
  }
  int dernier() const { return taille_ == 0 || tropLong_ ? 0 : texte_[taille_ - 1]; }
  std::size_t taille() const { return taille_; }
  bool tropLong() const { return tropLong_; }
  const char* c_str() {
    texte_[tropLong_ ? 0 : taille_] = '\0';
    return texte_.data();
  }

 private:
  std::array<char, 1024> texte_{};
  std::size_t taille_ = 0;
  bool tropLong_ = false;
};

bool suivreMot(TexteReel& texte, const char* mot) {
  for (; *mot != '\0'; ++mot) {
    if (minuscule(regarder()) != *mot) return false;
    texte.ajouter(regarder());
  }
  return true;
}

// Faux quand l'entrée ne commence pas par un réel.
bool collecterReel(TexteReel& texte) {
  std::size_t signe = 0;
  int c = regarder();
  if (c == '+' || c == '-') {
    texte.ajouter(c);
    signe = 1;
    c = regarder();
  }
  if (minuscule(c) == 'n') return suivreMot(texte, "nan");
  if (minuscule(c) == 'i') {
    if (!suivreMot(texte, "inf")) return false;
    return minuscule(regarder()) != 'i' || suivreMot(texte, "inity");
  }
  bool hexa = false;
  bool chiffre = false;
  bool point = false;
  bool exposant = false;
  int marque = 'e';
  if (c == '0') {
    texte.ajouter(c);
    if (minuscule(regarder()) == 'x') {
      texte.ajouter(regarder());
      hexa = true;
      marque = 'p';
    } else {
      chiffre = true;
    }
  }
  for (;;) {
    c = regarder();
    if (estChiffre(c) || (!exposant && hexa && estChiffreHexa(c))) {
      texte.ajouter(c);
      chiffre = true;
    } else if (exposant && texte.dernier() == marque && (c == '+' || c == '-')) {
      texte.ajouter(c);
    } else if (chiffre && !exposant && minuscule(c) == marque) {
      texte.ajouter(marque);
      exposant = point = true;
    } else if (!point && c == '.') {
      texte.ajouter(c);
      point = true;
    } else {
      break;
    }
  }
  return texte.taille() != signe && !(hexa && texte.taille() == 2 + signe);
}

template <typename Reel, typename Conversion>
bool lireReelAvec(Reel& valeur, Conversion convertir) {
  sauterBlancs();
  TexteReel texte;
  if (!collecterReel(texte) || texte.tropLong()) return false;
  const char* debut = texte.c_str();
  char* finLue = nullptr;
  const Reel lu = convertir(debut, &finLue);
  if (finLue == debut || !std::isfinite(lu)) return false;
  valeur = lu;
  return true;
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
  bool negatif = false;
  int c = regarder();
  if (c == '+' || c == '-') {
    negatif = c == '-';
    avancer();
    c = regarder();
  }
  if (!estChiffre(c)) return false;
  // La borne suffit à savoir qu'on est hors de 32 bits ; les chiffres en trop
  // sont lus sans rien stocker.
  constexpr std::int64_t kBorne = std::int64_t{1} << 32;
  std::int64_t absolu = 0;
  for (; estChiffre(c); c = regarder()) {
    if (absolu < kBorne) absolu = absolu * 10 + (c - '0');
    avancer();
  }
  const std::int64_t signe = negatif ? -absolu : absolu;
  if (signe < std::numeric_limits<int>::min() || signe > std::numeric_limits<int>::max()) {
    return false;
  }
  valeur = static_cast<int>(signe);
  return true;
}

bool lireReel(float& valeur) {
  return lireReelAvec(valeur,
                      [](const char* texte, char** fin) { return std::strtof(texte, fin); });
}

bool lireDouble(double& valeur) {
  return lireReelAvec(valeur,
                      [](const char* texte, char** fin) { return std::strtod(texte, fin); });
}

std::size_t lireMot(std::span<char> destination) {
  sauterBlancs();
  std::size_t gardes = 0;
  for (int c = regarder(); c != kFin && !estBlanc(c); c = regarder()) {
    if (gardes + 1 < destination.size()) destination[gardes++] = static_cast<char>(c);
    avancer();
  }
  if (!destination.empty()) destination[gardes] = '\0';
  return gardes;
}

void reprendreEntree() { entree = Entree{}; }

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

void ecrireErreurSysteme(const char* prefixe, int numero) {
  ecrireErreur("%s: %s\n", prefixe, std::strerror(numero));
}

void vider() { tamponSortie().envoyer(); }

}  // namespace console
