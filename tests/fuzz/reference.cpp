/*
 * Works out what a number reader should find at a given position, by running the C library's
 * fscanf on the same bytes and then applying the program's own limits. The result holds the
 * verdict, the value, the position after the characters read, and whether only blanks were left.
 * Callers pass that position back in to read the next field.
 */
#include "reference.hpp"

#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <string>

#include "banc.hpp"

namespace reference {
namespace {

constexpr std::size_t kTexteMax = 1023;

std::string_view sansSigne(std::string_view texte) {
  if (!texte.empty() && (texte[0] == '+' || texte[0] == '-')) texte.remove_prefix(1);
  return texte;
}

int minuscule(char c) { return std::tolower(static_cast<unsigned char>(c)); }

// Vrai quand `texte` (sans son signe) commence un des mots des réels non
// numériques sans en sortir : la glibc n'a alors rien avalé de trop.
bool debutDeMot(std::string_view texte) {
  // "-na" and "inf" are beginnings and give true; "nax" leaves both words and gives false. A lone
  // sign also gives true.
  texte = sansSigne(texte);
  for (const std::string_view mot : {std::string_view("infinity"), std::string_view("nan")}) {
    if (texte.size() > mot.size()) continue;
    bool prefixe = true;
    for (std::size_t i = 0; i < texte.size() && prefixe; ++i)
      prefixe = minuscule(texte[i]) == mot[i];
    if (prefixe) return true;
  }
  return false;
}

bool commenceParUnMot(std::string_view texte) {
  texte = sansSigne(texte);
  return !texte.empty() && (minuscule(texte[0]) == 'i' || minuscule(texte[0]) == 'n');
}

}  // namespace

bool estBlanc(char c) { return std::isspace(static_cast<unsigned char>(c)) != 0; }

std::size_t sauterBlancs(std::string_view texte, std::size_t position) {
  while (position < texte.size() && estBlanc(texte[position])) ++position;
  return position;
}

// The stream must hold the same bytes as texte, because offsets in one are used in the other.
Attendu lire(std::FILE* flux, std::string_view texte, std::size_t position, Sorte sorte) {
  Attendu attendu;
  const std::size_t debut = sauterBlancs(texte, position);
  // Handled before fscanf, so that an EOF from it further down can be treated as a failure.
  if (debut == texte.size()) {
    attendu.fin = true;
    attendu.suite = texte.size();
    return attendu;
  }
  // Seeking also clears the end-of-file state left by the previous read.
  if (std::fseek(flux, static_cast<long>(position), SEEK_SET) != 0) banc::echec("fseek");
  int entier = 0;
  float reel = 0;
  double double_ = 0;
  int lus = 0;
  // NOLINTBEGIN(cert-err34-c) : la référence est justement fscanf.
  switch (sorte) {
    case Sorte::entier:
      lus = std::fscanf(flux, "%d", &entier);
      break;
    case Sorte::reel:
      lus = std::fscanf(flux, "%f", &reel);
      break;
    case Sorte::double_:
    case Sorte::mot:
      lus = std::fscanf(flux, "%lf", &double_);
      break;
  }
  // NOLINTEND(cert-err34-c)
  const long apres = std::ftell(flux);
  if (lus == EOF || apres < 0) banc::echec("fscanf rend EOF après autre chose que des blancs");
  attendu.suite = static_cast<std::size_t>(apres);
  const std::string_view lu = texte.substr(debut, attendu.suite - debut);
  if (lus == 0) {
    // La glibc avale le caractère qui arrête un mot inachevé ; le programme non.
    if (sorte != Sorte::entier && commenceParUnMot(lu) && !debutDeMot(lu)) --attendu.suite;
    return attendu;
  }
  if (sorte == Sorte::entier) {
    // fscanf tronque un entier trop grand sans le dire : strtoll dit s'il tient.
    const std::string chiffres(lu);
    // strtoll sets errno on overflow but does not reset it on success.
    errno = 0;
    const long long exact = std::strtoll(chiffres.c_str(), nullptr, 10);
    // For 4294967297, exact is out of range, so lu is false even though fscanf reported a
    // conversion.
    attendu.lu = errno != ERANGE && exact >= std::numeric_limits<int>::min() &&
                 exact <= std::numeric_limits<int>::max();
    if (attendu.lu && exact != entier) banc::echec("fscanf et strtoll divergent");
    attendu.valeur = static_cast<double>(entier);
    return attendu;
  }
  const double valeur = sorte == Sorte::reel ? static_cast<double>(reel) : double_;
  // A value too large becomes infinite and is refused: 1e39 fails as a float but passes as a
  // double. The length counts the sign but not the leading blanks.
  attendu.lu = std::isfinite(valeur) && lu.size() <= kTexteMax;
  attendu.valeur = valeur;
  return attendu;
}

}  // namespace reference
