#include "app/commun/chiffres.hpp"

#include <array>
#include <bit>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string_view>

namespace chiffres {
namespace {

// Les chiffres s'écrivent deux à deux, de la fin vers le début : une division
// par 100 (un produit, pour le compilateur) pour deux chiffres.
constexpr std::array<char, 200> kPaires = [] {
  std::array<char, 200> paires{};
  for (std::size_t i = 0; i < 100; ++i) {
    paires[2 * i] = static_cast<char>('0' + i / 10);
    paires[2 * i + 1] = static_cast<char>('0' + i % 10);
  }
  return paires;
}();

// 10^i sur 64 et sur 32 bits ; la case 0 vaut 0 pour que 0 ait un chiffre.
template <typename Naturel>
constexpr auto kPuissances = [] {
  std::array<Naturel, std::numeric_limits<Naturel>::digits10 + 1> puissances{};
  Naturel p = 1;
  for (std::size_t i = 1; i < puissances.size(); ++i) puissances[i] = p *= 10;
  return puissances;
}();

template <typename Naturel>
int nombreDeChiffres(Naturel valeur) {
  // log10(2) ≈ 1233 / 4096 : le nombre de chiffres à un près, que la
  // puissance de 10 tranche.
  const int estime = static_cast<int>(std::bit_width(valeur | 1U)) * 1233 >> 12;
  return estime + 1 - (valeur < kPuissances<Naturel>[static_cast<std::size_t>(estime)] ? 1 : 0);
}

void poserPaire(char* ou, std::uint64_t paire) { std::memcpy(ou, &kPaires[2 * paire], 2); }

// Toujours en ligne : pour les quelques chiffres d'un prix, l'appel coûterait
// autant que l'écriture. Sur 32 bits quand la valeur y tient, le cas courant.
template <typename Naturel>
[[gnu::always_inline]] inline char* ecrireNaturel(char* p, Naturel valeur) {
  char* const fin = p + nombreDeChiffres(valeur);
  char* q = fin;
  for (; valeur >= 100; valeur /= 100) {
    q -= 2;
    poserPaire(q, valeur % 100);
  }
  if (valeur >= 10) {
    poserPaire(q - 2, valeur);
  } else {
    q[-1] = static_cast<char>('0' + valeur);
  }
  return fin;
}

// Un réel fini vaut exactement ± m × 2^e : quand e < 0, ses centièmes, arrondis
// au plus proche et à égalité au pair comme le fait printf, se calculent sur
// un entier où m × 100 tient avec un bit de marge (un double sous 2^53 sur 64
// bits, un float sous 2^24 sur 32). Un décalage de toute la largeur ou plus
// laisse moins d'un demi-centième.
template <typename Naturel>
Naturel centiemes(Naturel mantisse, int rang) {
  if (rang >= std::numeric_limits<Naturel>::digits) return 0;
  const Naturel produit = mantisse * 100;
  const Naturel quotient = produit >> rang;
  const Naturel reste = produit & ((Naturel{1} << rang) - 1);
  const Naturel moitie = Naturel{1} << (rang - 1);
  const bool auDessus = reste > moitie || (reste == moitie && (quotient & 1U) != 0);
  return quotient + (auDessus ? 1 : 0);
}

// m × 2^e au-delà de 2^64, entier : en base 10^9 par divisions successives.
// Jusqu'à 2^1024, le plus grand double ; à part, pour que ses tableaux ne
// coûtent rien aux autres valeurs.
[[gnu::noinline]] char* ecrireGrandEntier(char* p, std::uint64_t mantisse, int exposant) {
  constexpr std::size_t kMots = 33;  // 2^1024 : 32 mots, et un pour la fin de la mantisse
  std::array<std::uint32_t, kMots> mots{};
  const auto premier = static_cast<std::size_t>(exposant / 32);
  const auto decalage = static_cast<unsigned>(exposant % 32);
  const std::uint64_t bas = mantisse << decalage;
  mots[premier] = static_cast<std::uint32_t>(bas);
  mots[premier + 1] = static_cast<std::uint32_t>(bas >> 32);
  if (decalage != 0) mots[premier + 2] = static_cast<std::uint32_t>(mantisse >> (64 - decalage));
  std::size_t taille = kMots;
  while (taille > 0 && mots[taille - 1] == 0) --taille;
  constexpr std::uint32_t kBase = 1'000'000'000;
  std::array<std::uint32_t, 36> tranches{};  // 10^(9 × 36) > 2^1024
  std::size_t nb = 0;
  while (taille > 0) {
    std::uint64_t reste = 0;
    for (std::size_t i = taille; i-- > 0;) {
      const std::uint64_t courant = (reste << 32) | mots[i];
      mots[i] = static_cast<std::uint32_t>(courant / kBase);
      reste = courant % kBase;
    }
    tranches[nb++] = static_cast<std::uint32_t>(reste);
    while (taille > 0 && mots[taille - 1] == 0) --taille;
  }
  p = ecrireNaturel(p, tranches[nb - 1]);
  // Les tranches suivantes, de 9 chiffres chacune, zéros de tête compris.
  for (std::size_t i = nb - 1; i-- > 0;) {
    std::uint32_t tranche = tranches[i];
    for (char* c = p + 9; c != p;) {
      *--c = static_cast<char>('0' + tranche % 10);
      tranche /= 10;
    }
    p += 9;
  }
  return p;
}

char* ecrireDecimales(char* p, std::uint64_t decimales) {
  *p++ = '.';
  poserPaire(p, decimales);
  return p + 2;
}

// ± m × 2^e à deux décimales, m < 2^53.
char* ecrireFini(char* p, bool negatif, std::uint64_t mantisse, int exposant) {
  if (negatif) *p++ = '-';
  if (exposant < 0) {
    const std::uint64_t n = centiemes(mantisse, -exposant);
    return ecrireDecimales(ecrireNaturel(p, n / 100), n % 100);
  }
  if (static_cast<int>(std::bit_width(mantisse)) + exposant <= 64) {
    return ecrireDecimales(ecrireNaturel(p, mantisse << exposant), 0);
  }
  return ecrireDecimales(ecrireGrandEntier(p, mantisse, exposant), 0);
}

char* ecrireNonFini(char* p, bool negatif, bool nan) {
  if (negatif) *p++ = '-';
  for (const char c : nan ? std::string_view("nan") : std::string_view("inf")) *p++ = c;
  return p;
}

}  // namespace

std::size_t ecrireEntier(std::span<char, kPlaceEntier> place, int valeur) {
  char* p = place.data();
  auto absolu = static_cast<std::uint32_t>(valeur);
  if (valeur < 0) {
    *p++ = '-';
    absolu = 0U - absolu;
  }
  return static_cast<std::size_t>(ecrireNaturel(p, absolu) - place.data());
}

std::size_t ecrireReel(std::span<char, kPlaceReel> place, float valeur) {
  const auto bits = std::bit_cast<std::uint32_t>(valeur);
  const bool negatif = (bits >> 31) != 0;
  const auto champ = static_cast<int>((bits >> 23) & 0xFFU);
  std::uint64_t mantisse = bits & 0x7FFFFFU;
  char* fin = nullptr;
  if (champ == 0xFF) {
    fin = ecrireNonFini(place.data(), negatif, mantisse != 0);
  } else if (champ < 150) {
    // Sous 2^24, le cas de tous les montants : sur 32 bits.
    if (champ != 0) mantisse |= 0x800000U;
    const std::uint32_t n =
        centiemes(static_cast<std::uint32_t>(mantisse), champ == 0 ? 149 : 150 - champ);
    char* p = place.data();
    if (negatif) *p++ = '-';
    fin = ecrireDecimales(ecrireNaturel(p, n / 100), n % 100);
  } else {
    fin = ecrireFini(place.data(), negatif, mantisse | 0x800000U, champ - 150);
  }
  return static_cast<std::size_t>(fin - place.data());
}

std::size_t ecrireDouble(std::span<char, kPlaceDouble> place, double valeur) {
  const auto bits = std::bit_cast<std::uint64_t>(valeur);
  const bool negatif = (bits >> 63) != 0;
  const auto champ = static_cast<int>((bits >> 52) & 0x7FFU);
  std::uint64_t mantisse = bits & ((std::uint64_t{1} << 52) - 1);
  char* fin = nullptr;
  if (champ == 0x7FF) {
    fin = ecrireNonFini(place.data(), negatif, mantisse != 0);
  } else {
    if (champ != 0) mantisse |= std::uint64_t{1} << 52;
    fin = ecrireFini(place.data(), negatif, mantisse, champ == 0 ? -1074 : champ - 1075);
  }
  return static_cast<std::size_t>(fin - place.data());
}

bool nulADeuxDecimales(float valeur) {
  const auto bits = std::bit_cast<std::uint32_t>(valeur);
  const auto champ = static_cast<int>((bits >> 23) & 0xFFU);
  // Un float d'exposant positif vaut au moins 2^23 ; les autres, sous 2^24.
  if (champ == 0xFF || champ >= 150) return false;
  std::uint32_t mantisse = bits & 0x7FFFFFU;
  if (champ != 0) mantisse |= 0x800000U;
  return centiemes(mantisse, champ == 0 ? 149 : 150 - champ) == 0;
}

}  // namespace chiffres
