// Sessions tirées au hasard : dossiers de données bancals et saisies absurdes,
// pour les deux interfaces. Chaque graine donne toujours la même session, et
// chaque exécution joue les mêmes graines, quelle que soit la vitesse de la
// machine ; MAGASIN_GRAINE=N rejoue la seule graine N. MAGASIN_HASARD_SECONDES
// (60 par défaut) borne le temps accordé à chaque interface : au-delà, l'essai
// échoue plutôt que de jouer moins de graines.

#include "support/hasard.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <array>
#include <chrono>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <regex>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"

namespace {

using essai::Fichiers;
using essai::Resultat;
using essai::hasard::Donnees;
using essai::hasard::Droits;
using essai::hasard::variable;

// --- Droits ----------------------------------------------------------------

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
  const std::uint64_t premiere = rejouee.value_or(essai::hasard::premiereGraine(responsable));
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
    const essai::hasard::Session session = essai::hasard::genererSession(graine, responsable);
    const Donnees& d = session.donnees;
    const std::string& saisie = session.saisie;
    const Droits& droits = session.droits;
    const Resultat r = essai::lancer(essai::hasard::lancementDe(session));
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
