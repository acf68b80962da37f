#include "app/commun/nombres.hpp"

#include <array>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <string_view>
#include <type_traits>

namespace nombres {
namespace {

// Les classes de caractères de la locale « C », la seule du programme (il
// n'appelle jamais setlocale) : écrites ici, elles ne coûtent pas un appel à
// la bibliothèque par caractère lu.
bool estChiffre(int c) { return c >= '0' && c <= '9'; }
int minuscule(int c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; }
bool estChiffreHexa(int c) { return estChiffre(c) || (minuscule(c) >= 'a' && minuscule(c) <= 'f'); }

// Le texte d'un réel, gardé pour strtof ou strtod.
class TexteReel {
 public:
  explicit TexteReel(Caracteres source) : source_(source) {}

  int regarder() const { return source_.regarder(); }
  void ajouter(int c) {
    if (taille_ + 1 >= texte_.size()) {
      tropLong_ = true;
    } else {
      texte_[taille_] = static_cast<char>(c);
    }
    // Gardé à part : un texte trop long se lit quand même jusqu'au bout,
    // signe de l'exposant compris.
    dernier_ = c;
    ++taille_;
    source_.avancer();
  }
  int dernier() const { return dernier_; }
  // Le texte lu, s'il n'est pas trop long.
  std::string_view vue() const { return {texte_.data(), taille_}; }
  std::size_t taille() const { return taille_; }
  bool tropLong() const { return tropLong_; }
  const char* c_str() {
    texte_[tropLong_ ? 0 : taille_] = '\0';
    return texte_.data();
  }

