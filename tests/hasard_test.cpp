// Sessions tirées au hasard : dossiers de données bancals et saisies absurdes,
// pour les deux interfaces. Chaque graine donne toujours la même session, et
// chaque exécution joue les mêmes graines, quelle que soit la vitesse de la
// machine ; MAGASIN_GRAINE=N rejoue la seule graine N. MAGASIN_HASARD_SECONDES
// (60 par défaut) borne le temps accordé à chaque interface : au-delà, l'essai
// échoue plutôt que de jouer moins de graines.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"

namespace {

using essai::Fichiers;
using essai::Resultat;

class Tirage {
 public:
  explicit Tirage(std::uint64_t graine) : moteur_(graine) {}

  int entre(int bas, int haut) { return std::uniform_int_distribution<int>(bas, haut)(moteur_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(moteur_); }
  template <typename T>
  const T& parmi(const std::vector<T>& valeurs) {
    return valeurs[static_cast<std::size_t>(entre(0, static_cast<int>(valeurs.size()) - 1))];
  }

  std::string reel() {
    static const std::vector<std::string> speciaux = {"0",     "0.01", "-1",   "-0.5",   "3.456",
                                                      "1e6",   "1e30", "12.5", "100000", "0.125",
                                                      "99.99", "7",    "2.5",  "1e-3"};
    if (chance(0.4)) return parmi(speciaux);
    return std::to_string(entre(0, 20000) / 100.0);
  }

  std::string motAuHasard(int longueur) {
    static const char lettres[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!";
    std::string mot;
    for (int i = 0; i < longueur; ++i) mot += lettres[entre(0, sizeof lettres - 2)];
    return mot;
  }

 private:
  std::mt19937_64 moteur_;
};

// --- Dossiers de données ---------------------------------------------------

struct Donnees {
  Fichiers fichiers;
  std::vector<int> refs;
  std::vector<int> nums;
  std::string motDePasse;  // en clair, vide s'il n'y en a pas de valable
};

std::string separateur(Tirage& t) { return t.parmi<std::string>({" ", "\t", "\n", "  \n\t"}); }

// Ce qu'un fichier tapé à la main ou mal copié peut avoir : une marque
// d'ordre au début, un octet nul, un nombre hors de portée, une fin coupée.
std::string abimer(Tirage& t, std::string texte) {
  if (texte.empty() || !t.chance(0.15)) return texte;
  const auto ou = static_cast<std::size_t>(t.entre(0, static_cast<int>(texte.size()) - 1));
  switch (t.entre(0, 4)) {
    case 0:
      return "\xEF\xBB\xBF" + texte;
    case 1:
      return texte.insert(ou, 1, '\0');
    case 2:
      return texte + "99999999999 1 1 1\n";
    case 3:
      return texte + "1 1e39 1 1\n";
    default:
      return texte.substr(0, ou);
  }
}

std::string genererArticles(Tirage& t, Donnees& d) {
  const int lignes = t.parmi<int>({0, 1, 3, t.entre(1, 30), 99, 100, 101});
  std::string texte;
  for (int i = 0; i < lignes; ++i) {
    const int ref = t.chance(0.1) ? t.parmi<int>({-5, 0, 2147483647, -2147483647}) : t.entre(1, 60);
    d.refs.push_back(ref);
    if (t.chance(0.7)) {
      texte += "\t " + std::to_string(ref) + "\t  " + t.reel() + "\t " + t.reel() + "\t " +
               t.reel() + "\n";
    } else {
      texte += std::to_string(ref) + separateur(t) + t.reel() + separateur(t) + t.reel() +
               separateur(t) + t.reel() + separateur(t);
    }
  }
  if (t.chance(0.1)) texte += t.parmi<std::string>({"x\n", "1 2 abc 3\n", "5 1.0\n"});
  return abimer(t, texte);
}

std::string genererClients(Tirage& t, Donnees& d) {
  const int lignes = t.parmi<int>({0, 1, 2, t.entre(1, 20), 100, 101});
  std::string texte;
  for (int i = 0; i < lignes; ++i) {
    const int num = t.chance(0.1) ? t.parmi<int>({-3, 0, 2147483647}) : t.entre(1, 40);
    d.nums.push_back(num);
    texte += std::to_string(num) + separateur(t) + t.reel() + separateur(t) +
             std::to_string(t.parmi<int>({0, 0, 1, 2, -1})) + "\n";
  }
  if (t.chance(0.1)) texte += t.parmi<std::string>({"7 abc 0\n", "8\n"});
  return abimer(t, texte);
}

// Mots de passe décalés à la main, pas par le programme : une erreur de son
// décalage ne peut pas se retrouver des deux côtés. Lettres seules décalées,
// casse gardée ; 2147483647 vaut 23 modulo 26, 1000 en vaut 12.
struct MotDePasse {
  const char* clair;
  int decalage;
  const char* decale;
};

const std::vector<MotDePasse> kMotsDePasse = {
    {"magasin", 3, "pdjdvlq"},
    {"Patron", 0, "Patron"},
    {"Zz9!", 1, "Aa9!"},
    {"abcXYZ", 25, "zabWXY"},
    {"Caisse2024", 26, "Caisse2024"},
    {"az-AZ_09", 27, "ba-BA_09"},
    {"Mot.De.Passe!", 2147483647, "Jlq.Ab.Mxppb!"},
    {"ABCDEFGHIJklmnop1234", 13, "NOPQRSTUVWxyzabc1234"},  // 20 octets, le plus long admis
    {"x", 1000, "j"},
    {"#42$", 5, "#42$"},
};

Donnees genererDonnees(Tirage& t) {
  Donnees d;
  if (!t.chance(0.1)) d.fichiers["articles.txt"] = genererArticles(t, d);
  if (!t.chance(0.1)) d.fichiers["client.txt"] = genererClients(t, d);
  if (t.chance(0.85)) {
    const MotDePasse& mdp = t.parmi(kMotsDePasse);
    d.motDePasse = mdp.clair;
    d.fichiers["mdp.txt"] = std::string(mdp.decale) + " " + std::to_string(mdp.decalage);
  } else if (t.chance(0.5)) {
    d.fichiers["mdp.txt"] = t.parmi<std::string>({"", "abc", "abc xyz", t.motAuHasard(25) + " 1"});
  }
  return d;
}

// Ce que l'utilisateur peut faire du dossier et des fichiers : tiré à part,
// d'une graine voisine, pour que chaque graine garde ses données et sa saisie.
struct Droits {
  bool commePersonne = false;  // lancé comme l'utilisateur ordinaire
  mode_t dossier = 0;          // 0 : donnee/ en 0755
  std::map<std::string, mode_t> fichiers;
};

Droits genererDroits(std::uint64_t graine, const Donnees& d) {
  Tirage t(graine ^ 0x5eedd801U);
  Droits droits;
  if (!t.chance(0.25)) return droits;
  droits.commePersonne = t.chance(0.6);
  if (droits.commePersonne && t.chance(0.3)) {
    droits.dossier = static_cast<mode_t>(t.parmi<int>({0300, 0500}));
  }
  for (const auto& [nom, contenu] : d.fichiers) {
    if (t.chance(0.4)) droits.fichiers[nom] = static_cast<mode_t>(t.parmi<int>({0444, 0, 0200}));
  }
  return droits;
}

// Hors de root, le programme tourne sans privilège, tiré ou non.
bool sansPrivilege(const Droits& droits) { return droits.commePersonne || ::geteuid() != 0; }

// Un fichier que l'utilisateur ne peut pas lire, ou pas remplacer : root peut
// tout, sauf remplacer un fichier qui n'a aucun droit d'écriture.
bool intouchable(const Droits& droits, const std::string& nom) {
  if (droits.commePersonne && droits.dossier != 0) return true;
  const auto trouve = droits.fichiers.find(nom);
  if (trouve == droits.fichiers.end()) return false;
  if (sansPrivilege(droits)) return (trouve->second & 0600) != 0600;
  return (trouve->second & 0222) == 0;
}

// Le mot de passe ne peut pas être lu : aucun n'est juste.
bool motDePasseIllisible(const Droits& droits) {
  if (!sansPrivilege(droits)) return false;
  if (droits.dossier == 0300) return true;
  const auto trouve = droits.fichiers.find("mdp.txt");
  return trouve != droits.fichiers.end() && (trouve->second & 0400) == 0;
}

void appliquerDroits(const Droits& droits, const std::string& donnee) {
  for (const auto& [nom, mode] : droits.fichiers) {
    EXPECT_EQ(::chmod((donnee + "/" + nom).c_str(), mode), 0);
  }
  if (droits.dossier != 0) {
    EXPECT_EQ(::chmod(donnee.c_str(), droits.dossier), 0);
  }
}

// --- Saisies ---------------------------------------------------------------

std::string jeton(Tirage& t, const Donnees& d, int menuMax) {
  switch (t.entre(0, 11)) {
    case 0:
    case 1:
    case 2:
      return std::to_string(t.entre(0, menuMax));
    case 3:
      return d.refs.empty() ? "1" : std::to_string(t.parmi(d.refs));
    case 4:
      return d.nums.empty() ? "1" : std::to_string(t.parmi(d.nums));
    case 5:
      return std::to_string(t.entre(-2, 5));
    case 6:
      return t.reel();
    case 7:
      return t.parmi<std::string>({"abc", "-", "+", ".", "1e39", "nan", "inf", "99999999999",
                                   "-2147483649", "1,5", "12abc", "0x1p3", "é", "", "1.5"});
    case 8:
      return t.motAuHasard(t.entre(1, 25));
    case 9:
      return d.motDePasse.empty() ? "x" : d.motDePasse;
    case 10:
      return std::string(static_cast<std::size_t>(t.entre(1000, 200000)),
                         t.chance(0.5) ? '5' : 'z');
    default:
      return std::to_string(t.entre(0, 1)) + " " + std::to_string(t.entre(0, 200));
  }
}

std::string genererSaisie(Tirage& t, const Donnees& d, bool responsable) {
  std::string saisie = responsable ? "1\n" : "2\n";
  if (responsable)
    saisie += (t.chance(0.85) && !d.motDePasse.empty() ? d.motDePasse : "faux") + "\n";
  const int jetons = t.entre(0, 120);
  for (int i = 0; i < jetons; ++i) {
    saisie += jeton(t, d, responsable ? 13 : 10);
    saisie += t.chance(0.3) ? " " : "\n";
  }
  // La plupart des sessions quittent d'elles-mêmes, les autres s'arrêtent net.
  if (t.chance(0.6)) saisie += responsable ? "12\n" : "9\n0\n1\n0\n";
  if (t.chance(0.3))
    saisie.resize(static_cast<std::size_t>(t.entre(0, static_cast<int>(saisie.size()))));
  return saisie;
}

// --- Vérifications ---------------------------------------------------------

const std::string kNombre = R"((-?[0-9]+\.[0-9]{2}|-?inf|-?nan))";

// Ce que la sortie ne montre qu'une fois passée la connexion du responsable,
// ou la mise en place de la session du client.
const std::string& kBienvenue = essai::kBienvenuePatron;
const std::string& kMenu = essai::kVousChoisissez;

// Chaque ligne doit avoir exactement la forme qu'écrit le programme.
bool auFormat(const std::string& texte, const std::regex& ligne) {
  std::size_t debut = 0;
  while (debut < texte.size()) {
    const std::size_t fin = texte.find('\n', debut);
    if (fin == std::string::npos) return false;
    if (!std::regex_match(texte.substr(debut, fin - debut), ligne)) return false;
    debut = fin + 1;
  }
  return true;
}

// Vrai quand le chargement lit le texte jusqu'au bout : au plus 100
// enregistrements de `champs` ('d' un entier de 32 bits, 'f' un réel fini en
// simple précision), puis rien que des blancs. Écrit avec sscanf, sans rien du
// programme ; un octet nul arrête sscanf, mais pas le chargement.
bool luEnEntier(const std::string& texte, const std::string& champs) {
  if (texte.find('\0') != std::string::npos) return false;
  const char* curseur = texte.c_str();
  for (int enregistrements = 0;; ++enregistrements) {
    int lus = 0;
    (void)std::sscanf(curseur, " %n", &lus);
    curseur += lus;
    if (*curseur == '\0') return true;
    if (enregistrements == 100) return false;
    for (const char champ : champs) {
      lus = 0;
      if (champ == 'd') {
        long long entier = 0;
        // sscanf est la référence : c'est la grammaire même des fichiers.
        // NOLINTNEXTLINE(cert-err34-c)
        if (std::sscanf(curseur, " %lld%n", &entier, &lus) != 1 || entier < INT32_MIN ||
            entier > INT32_MAX) {
          return false;
        }
      } else {
        float reel = 0;
        // NOLINTNEXTLINE(cert-err34-c)
        if (std::sscanf(curseur, " %f%n", &reel, &lus) != 1 || !std::isfinite(reel)) return false;
      }
      curseur += lus;
    }
  }
}

struct LigneClient {
  std::string num, cagnotte, etat;
};

// Le registre tel que le programme le relit puis le réécrit.
std::vector<LigneClient> registreNormalise(const std::string& texte) {
  std::vector<LigneClient> lignes;
  const char* curseur = texte.c_str();
  int num = 0;
  float cagnotte = 0;
  int etat = 0;
  int lus = 0;
  // Un registre lu en entier : ses entiers tiennent en 32 bits.
  while (lignes.size() < 100) {
    // NOLINTNEXTLINE(cert-err34-c)
    if (std::sscanf(curseur, "%d %f %d%n", &num, &cagnotte, &etat, &lus) != 3) break;
    std::array<char, 64> solde{};
    (void)std::snprintf(solde.data(), solde.size(), "%.2f", static_cast<double>(cagnotte));
    lignes.push_back({std::to_string(num), solde.data(), std::to_string(etat)});
    curseur += lus;
  }
  return lignes;
}

std::vector<LigneClient> lignesEcrites(const std::string& texte) {
  std::vector<LigneClient> lignes;
  std::size_t debut = 0;
  while (debut < texte.size()) {
    const std::size_t fin = texte.find('\n', debut);
    const std::string ligne = texte.substr(debut, fin - debut);
    const std::size_t a = ligne.find(' ');
    const std::size_t b = ligne.rfind(' ');
    lignes.push_back({ligne.substr(0, a), ligne.substr(a + 1, b - a - 1), ligne.substr(b + 1)});
    debut = fin + 1;
  }
  return lignes;
}

// Une visite ne change que la cagnotte d'une seule ligne : celle du client.
std::string ecartRegistre(const std::string& avant, const std::string& apres) {
  const std::vector<LigneClient> attendues = registreNormalise(avant);
  const std::vector<LigneClient> obtenues = lignesEcrites(apres);
  if (attendues.size() != obtenues.size()) return "nombre de lignes du registre changé";
  int changees = 0;
  for (std::size_t i = 0; i < attendues.size(); ++i) {
    if (attendues[i].num != obtenues[i].num || attendues[i].etat != obtenues[i].etat) {
      return "ligne " + std::to_string(i) + " : numéro ou état changé";
    }
    if (attendues[i].cagnotte != obtenues[i].cagnotte) ++changees;
  }
  return changees <= 1 ? "" : "cagnotte changée sur plusieurs lignes";
}

// Le mot de passe juste ouvre le menu, tout autre est refusé. Une saisie coupée
// avant la fin de la ligne du mot de passe en tape un autre : rien à dire.
std::string ecartConnexion(const Donnees& d, const std::string& saisie, const Resultat& r) {
  const std::size_t finDuMot = saisie.find('\n', 2);
  if (finDuMot == std::string::npos) return "";
  const bool juste = !d.motDePasse.empty() && saisie.substr(2, finDuMot - 2) == d.motDePasse;
  const bool ouvert = r.sortie.find(kBienvenue) != std::string::npos;
  if (juste && !ouvert) return "mot de passe juste refusé";
  if (!juste && ouvert) return "mot de passe faux accepté";
  return "";
}

std::string verifierSession(const Donnees& d, const Droits& droits, const std::string& saisie,
                            const Resultat& r, bool responsable) {
  if (r.tempsDepasse) return "le programme attend encore (temps dépassé)";
  if (r.signal != 0) return "tué par le signal " + std::to_string(r.signal);
  if (r.statut != 0) return "statut " + std::to_string(r.statut);
  for (const char* rapport : {"AddressSanitizer", "LeakSanitizer", "runtime error:"}) {
    if (r.erreur.find(rapport) != std::string::npos) return std::string("rapport ") + rapport;
  }
  for (const auto& [nom, contenu] : r.apres) {
    if (nom.starts_with(".")) return "temporaire laissé : " + nom;
  }
  static const std::regex article("\t -?[0-9]+\t  " + kNombre + "\t " + kNombre + "\t " + kNombre);
  static const std::regex client("-?[0-9]+ " + kNombre + " -?[0-9]+");
  static const std::regex mdp(R"([^\s]{1,20} -?[0-9]+)");
  const auto apres = [&](const char* nom) -> std::optional<std::string> {
    const auto trouve = r.apres.find(nom);
    if (trouve == r.apres.end()) return std::nullopt;
    return trouve->second;
  };
  const auto avant = [&](const char* nom) -> std::optional<std::string> {
    const auto trouve = d.fichiers.find(nom);
    if (trouve == d.fichiers.end()) return std::nullopt;
    return trouve->second;
  };
  if (apres("mdp.txt") != avant("mdp.txt") &&
      !std::regex_match(apres("mdp.txt").value_or(""), mdp)) {
    return "mdp.txt mal écrit";
  }
  if (apres("articles.txt") != avant("articles.txt") &&
      !auFormat(apres("articles.txt").value_or("?"), article)) {
    return "articles.txt mal écrit";
  }
  if (apres("client.txt") != avant("client.txt") &&
      !auFormat(apres("client.txt").value_or("?"), client)) {
    return "client.txt mal écrit";
  }
  // Ce que l'utilisateur ne peut pas lire ou pas écrire reste tel quel.
  for (const char* nom : {"articles.txt", "client.txt", "mdp.txt"}) {
    if (intouchable(droits, nom) && apres(nom) != avant(nom)) {
      return std::string(nom) + " réécrit malgré ses droits ou ceux de donnee/";
    }
  }
  // Un fichier que le chargement n'a pas lu jusqu'au bout n'est jamais réécrit.
  for (const auto& [nom, champs] : {std::pair{"articles.txt", "dfff"}, {"client.txt", "dfd"}}) {
    if (avant(nom) && !luEnEntier(*avant(nom), champs) && apres(nom) != avant(nom)) {
      return std::string(nom) + " lu en partie, puis réécrit";
    }
  }
  if (responsable) {
    if (!motDePasseIllisible(droits)) return ecartConnexion(d, saisie, r);
    return r.sortie.find(kBienvenue) == std::string::npos ? ""
                                                          : "connexion sans mot de passe lisible";
  }
  if (apres("articles.txt") != avant("articles.txt")) return "la visite a touché articles.txt";
  if (apres("mdp.txt") != avant("mdp.txt")) return "la visite a touché mdp.txt";
  if (apres("client.txt") != avant("client.txt")) {
    if (!avant("client.txt") || registreNormalise(*avant("client.txt")).empty()) {
      return "registre sans client réécrit";
    }
    return ecartRegistre(*avant("client.txt"), apres("client.txt").value_or(""));
  }
  return "";
}

std::optional<std::uint64_t> variable(const char* nom) {
  const char* valeur = std::getenv(nom);
  if (valeur == nullptr || *valeur == '\0') return std::nullopt;
  return std::strtoull(valeur, nullptr, 10);
}

// Graines jouées à chaque exécution, par interface : quelques secondes sous
// les sanitizers.
constexpr int kGraines = 60;

// Parts minimales, en %, des sessions qui passent la connexion (responsable) ou
// la mise en place (client). Les graines jouées ici en passent 67 % et 58 %,
// droits tirés compris ; sur les 2000 premières de chaque interface, avant les
// droits tirés, la part la plus basse de 60 graines consécutives était de 53 %
// et 40 %. Une étape qui ne passe jamais échoue, un tirage moins heureux non.
constexpr int kPartConnexion = 40;
constexpr int kPartMiseEnPlace = 30;

void sessionsAuHasard(bool responsable) {
  const std::string& passage = responsable ? kBienvenue : kMenu;
  const char* const etape = responsable ? "la connexion" : "la mise en place";
  const int partMinimale = responsable ? kPartConnexion : kPartMiseEnPlace;
  const auto rejouee = variable("MAGASIN_GRAINE");
  const auto budget = std::chrono::seconds(variable("MAGASIN_HASARD_SECONDES").value_or(60));
  const auto debut = std::chrono::steady_clock::now();
  const std::uint64_t premiere = rejouee.value_or(responsable ? 1000000 : 0);
  const int graines = rejouee ? 1 : kGraines;
  int passees = 0;
  int finies = 0;
  int avecDroits = 0;
  for (int i = 0; i < graines; ++i) {
    if (std::chrono::steady_clock::now() - debut > budget) {
      FAIL() << "seulement " << i << " graines sur " << graines << " jouées en " << budget.count()
             << " s (MAGASIN_HASARD_SECONDES)";
    }
    const std::uint64_t graine = premiere + static_cast<std::uint64_t>(i);
    Tirage t(graine);
    const Donnees d = genererDonnees(t);
    const std::string saisie = genererSaisie(t, d, responsable);
    const Droits droits = genererDroits(graine, d);
    const Resultat r = essai::lancer(
        {.entree = saisie,
         .avant = d.fichiers,
         .preparer = [&](const std::string& donnee) { appliquerDroits(droits, donnee); },
         .utilisateurOrdinaire = droits.commePersonne,
         .secondes = 20});
    if (droits.commePersonne || !droits.fichiers.empty()) ++avecDroits;
    const std::string ecart = verifierSession(d, droits, saisie, r, responsable);
    ASSERT_EQ(ecart, "") << "graine " << graine << " (MAGASIN_GRAINE=" << graine
                         << " pour la rejouer) ; saisie de " << saisie.size()
                         << " octets : " << essai::visible(saisie.substr(0, 400))
                         << "\nerreur standard : " << essai::visible(r.erreur.substr(0, 2000));
    if (r.sortie.find(passage) != std::string::npos) ++passees;
    if (r.sortie.find("Au revoir !") != std::string::npos) ++finies;
  }
  if (rejouee) {
    std::printf(
        "1 session (%d passe %s, %d jusqu'à « Au revoir ! », %d avec des droits tirés), "
        "graine %llu\n",
        passees, etape, finies, avecDroits, static_cast<unsigned long long>(premiere));
    return;
  }
  std::printf(
      "%d sessions (%d passent %s, %d jusqu'à « Au revoir ! », %d avec des droits tirés), "
      "graines %llu à %llu\n",
      graines, passees, etape, finies, avecDroits, static_cast<unsigned long long>(premiere),
      static_cast<unsigned long long>(premiere + static_cast<std::uint64_t>(graines) - 1));
  EXPECT_GE(passees * 100, partMinimale * graines)
      << passees << " sessions sur " << graines << " passent " << etape << ", moins de "
      << partMinimale << " %";
}

TEST(Hasard, SessionsDuClient) { sessionsAuHasard(false); }

TEST(Hasard, SessionsDuResponsable) { sessionsAuHasard(true); }

}  // namespace
