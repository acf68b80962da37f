// Les fichiers de données : des octets quelconques deviennent le catalogue ou
// le registre des clients, puis chargement, sauvegarde, chargement, sauvegarde.
// Ce qui est chargé doit être ce que fscanf lit des mêmes octets, enregistrement
// par enregistrement (100 au plus) ; un fichier lu en entier est réécrit dans
// la forme du programme, que la seconde sauvegarde ne change plus (les valeurs
// gardent deux décimales : seule la première peut arrondir) ; un fichier qui
// n'a pas été lu en entier n'est jamais réécrit.
//
// Le mot de passe : le fichier se lit si fscanf y lit "%s %d" (un mot de 1 à
// 20 octets sans zéro, un entier de 32 bits), et un mot enregistré se relit.
//
// Premier octet : bit 1, le mot de passe ; sinon bit 0, le registre (1) ou le
// catalogue (0). Le reste est le fichier.

#include <algorithm>
#include <array>
#include <bit>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "app/commun/tableaux.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/stockage/chemins.hpp"
#include "app/stockage/suivi.hpp"
#include "banc.hpp"
#include "reference.hpp"

namespace {

using reference::Sorte;

// Une table chargée : une colonne par champ, en double pour les comparer toutes
// de la même façon (un float et un int y tiennent exactement).
struct Table {
  int lignes = 0;
  std::vector<std::vector<double>> colonnes;
  stockage::Suivi chargement;
  int arret = 0;  // ligne où la lecture s'est arrêtée, s'il y a lieu
};

// Ce qu'une table sait faire de son fichier.
struct Sorte_de_table {
  const char* chemin;
  std::vector<Sorte> champs;
  Table (*charger)();
  bool (*sauvegarder)(const Table&);
  std::string (*ligne)(const Table&, int);  // la forme de la sauvegarde
};

template <typename T>
std::vector<double> enDouble(const std::vector<T>& colonne, int lignes) {
  return {colonne.begin(), colonne.begin() + lignes};
}

template <typename T>
std::vector<T> depuis(const std::vector<double>& colonne) {
  std::vector<T> valeurs(TAILLE_MAX);
  for (std::size_t i = 0; i < colonne.size(); ++i) valeurs[i] = static_cast<T>(colonne[i]);
  return valeurs;
}

// Des colonnes de TAILLE_MAX lignes exactement, allouées à part : une ligne
// de trop déborde, et AddressSanitizer ou les assertions de std::span le voient.
Table chargerArticles() {
  std::vector<int> ref(TAILLE_MAX);
  std::vector<float> poids(TAILLE_MAX);
  std::vector<float> volume(TAILLE_MAX);
  std::vector<float> prix(TAILLE_MAX);
  Table table;
  table.lignes = chargementArticles(ref, poids, volume, prix, TAILLE_MAX, table.chargement);
  const int n = table.lignes < 0 ? 0 : table.lignes;
  table.colonnes = {enDouble(ref, n), enDouble(poids, n), enDouble(volume, n), enDouble(prix, n)};
  return table;
}

bool sauvegarderArticles(const Table& table) {
  stockage::Suivi suivi = table.chargement;
  return stockage::estEnregistre(
      sauvegardArticles(depuis<int>(table.colonnes[0]), depuis<float>(table.colonnes[1]),
                        depuis<float>(table.colonnes[2]), depuis<float>(table.colonnes[3]),
                        table.lignes, suivi, stockage::Moment::fin));
}

Table chargerClients() {
  std::vector<int> num(TAILLE_MAX);
  std::vector<float> cagnotte(TAILLE_MAX);
  std::vector<int> etat(TAILLE_MAX);
  Table table;
  table.lignes = charger_clients(num, cagnotte, etat, TAILLE_MAX, table.chargement);
  const int n = table.lignes < 0 ? 0 : table.lignes;
  table.colonnes = {enDouble(num, n), enDouble(cagnotte, n), enDouble(etat, n)};
  return table;
}

bool sauvegarderClients(const Table& table) {
  stockage::Suivi suivi = table.chargement;
  return stockage::estEnregistre(sauvegarde_clients(
      depuis<int>(table.colonnes[0]), depuis<float>(table.colonnes[1]),
      depuis<int>(table.colonnes[2]), table.lignes, suivi, stockage::Moment::fin));
}

std::string formater(const char* format, auto... valeurs) {
  std::array<char, 256> texte{};
  const int n = std::snprintf(texte.data(), texte.size(), format, valeurs...);
  banc::exiger(n > 0 && static_cast<std::size_t>(n) < texte.size(), "ligne trop longue");
  return {texte.data(), static_cast<std::size_t>(n)};
}

std::string ligneArticle(const Table& t, int i) {
  const auto r = static_cast<std::size_t>(i);
  return formater("\t %d\t  %.2f\t %.2f\t %.2f\n", static_cast<int>(t.colonnes[0][r]),
                  t.colonnes[1][r], t.colonnes[2][r], t.colonnes[3][r]);
}

std::string ligneClient(const Table& t, int i) {
  const auto r = static_cast<std::size_t>(i);
  return formater("%d %.2f %d\n", static_cast<int>(t.colonnes[0][r]), t.colonnes[1][r],
                  static_cast<int>(t.colonnes[2][r]));
}

const Sorte_de_table kArticles{FICHIER_ARTICLES,
                               {Sorte::entier, Sorte::reel, Sorte::reel, Sorte::reel},
                               chargerArticles,
                               sauvegarderArticles,
                               ligneArticle};
const Sorte_de_table kClients{FICHIER_CLIENTS,
                              {Sorte::entier, Sorte::reel, Sorte::entier},
                              chargerClients,
                              sauvegarderClients,
                              ligneClient};

int numeroDeLigne(std::string_view texte, std::size_t position) {
  int ligne = 1;
  for (std::size_t i = 0; i < position; ++i) ligne += texte[i] == '\n' ? 1 : 0;
  return ligne;
}

// La table que fscanf lit, champ par champ, des mêmes octets.
Table selonLaGlibc(const Sorte_de_table& sorte, std::string_view texte) {
  Table table;
  table.colonnes.resize(sorte.champs.size());
  table.chargement.lecture = stockage::Lecture::entiere;
  std::FILE* flux = fmemopen(const_cast<char*>(texte.data()), texte.size(), "r");
  if (flux == nullptr) banc::echec("fmemopen");
  std::size_t position = 0;
  for (;;) {
    const std::size_t debut = reference::sauterBlancs(texte, position);
    if (debut == texte.size()) break;
    std::vector<double> champs;
    for (const Sorte champ : sorte.champs) {
      const reference::Attendu lu = reference::lire(flux, texte, position, champ);
      if (!lu.lu) break;
      champs.push_back(lu.valeur);
      position = lu.suite;
    }
    if (champs.size() < sorte.champs.size() || table.lignes == TAILLE_MAX) {
      table.chargement.lecture = stockage::Lecture::partielle;
      table.arret = numeroDeLigne(texte, debut);
      break;
    }
    for (std::size_t c = 0; c < champs.size(); ++c) table.colonnes[c].push_back(champs[c]);
    ++table.lignes;
  }
  (void)std::fclose(flux);
  return table;
}

// Bit pour bit : 0 et -0 diffèrent.
bool memesValeurs(const Table& a, const Table& b) {
  const auto memeBits = [](double x, double y) {
    return std::bit_cast<std::uint64_t>(x) == std::bit_cast<std::uint64_t>(y);
  };
  if (a.colonnes.size() != b.colonnes.size()) return false;
  for (std::size_t c = 0; c < a.colonnes.size(); ++c) {
    if (!std::equal(a.colonnes[c].begin(), a.colonnes[c].end(), b.colonnes[c].begin(),
                    b.colonnes[c].end(), memeBits)) {
      return false;
    }
  }
  return true;
}

// Charge `texte` posé comme fichier de la table et le compare à ce qu'en lit la glibc.
Table chargerEtComparer(const Sorte_de_table& sorte, std::string_view texte,
                        banc::SortieGardee& sortie) {
  banc::ecrireDonnee(sorte.chemin, texte);
  sortie.oublier();
  Table chargee = sorte.charger();
  const Table attendue = selonLaGlibc(sorte, texte);
  banc::exiger(chargee.lignes >= 0 && chargee.lignes <= TAILLE_MAX, "plus de 100 lignes");
  banc::exiger(chargee.chargement.lecture == attendue.chargement.lecture,
               "lu en entier ou non, autrement que fscanf");
  banc::exiger(chargee.lignes == attendue.lignes, "autant de lignes que fscanf");
  banc::exiger(memesValeurs(chargee, attendue), "les valeurs que lit fscanf");
  if (attendue.chargement.lecture == stockage::Lecture::partielle) {
    const std::string arret = "arrêt à la ligne " + std::to_string(attendue.arret) + ")";
    banc::exiger(sortie.erreur().find(arret) != std::string::npos, "la ligne de l'arrêt est dite");
  }
  return chargee;
}

void essayer(const Sorte_de_table& sorte, std::string_view texte) {
  banc::SortieGardee sortie;
  const Table chargee = chargerEtComparer(sorte, texte, sortie);
  const bool enregistree = sorte.sauvegarder(chargee);
  const std::optional<std::string> sauve = banc::lireDonnee(sorte.chemin);
  banc::exiger(sauve.has_value(), "le fichier est toujours là");
  const std::string seul = std::string(std::strrchr(sorte.chemin, '/') + 1) + " ";
  banc::exiger(banc::contenuDeDonnee() == seul, "aucun temporaire laissé");
  if (chargee.chargement.lecture != stockage::Lecture::entiere) {
    banc::exiger(!enregistree, "une sauvegarde refusée le dit");
    banc::exiger(*sauve == texte, "un fichier lu en partie n'est pas réécrit");
    return;
  }
  banc::exiger(enregistree, "un fichier lu en entier est réécrit");
  std::string forme;
  for (int i = 0; i < chargee.lignes; ++i) forme += sorte.ligne(chargee, i);
  banc::exiger(*sauve == forme, "la sauvegarde a la forme du programme");

  const Table relue = chargerEtComparer(sorte, *sauve, sortie);
  banc::exiger(relue.chargement.lecture == stockage::Lecture::entiere,
               "la sauvegarde se relit en entier");
  banc::exiger(sorte.sauvegarder(relue), "la seconde sauvegarde réussit");
  banc::exiger(banc::lireDonnee(sorte.chemin) == sauve, "la seconde sauvegarde ne change rien");
}

// Le décalage de chaque lettre, pour un décalage d'au moins 0.
std::string decaler(std::string_view mot, int decalage) {
  std::string decale(mot);
  for (char& c : decale) {
    for (const char base : {'a', 'A'}) {
      if (c >= base && c <= base + 25) c = static_cast<char>(base + (c - base + decalage) % 26);
    }
  }
  return decale;
}

void essayerMotDePasse(std::string_view texte) {
  banc::SortieGardee sortie;
  banc::ecrireDonnee(FICHIER_MDP, texte);
  // Ce que lit "%s %d".
  const std::size_t debut = reference::sauterBlancs(texte, 0);
  std::size_t fin = debut;
  while (fin < texte.size() && !reference::estBlanc(texte[fin])) ++fin;
  const std::string_view mot = texte.substr(debut, fin - debut);
  std::FILE* flux = fmemopen(const_cast<char*>(texte.data()), texte.size(), "r");
  if (flux == nullptr) banc::echec("fmemopen");
  const reference::Attendu decalage = reference::lire(flux, texte, fin, Sorte::entier);
  (void)std::fclose(flux);
  const bool lisible = !mot.empty() && mot.size() <= TAILLE_MDP_MAX &&
                       mot.find('\0') == std::string_view::npos && decalage.lu;

  std::string autre = std::string(mot) + "x";  // jamais le mot de passe : trop long d'un octet
  const int verdict = decodageMDP(autre);
  banc::exiger(verdict == (lisible ? -2 : -1), "le mot de passe se lit comme \"%s %d\"");
  if (!lisible) return;

  // Un mot de lettres, de chiffres et d'autres octets, enregistré, se relit.
  const int nouveau = static_cast<int>(static_cast<long long>(decalage.valeur) % 1000);
  const int positif = nouveau < 0 ? -nouveau : nouveau;
  std::string enregistre(mot);
  banc::exiger(enregistrerMotDePasse(enregistre, positif) == 0, "le mot de passe s'enregistre");
  banc::exiger(
      banc::lireDonnee(FICHIER_MDP) == decaler(mot, positif) + " " + std::to_string(positif),
      "le mot de passe enregistré a la forme \"%s %d\"");
  std::string tape(mot);
  banc::exiger(decodageMDP(tape) == 0, "le mot de passe enregistré se relit");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  banc::travaillerDansUnDossierNeuf();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  if (taille == 0) return 0;
  const std::string_view texte(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
  if ((donnees[0] & 2U) != 0) {
    essayerMotDePasse(texte);
  } else {
    essayer((donnees[0] & 1U) != 0 ? kClients : kArticles, texte);
  }
  banc::effacerDonnee(FICHIER_MDP);
  banc::effacerDonnee(FICHIER_ARTICLES);
  banc::effacerDonnee(FICHIER_CLIENTS);
  return 0;
}