 private:
  Caracteres source_;
  std::array<char, 1024> texte_;  // écrit avant d'être lu
  std::size_t taille_ = 0;
  int dernier_ = 0;
  bool tropLong_ = false;
};

// Matches mot, given in lowercase, whatever the case of the input. Letters matched before a
// mismatch stay consumed, as one character of lookahead cannot put them back.
bool suivreMot(TexteReel& texte, const char* mot) {
  for (; *mot != '\0'; ++mot) {
    if (minuscule(texte.regarder()) != *mot) return false;
    texte.ajouter(texte.regarder());
  }
  return true;
}

// Faux quand la source ne commence pas par un réel.
bool collecterReel(TexteReel& texte) {
  std::size_t signe = 0;
  int c = texte.regarder();
  if (c == '+' || c == '-') {
    texte.ajouter(c);
    signe = 1;
    c = texte.regarder();
  }
  if (minuscule(c) == 'n') return suivreMot(texte, "nan");
  if (minuscule(c) == 'i') {
    if (!suivreMot(texte, "inf")) return false;
    return minuscule(texte.regarder()) != 'i' || suivreMot(texte, "inity");
  }
  bool hexa = false;
  bool chiffre = false;
  bool point = false;
  bool exposant = false;
  int marque = 'e';
  if (c == '0') {
    texte.ajouter(c);
    if (minuscule(texte.regarder()) == 'x') {
      texte.ajouter(texte.regarder());
      hexa = true;
      marque = 'p';
    } else {
      chiffre = true;
    }
  }
  for (;;) {
    c = texte.regarder();
    if (estChiffre(c) || (!exposant && hexa && estChiffreHexa(c))) {
      texte.ajouter(c);
      chiffre = true;
    } else if (exposant && texte.dernier() == marque && (c == '+' || c == '-')) {
      texte.ajouter(c);
    } else if (chiffre && !exposant && minuscule(c) == marque) {
      // Stores the lowercase marker, not c, so that the sign test above recognises it after "E" or
      // "P" too. Setting point also refuses a dot inside the exponent.
      texte.ajouter(marque);
      exposant = point = true;
    } else if (!point && c == '.') {
      texte.ajouter(c);
      point = true;
    } else {
      break;
    }
  }
  // Refuses a lone sign or a bare prefix: "-0x" has size 3, which equals 2 + signe.
  return texte.taille() != signe && !(hexa && texte.taille() == 2 + signe);
}

// Le cas courant, par le chemin rapide de Clinger : un décimal (un moins au
// plus, des chiffres et un point, un exposant) dont l'entier des chiffres w
// est exact dans le type (au plus 2^24 pour un float, 2^53 pour un double) et
// dont la puissance de 10 l'est aussi (10^10, 10^22). La valeur est alors un
// seul produit ou quotient de deux nombres exacts, que le processeur arrondit
// au plus proche comme le fait strtof de la valeur écrite. Faux pour tout
// autre texte, que strtof lit comme avant.
template <typename Reel>
bool lireDecimalExact(std::string_view texte, Reel& valeur) {
  constexpr bool kSimple = std::is_same_v<Reel, float>;
  constexpr std::uint64_t kEntierMax = std::uint64_t{1} << std::numeric_limits<Reel>::digits;
  constexpr std::array<Reel, 23> kPuissances = [] {
    std::array<Reel, 23> puissances{};
    Reel p = 1;
    for (Reel& puissance : puissances) {
      puissance = p;
      p *= 10;
    }
    return puissances;
  }();
  constexpr int kPuissanceMax = kSimple ? 10 : 22;
  const bool negatif = texte.starts_with('-');
  if (negatif) texte.remove_prefix(1);
  std::uint64_t entier = 0;
  int decimales = 0;
  bool chiffre = false;
  bool point = false;
  std::size_t i = 0;
  for (; i < texte.size(); ++i) {
    const char c = texte[i];
    if (estChiffre(c)) {
      entier = entier * 10 + static_cast<std::uint64_t>(c - '0');
      if (entier > kEntierMax) return false;
      chiffre = true;
      if (point) ++decimales;
    } else if (c == '.' && !point) {
      point = true;
    } else {
      break;
    }
  }
  if (!chiffre) return false;
  int exposant = 0;
  if (i < texte.size()) {
    if (minuscule(texte[i]) != 'e') return false;
    ++i;
    const bool exposantNegatif = i < texte.size() && texte[i] == '-';
    if (i < texte.size() && (texte[i] == '-' || texte[i] == '+')) ++i;
    if (i == texte.size()) return false;  // « 1e » : strtof ne lit que « 1 »
    for (; i < texte.size(); ++i) {
      if (!estChiffre(texte[i]) || exposant > 1000) return false;
      exposant = exposant * 10 + (texte[i] - '0');
    }
    if (exposantNegatif) exposant = -exposant;
  }
  const int puissance = exposant - decimales;
  if (puissance < -kPuissanceMax || puissance > kPuissanceMax) return false;
  const auto exact = static_cast<Reel>(entier);
  const Reel dix = kPuissances[static_cast<std::size_t>(puissance < 0 ? -puissance : puissance)];
  const Reel lu = puissance < 0 ? exact / dix : exact * dix;
  valeur = negatif ? -lu : lu;
  return true;
}

template <typename Reel, typename Conversion>
bool lireReelAvec(Caracteres source, Reel& valeur, Conversion convertir) {
  TexteReel texte(source);
  if (!collecterReel(texte) || texte.tropLong()) return false;
  if (lireDecimalExact(texte.vue(), valeur)) return true;
  const char* debut = texte.c_str();
  char* finLue = nullptr;
  const Reel converti = convertir(debut, &finLue);
  if (finLue == debut || !std::isfinite(converti)) return false;
  valeur = converti;
  return true;
}

}  // namespace

bool estBlanc(int c) { return c == ' ' || (c >= '\t' && c <= '\r'); }

void sauterBlancs(Caracteres source) {
  while (estBlanc(source.regarder())) source.avancer();
}

bool lireEntier(Caracteres source, int& valeur) {
  bool negatif = false;
  int c = source.regarder();
  if (c == '+' || c == '-') {
    negatif = c == '-';
    source.avancer();
    c = source.regarder();
  }
  if (!estChiffre(c)) return false;
  // La borne suffit à savoir qu'on est hors de 32 bits ; les chiffres en trop
  // sont lus sans rien stocker.
  constexpr std::int64_t kBorne = std::int64_t{1} << 32;
  std::int64_t absolu = 0;
  for (; estChiffre(c); c = source.regarder()) {
    // Growth stops at 2^32, so absolu stays below about 4.3e10 and cannot overflow: 99999999999
    // stops at 9999999999, already out of range.
    if (absolu < kBorne) absolu = absolu * 10 + (c - '0');
    source.avancer();
  }
  // The sign is applied in 64 bits, so -2147483648 is accepted while 2147483648 is refused.
  const std::int64_t signe = negatif ? -absolu : absolu;
  if (signe < std::numeric_limits<int>::min() || signe > std::numeric_limits<int>::max()) {
    return false;
  }
  valeur = static_cast<int>(signe);
  return true;
}

bool lireReel(Caracteres source, float& valeur) {
  return lireReelAvec(source, valeur,
                      [](const char* texte, char** fin) { return std::strtof(texte, fin); });
}

bool lireDouble(Caracteres source, double& valeur) {
  return lireReelAvec(source, valeur,
                      [](const char* texte, char** fin) { return std::strtod(texte, fin); });
}

}  // namespace nombres
