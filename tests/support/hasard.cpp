/*
 * Draws a whole session from one seed: damaged data files, absurd typed input and reduced rights.
 * Data and input share one Tirage, so adding, removing or moving a draw changes what follows it
 * for the same seed. The data step records the references, client numbers and clear password it
 * used, and the input step picks from them so that some tokens hit existing records. Rights use
 * their own generator, and the finished session becomes a Lancement whose preparer applies them.
 */
#include "support/hasard.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>

namespace essai::hasard {

// The other 60% of draws are hundredths from 0 to 200, printed with six decimals: 1234 gives
// "12.340000".
std::string Tirage::reel() {
  static const std::vector<std::string> speciaux = {"0",     "0.01", "-1",   "-0.5",   "3.456",
                                                    "1e6",   "1e30", "12.5", "100000", "0.125",
                                                    "99.99", "7",    "2.5",  "1e-3"};
  if (chance(0.4)) return parmi(speciaux);
  return std::to_string(entre(0, 20000) / 100.0);
}

std::string Tirage::motAuHasard(int longueur) {
  static const char lettres[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789!";
  std::string mot;
  // sizeof counts the terminating null, so minus 2 is the index of '!': 64 - 2 = 62.
  for (int i = 0; i < longueur; ++i) mot += lettres[entre(0, sizeof lettres - 2)];
  return mot;
}

namespace {

// --- Dossiers de données ---------------------------------------------------

std::string separateur(Tirage& t) { return t.parmi<std::string>({" ", "\t", "\n", "  \n\t"}); }

// Ce qu'un fichier tapé à la main ou mal copié peut avoir : une marque
// d'ordre au début, un octet nul, un nombre hors de portée, une fin coupée.
std::string abimer(Tirage& t, std::string texte) {
  // An empty text must return before the position is drawn, since its range would be 0 to -1.
  if (texte.empty() || !t.chance(0.15)) return texte;
  const auto ou = static_cast<std::size_t>(t.entre(0, static_cast<int>(texte.size()) - 1));
  // 99999999999 does not fit a 32-bit int and 1e39 exceeds the largest float, about 3.4e38. The
  // default cut can fall at 0 and leave an empty file.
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
  // 99, 100 and 101 straddle the limit of 100 records quoted by tablePleine. The inner entre is
  // drawn even when another count is chosen.
  const int lignes = t.parmi<int>({0, 1, 3, t.entre(1, 30), 99, 100, 101});
  std::string texte;
  for (int i = 0; i < lignes; ++i) {
    const int ref = t.chance(0.1) ? t.parmi<int>({-5, 0, 2147483647, -2147483647}) : t.entre(1, 60);
    // Recorded before abimer runs, so a reference may belong to a record that was later cut off.
    // Duplicates stay, which makes repeated references likelier in the input.
    d.refs.push_back(ref);
    if (t.chance(0.7)) {
      texte += "\t " + std::to_string(ref) + "\t  " + t.reel() + "\t " + t.reel() + "\t " +
               t.reel() + "\n";
    } else {
      // Separators may hold a newline or none at all, so one record can span several lines and two
      // records can share one.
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

// The shifts cover 0, a full turn and wraparound: 27 acts as 1, so "az-AZ_09" becomes "ba-BA_09"
// with its digits and signs untouched.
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

}  // namespace

Donnees genererDonnees(Tirage& t) {
  Donnees d;
  if (!t.chance(0.1)) d.fichiers["articles.txt"] = genererArticles(t, d);
  if (!t.chance(0.1)) d.fichiers["client.txt"] = genererClients(t, d);
  if (t.chance(0.85)) {
    const MotDePasse& mdp = t.parmi(kMotsDePasse);
    d.motDePasse = mdp.clair;
    d.fichiers["mdp.txt"] = std::string(mdp.decale) + " " + std::to_string(mdp.decalage);
  } else if (t.chance(0.5)) {
    // motDePasse stays empty here, which tells the input step that no password is valid. The last
    // choice has a proper shape, but its 25 characters exceed the 20 admitted. In the remaining
    // 7.5% of cases the file is absent.
    d.fichiers["mdp.txt"] = t.parmi<std::string>({"", "abc", "abc xyz", t.motAuHasard(25) + " 1"});
  }
  return d;
}

Droits genererDroits(std::uint64_t graine, const Donnees& d) {
  Tirage t(graine ^ 0x5eedd801U);
  Droits droits;
  if (!t.chance(0.25)) return droits;
  droits.commePersonne = t.chance(0.6);
  if (droits.commePersonne && t.chance(0.3)) {
    // 0300 lets the owner enter and write but not list; 0500 lets him list and enter but not
    // create or remove names.
    droits.dossier = static_cast<mode_t>(t.parmi<int>({0300, 0500}));
  }
  for (const auto& [nom, contenu] : d.fichiers) {
    if (t.chance(0.4)) droits.fichiers[nom] = static_cast<mode_t>(t.parmi<int>({0444, 0, 0200}));
  }
  return droits;
}

void appliquerDroits(const Droits& droits, const std::string& donnee) {
  for (const auto& [nom, mode] : droits.fichiers) {
    EXPECT_EQ(::chmod((donnee + "/" + nom).c_str(), mode), 0);
  }
  // Zero means "leave the folder alone", so mode 0 cannot be requested for it, unlike for a file,
  // where 0 removes every right.
  if (droits.dossier != 0) {
    EXPECT_EQ(::chmod(donnee.c_str(), droits.dossier), 0);
  }
}

namespace {

// --- Saisies ---------------------------------------------------------------

std::string jeton(Tirage& t, const Donnees& d, int menuMax) {
  // Twelve equal outcomes, three of them menu choices, so a quarter of the tokens can move through
  // the menus.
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
      // One unbroken run of up to 200000 identical characters, either all digits or all letters.
      return std::string(static_cast<std::size_t>(t.entre(1000, 200000)),
                         t.chance(0.5) ? '5' : 'z');
    default:
      return std::to_string(t.entre(0, 1)) + " " + std::to_string(t.entre(0, 200));
  }
}

}  // namespace

std::string genererSaisie(Tirage& t, const Donnees& d, bool responsable) {
  std::string saisie = responsable ? "1\n" : "2\n";
  if (responsable)
    saisie += (t.chance(0.85) && !d.motDePasse.empty() ? d.motDePasse : "faux") + "\n";
  const int jetons = t.entre(0, 120);
  for (int i = 0; i < jetons; ++i) {
    saisie += jeton(t, d, responsable ? 13 : 10);
    // A space leaves the next token on the same line, so one line may answer several prompts.
    saisie += t.chance(0.3) ? " " : "\n";
  }
  // La plupart des sessions quittent d'elles-mêmes, les autres s'arrêtent net.
  if (t.chance(0.6)) saisie += responsable ? "12\n" : "9\n0\n1\n0\n";
  // The cut comes after the quitting lines are added and may remove them, split a token or leave
  // nothing at all.
  if (t.chance(0.3))
    saisie.resize(static_cast<std::size_t>(t.entre(0, static_cast<int>(saisie.size()))));
  return saisie;
}

Session genererSession(std::uint64_t graine, bool responsable) {
  Session session;
  Tirage t(graine);
  // The data must come first: the input reuses its references and password, and the rights are
  // drawn for its file names.
  session.donnees = genererDonnees(t);
  session.saisie = genererSaisie(t, session.donnees, responsable);
  session.droits = genererDroits(graine, session.donnees);
  return session;
}

Lancement lancementDe(const Session& session) {
  const Droits droits = session.droits;
  // The lambda holds its own copy of the rights, so the launch may outlive the session. Designated
  // initializers must keep the order of Lancement's fields.
  return {.entree = session.saisie,
          .avant = session.donnees.fichiers,
          .preparer = [droits](const std::string& donnee) { appliquerDroits(droits, donnee); },
          .utilisateurOrdinaire = droits.commePersonne,
          .secondes = 20};
}

std::optional<std::uint64_t> variable(const char* nom) {
  const char* valeur = std::getenv(nom);
  // An empty value counts as unset, so a caller can tell it from an explicit 0.
  if (valeur == nullptr || *valeur == '\0') return std::nullopt;
  return std::strtoull(valeur, nullptr, 10);
}

}  // namespace essai::hasard
