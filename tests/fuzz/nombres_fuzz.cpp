// Les nombres, tels que la console les lit sur l'entrée standard et tels que
// les chargements les lisent dans un fichier, comparés à fscanf de la glibc
// sur les mêmes octets : même verdict, même valeur, mêmes caractères lus, aux
// écarts voulus près (au plus 1023 caractères, 32 bits, valeurs finies, et
// rien d'avalé après un « inf » ou un « nan » inachevé).
//
// Premier octet : bit 0, la console (1) ou un fichier (0) ; les autres bits
// et l'octet suivant, les sortes des lectures successives ; les trois bits
// du haut, la taille des morceaux que rend l'entrée. Le reste est le texte.

#include <sys/mman.h>
#include <unistd.h>

#include <bit>
#include <cctype>
#include <cerrno>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <optional>
#include <string>
#include <string_view>

#include "app/commun/nombres.hpp"
#include "app/console/console_entree.hpp"
#include "app/stockage/lecture.hpp"
#include "banc.hpp"
#include "reference.hpp"
#include "support/entree_memoire.hpp"

namespace {

using reference::Attendu;
using reference::Sorte;

constexpr int kLecturesMax = 64;
constexpr std::size_t kTailleMot = 64;
// Ce que vaut une variable avant la lecture : un refus n'y touche pas.
constexpr int kAvant = -7;

void exiger(bool tenue, const char* quoi, Sorte sorte, std::size_t position) {
  if (tenue) return;
  static constexpr const char* kSortes[] = {"%d", "%f", "%lf", "%s"};
  banc::echec(std::string(quoi) + " (" + kSortes[static_cast<int>(sorte)] + " à l'octet " +
              std::to_string(position) + ")");
}

// Bit pour bit : 0 et -0 diffèrent.
bool memesBits(double a, double b) {
  return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

class Sortes {
 public:
  Sortes(std::uint8_t a, std::uint8_t b)
      : bits_(static_cast<unsigned>(a >> 1U) | (static_cast<unsigned>(b) << 7U)) {}
  // La console lit les quatre sortes ; un fichier, des "%d" et des "%f".
  Sorte suivante(bool console) {
    const unsigned code = (bits_ >> (2 * (rang_++ % 7))) & 3U;
    if (console) return static_cast<Sorte>(code);
    return (code & 1U) != 0 ? Sorte::reel : Sorte::entier;
  }

 private:
  unsigned bits_;
  unsigned rang_ = 0;
};

// Les chargements : chaque champ après ses blancs, arrêt au premier refus.
void dansUnFichier(std::string_view texte, Sortes sortes) {
  std::FILE* reference = fmemopen(const_cast<char*>(texte.data()), texte.size(), "r");
  if (reference == nullptr) banc::echec("fmemopen");
  // Les octets dans un fichier anonyme, lus comme le programme lit les siens.
  const int flux = ::memfd_create("nombres", MFD_CLOEXEC);
  if (flux < 0 || ::write(flux, texte.data(), texte.size()) != static_cast<ssize_t>(texte.size()) ||
      ::lseek(flux, 0, SEEK_SET) != 0) {
    banc::echec("memfd");
  }
  stockage::Source fichier(flux);
  // Compte les caractères consommés : ce que ftell dirait de fscanf.
  struct Comptee {
    stockage::Source& source;
    std::size_t consommes = 0;
    int regarder() { return source.regarder(); }
    void avancer() {
      source.avancer();
      ++consommes;
    }
  } source{fichier};
  std::size_t position = 0;
  for (int i = 0; i < kLecturesMax; ++i) {
    const Sorte sorte = sortes.suivante(false);
    const Attendu attendu = reference::lire(reference, texte, position, sorte);
    bool lu = false;
    double valeur = 0;
    // Chaque champ d'un enregistrement : ses blancs, puis sa valeur.
    nombres::sauterBlancs(source);
    if (sorte == Sorte::entier) {
      int entier = kAvant;
      lu = nombres::lireEntier(source, entier);
      valeur = entier;
    } else {
      float reel = kAvant;
      lu = nombres::lireReel(source, reel);
      valeur = static_cast<double>(reel);
    }
    const std::size_t suite = source.regarder() == nombres::kFin ? texte.size() : source.consommes;
    exiger(lu == attendu.lu, "verdict", sorte, position);
    exiger(!lu || memesBits(valeur, attendu.valeur), "valeur", sorte, position);
    exiger(lu || valeur == kAvant, "rien n'est stocké sur un refus", sorte, position);
    exiger(suite == attendu.suite, "caractères lus", sorte, position);
    if (!lu) break;
    position = suite;
  }
  (void)::close(flux);
  (void)std::fclose(reference);
}

// Lit une valeur de la console ; faux à la fin de l'entrée.
bool lireALaConsole(Sorte sorte, bool& lu, double& valeur) {
  if (sorte == Sorte::entier) {
    int entier = kAvant;
    lu = console::lireEntier(entier);
    valeur = entier;
  } else if (sorte == Sorte::reel) {
    float reel = kAvant;
    lu = console::lireReel(reel);
    valeur = static_cast<double>(reel);
  } else {
    valeur = kAvant;
    lu = console::lireDouble(valeur);
  }
  return !console::entreeFinie();
}

// Un mot comme "%s" (coupé à la place donnée), puis la position après lui.
void verifierMot(std::string_view texte, std::size_t& position) {
  const std::size_t debut = reference::sauterBlancs(texte, position);
  std::array<char, kTailleMot> mot{};
  // La source en mémoire ne rend jamais de reprise : rien, c'est la fin.
  const std::optional<std::size_t> lu = console::lireMot(mot);
  const bool fin = !lu.has_value();
  const std::size_t gardes = lu.value_or(0);
  exiger(fin == (debut == texte.size()) && fin == console::entreeFinie(), "fin de la saisie",
         Sorte::mot, position);
  if (fin) return;
  std::size_t apres = debut;
  while (apres < texte.size() && !reference::estBlanc(texte[apres])) ++apres;
  const std::string_view attendu = texte.substr(debut, std::min(apres - debut, kTailleMot - 1));
  exiger(std::string_view(mot.data(), gardes) == attendu && mot[gardes] == '\0', "mot", Sorte::mot,
         position);
  position = apres;
}

// La console : une valeur refusée jette le reste de sa ligne, comme le font
// toutes les invites ; la fin de la saisie le reste.
void aLaConsole(std::string_view texte, Sortes sortes, std::size_t morceau) {
  const essai::EntreeMemoire entree(texte, morceau);
  std::FILE* reference = fmemopen(const_cast<char*>(texte.data()), texte.size(), "r");
  if (reference == nullptr) banc::echec("fmemopen");
  std::size_t position = 0;
  for (int i = 0; i < kLecturesMax; ++i) {
    const Sorte sorte = sortes.suivante(true);
    if (sorte == Sorte::mot) {
      verifierMot(texte, position);
      continue;
    }
    const Attendu attendu = reference::lire(reference, texte, position, sorte);
    bool lu = false;
    double valeur = 0;
    const bool pasFini = lireALaConsole(sorte, lu, valeur);
    exiger(pasFini != attendu.fin, "fin de la saisie", sorte, position);
    if (attendu.fin) break;
    exiger(lu == attendu.lu, "verdict", sorte, position);
    exiger(!lu || memesBits(valeur, attendu.valeur), "valeur", sorte, position);
    exiger(lu || valeur == kAvant, "rien n'est stocké sur un refus", sorte, position);
    position = attendu.suite;
    if (lu) continue;
    console::viderLigne();
    const std::size_t retour = texte.find('\n', position);
    position = retour == std::string_view::npos ? texte.size() : retour + 1;
  }
  (void)std::fclose(reference);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille < 3) return 0;
  const Sortes sortes(donnees[0], donnees[1]);
  const std::string_view texte(reinterpret_cast<const char*>(donnees) + 2, taille - 2);
  if ((donnees[0] & 1U) != 0) {
    // Des lectures de 1 à 7 octets passent par les bords du tampon de la console.
    const unsigned morceau = donnees[0] >> 5U;
    aLaConsole(texte, sortes, morceau == 0 ? texte.size() : morceau);
  } else {
    dansUnFichier(texte, sortes);
  }
  return 0;
}
