#include "app/commun/flottants.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstdint>

namespace flottants {
namespace {

// Un produit de deux mantisses de double (106 bits) et sa somme avec un
// troisième tiennent, exacts, dans 128 bits.
__extension__ typedef unsigned __int128 Naturel128;

int largeur(Naturel128 v) {
  const auto haut = static_cast<std::uint64_t>(v >> 64);
  if (haut != 0) return 64 + static_cast<int>(std::bit_width(haut));
  return static_cast<int>(std::bit_width(static_cast<std::uint64_t>(v)));
}

// |x| = mantisse × 2^exposant, pour un double fini non nul.
struct Decompose {
  bool negatif;
  std::uint64_t mantisse;
  int exposant;
};

Decompose decomposer(double x) {
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const auto champ = static_cast<int>((bits >> 52) & 0x7FFU);
  const std::uint64_t fraction = bits & ((std::uint64_t{1} << 52) - 1);
  if (champ == 0) return {(bits >> 63) != 0, fraction, -1074};
  return {(bits >> 63) != 0, fraction | (std::uint64_t{1} << 52), champ - 1075};
}

// v × 2^-d, les bits perdus résumés en un bit collant, le plus bas.
Naturel128 decaler(Naturel128 v, int d) {
  if (d == 0) return v;
  if (d >= 128) return v != 0 ? 1 : 0;
  const bool perdus = (v & ((Naturel128{1} << d) - 1)) != 0;
  return (v >> d) | (perdus ? 1 : 0);
}

// Le double le plus proche de ±r × 2^e, à égalité au pair, sous-normaux et
// dépassement compris. Le bit collant de r est toujours sous le bit de
// l'arrondi : r a alors plus de 120 bits, dont 53 seulement restent.
double composer(bool negatif, Naturel128 r, int e) {
  int decalage = largeur(r) - 53;
  if (e + decalage < -1074) decalage = -1074 - e;
  std::uint64_t mantisse = 0;
  if (decalage <= 0) {
    mantisse = static_cast<std::uint64_t>(r << -decalage);
  } else if (decalage <= 128) {
    const Naturel128 moitie = Naturel128{1} << (decalage - 1);
    const Naturel128 reste = decalage == 128 ? r : r & ((Naturel128{1} << decalage) - 1);
    mantisse = decalage == 128 ? 0 : static_cast<std::uint64_t>(r >> decalage);
    if (reste > moitie || (reste == moitie && (mantisse & 1U) != 0)) ++mantisse;
    if (mantisse == std::uint64_t{1} << 53) {
      mantisse >>= 1;
      ++decalage;
    }
  }
  // Sous-normal (ou nul) : l'exposant est alors -1074 et son champ 0 ; une
  // mantisse arrondie jusqu'à 2^52 passe d'elle-même au premier normal.
  std::uint64_t bits = mantisse;
  if (mantisse >= std::uint64_t{1} << 52) {
    const int champ = e + decalage + 1075;
    bits = champ >= 0x7FF ? std::uint64_t{0x7FF} << 52
                          : (static_cast<std::uint64_t>(champ) << 52) |
                                (mantisse & ((std::uint64_t{1} << 52) - 1));
  }
  if (negatif) bits |= std::uint64_t{1} << 63;
  return std::bit_cast<double>(bits);
}

}  // namespace

double fma(double x, double y, double z) {
  // Les cas où l'arithmétique ordinaire est déjà exacte, ou n'arrondit
  // qu'une fois : un non fini, un produit nul, une somme sans z.
  if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(z) || x == 0 || y == 0) {
    return x * y + z;
  }
  if (z == 0) return x * y;
  const Decompose a = decomposer(x);
  const Decompose b = decomposer(y);
  const Decompose c = decomposer(z);
  // Le produit et z, chacun le bit de tête au rang 125 : deux bits de marge
  // pour la somme, et des zéros en bas (19 au moins pour le produit, 72 pour
  // z), si bien que le bit collant de celui qu'on aligne rend la somme
  // arrondie à l'impair, que composer arrondit ensuite sans erreur.
  const Naturel128 produit = static_cast<Naturel128>(a.mantisse) * b.mantisse;
  const int hausseProduit = 125 - largeur(produit);
  const Naturel128 p = produit << hausseProduit;
  const int exposantProduit = a.exposant + b.exposant - hausseProduit;
  const int hausseZ = 125 - static_cast<int>(std::bit_width(c.mantisse));
  const Naturel128 q = static_cast<Naturel128>(c.mantisse) << hausseZ;
  const int exposantZ = c.exposant - hausseZ;
  const int exposant = std::max(exposantProduit, exposantZ);
  const Naturel128 termeProduit = decaler(p, exposant - exposantProduit);
  const Naturel128 termeZ = decaler(q, exposant - exposantZ);
  const bool produitNegatif = a.negatif != b.negatif;
  if (produitNegatif == c.negatif) return composer(c.negatif, termeProduit + termeZ, exposant);
  if (termeProduit == termeZ) return 0.0;  // exactement nul : +0 au plus proche
  if (termeProduit > termeZ) return composer(produitNegatif, termeProduit - termeZ, exposant);
  return composer(c.negatif, termeZ - termeProduit, exposant);
}

float fmaf(float x, float y, float z) {
  // Le produit de deux floats est exact en double ; la somme y est arrondie
  // à l'impair (son erreur, exacte par TwoSum, dit de quel côté), ce qui laisse
  // au retour en float un seul arrondi juste.
  const double produit = static_cast<double>(x) * static_cast<double>(y);
  const auto troisieme = static_cast<double>(z);
  const double somme = produit + troisieme;
  if (!std::isfinite(somme)) return static_cast<float>(somme);
  const double ecart = somme - produit;
  const double erreur = (produit - (somme - ecart)) + (troisieme - ecart);
  auto bits = std::bit_cast<std::uint64_t>(somme);
  if (erreur != 0 && (bits & 1U) == 0) {
    // Vers l'erreur : en valeur absolue, plus haut si elle a le signe de la somme.
    bits = (erreur > 0) == (somme > 0) ? bits + 1 : bits - 1;
  }
  return static_cast<float>(std::bit_cast<double>(bits));
}

double nearbyint(double x) {
  // Au-delà de 2^52, tout double est entier ; en deçà, ajouter puis ôter 2^52
  // arrondit au plus proche, à égalité au pair, et le signe de zéro revient.
  constexpr double k2p52 = 4503599627370496.0;
  const double absolu = std::fabs(x);
  if (!(absolu < k2p52)) return x;
  return std::copysign((absolu + k2p52) - k2p52, x);
}

}  // namespace flottants
