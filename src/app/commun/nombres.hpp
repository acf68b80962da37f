#pragma once

// La grammaire des nombres, la même pour ce qui est tapé et pour les fichiers
// de donnee/ : celle de "%d", "%f" et "%lf" dans la glibc, à trois écarts près.
// Un caractère qui ne convient pas n'est jamais avalé, fût-ce un retour à la
// ligne (la glibc en mange un après un « n » ou un « inf » inachevé) ; un
// entier hors de 32 bits et un réel non fini ne sont pas des valeurs ; un
// nombre de plus de 1023 caractères non plus, pour borner la mémoire.
//
// Une source fournit `int regarder()` (le caractère suivant, ou kFin) et
// `void avancer()` (le consomme).

#include <array>
#include <cctype>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <limits>

namespace nombres {

inline constexpr int kFin = -1;

inline bool estBlanc(int c) { return c != kFin && std::isspace(c) != 0; }
inline bool estChiffre(int c) { return c >= '0' && c <= '9'; }

template <typename Source>
void sauterBlancs(Source& source) {
  while (estBlanc(source.regarder())) source.avancer();
}

// Sans sauter les blancs d'abord. Faux quand il n'y a pas d'entier de 32 bits ;
// le caractère qui arrête le nombre reste à lire.
template <typename Source>
bool lireEntier(Source& source, int& valeur) {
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
    if (absolu < kBorne) absolu = absolu * 10 + (c - '0');
    source.avancer();
  }
  const std::int64_t signe = negatif ? -absolu : absolu;
  if (signe < std::numeric_limits<int>::min() || signe > std::numeric_limits<int>::max()) {
    return false;
  }
  valeur = static_cast<int>(signe);
  return true;
}

namespace detail {

inline int minuscule(int c) { return c == kFin ? c : std::tolower(c); }
inline bool estChiffreHexa(int c) { return c != kFin && std::isxdigit(c) != 0; }

// Le texte d'un réel, gardé pour strtof ou strtod.
template <typename Source>
class TexteReel {
 public:
  explicit TexteReel(Source& source) : source_(source) {}

  int regarder() { return source_.regarder(); }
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
  std::size_t taille() const { return taille_; }
  bool tropLong() const { return tropLong_; }
  const char* c_str() {
    texte_[tropLong_ ? 0 : taille_] = '\0';
    return texte_.data();
  }

 private:
  Source& source_;
  std::array<char, 1024> texte_{};
  std::size_t taille_ = 0;
  int dernier_ = 0;
  bool tropLong_ = false;
};

template <typename Texte>
bool suivreMot(Texte& texte, const char* mot) {
  for (; *mot != '\0'; ++mot) {
    if (minuscule(texte.regarder()) != *mot) return false;
    texte.ajouter(texte.regarder());
  }
  return true;
}

// Faux quand la source ne commence pas par un réel.
template <typename Texte>
bool collecterReel(Texte& texte) {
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

template <typename Reel, typename Source, typename Conversion>
bool lireReelAvec(Source& source, Reel& valeur, Conversion convertir) {
  TexteReel<Source> texte(source);
  if (!collecterReel(texte) || texte.tropLong()) return false;
  const char* debut = texte.c_str();
  char* finLue = nullptr;
  const Reel lu = convertir(debut, &finLue);
  if (finLue == debut || !std::isfinite(lu)) return false;
  valeur = lu;
  return true;
}

}  // namespace detail

// Sans sauter les blancs d'abord. Faux quand il n'y a pas de réel fini.
template <typename Source>
bool lireReel(Source& source, float& valeur) {
  return detail::lireReelAvec(
      source, valeur, [](const char* texte, char** fin) { return std::strtof(texte, fin); });
}

template <typename Source>
bool lireDouble(Source& source, double& valeur) {
  return detail::lireReelAvec(
      source, valeur, [](const char* texte, char** fin) { return std::strtod(texte, fin); });
}

}  // namespace nombres
