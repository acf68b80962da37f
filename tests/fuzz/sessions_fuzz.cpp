// Des sessions entières, dans le processus : le programme tel que le lance son
// main, les octets pour saisie, sur de petits fichiers de données que choisit
// le premier octet. Chaque session doit finir (banc::veillerSurLaDuree),
// laisser des fichiers qui se relisent en entier, ne jamais réécrire un
// fichier lu en partie ; une visite ne change ni le catalogue, ni le mot de
// passe, ni la ligne d'un autre client.
//
// Premier octet : bits 0-1 le catalogue, bits 2-3 le registre, bit 4 sans mot
// de passe, bit 5 un aller-retour du panier au lieu d'une saisie libre (voir
// allerRetour), bits 6-7 ses variantes.

#include <array>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "app/commun/tableaux.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/stockage/chemins.hpp"
#include "app/stockage/suivi.hpp"
#include "banc.hpp"
#include "support/entree_memoire.hpp"

// Le main du programme, compilé sous ce nom dans la cible (CMakeLists.txt).
int lancerMagasin();

namespace {

using Fichier = std::optional<std::string>;  // absent : pas de fichier

std::string centLignes(const char* format, double pas) {
  std::string texte;
  for (int i = 1; i <= TAILLE_MAX; ++i) {
    std::array<char, 96> ligne{};
    (void)std::snprintf(ligne.data(), ligne.size(), format, i, pas * i, i % 3);
    texte += ligne.data();
  }
  return texte;
}

Fichier catalogue(unsigned choix) {
  switch (choix & 3U) {
    case 0:
      return "\t 101\t  1.20\t 2.50\t 3.99\n\t 102\t  0.50\t 0.75\t 12.50\n"
             "\t 103\t  10.00\t 40.00\t 89.90\n\t 104\t  0.25\t 0.30\t 1.10\n"
             "\t 105\t  3.00\t 6.00\t 24.00\n";
    case 1:
      return std::nullopt;
    case 2:
      return centLignes("\t %d\t  %.2f\t 1.00\t 2.50 %d\n", 0.25);
    default:
      return "\t 101\t  1.20\t 2.50\t 3.99\n\t 102\t  0.50\t x\n";
  }
}

Fichier registre(unsigned choix) {
  switch (choix & 3U) {
    case 0:
      return "1 12.40 0\n2 0.00 0\n3 57.25 1\n";
    case 1:
      return std::nullopt;
    case 2:
      return centLignes("%d %.2f %d\n", 1.25);
    default:
      return "1 12.40 0\n9 abc 0\n";
  }
}

struct Donnees {
  Fichier articles;
  Fichier clients;
  Fichier mdp;
};

void poser(const char* chemin, const Fichier& contenu) {
  if (contenu) {
    banc::ecrireDonnee(chemin, *contenu);
  } else {
    banc::effacerDonnee(chemin);
  }
}

Donnees lireDonnees() {
  return {banc::lireDonnee(FICHIER_ARTICLES), banc::lireDonnee(FICHIER_CLIENTS),
          banc::lireDonnee(FICHIER_MDP)};
}

struct Registre {
  int lignes = 0;
  stockage::Suivi chargement;
  std::vector<int> num = std::vector<int>(TAILLE_MAX);
  std::vector<float> cagnotte = std::vector<float>(TAILLE_MAX);
  std::vector<int> etat = std::vector<int>(TAILLE_MAX);
};

Registre chargerRegistre() {
  Registre r;
  r.lignes = charger_clients(r.num, r.cagnotte, r.etat, TAILLE_MAX, r.chargement);
  return r;
}

stockage::Lecture lectureDuCatalogue() {
  std::vector<int> ref(TAILLE_MAX);
  std::vector<float> poids(TAILLE_MAX);
  std::vector<float> volume(TAILLE_MAX);
  std::vector<float> prix(TAILLE_MAX);
  stockage::Suivi chargement;
  const int lignes = chargementArticles(ref, poids, volume, prix, TAILLE_MAX, chargement);
  banc::exiger(lignes <= TAILLE_MAX, "plus de 100 articles");
  return chargement.lecture;
}

// Ce que les chargements du programme disent des fichiers posés, avant la session.
struct Lectures {
  stockage::Lecture articles;
  stockage::Lecture clients;
};

std::string deuxDecimales(float valeur) {
  std::array<char, 64> texte{};
  (void)std::snprintf(texte.data(), texte.size(), "%.2f", static_cast<double>(valeur));
  // -0.00 et 0.00 sont la même cagnotte.
  return std::string_view(texte.data()) == "-0.00" ? "0.00" : texte.data();
}

// Après la session : ce qui a changé se relit en entier ; ce qui était lu en
// partie n'a pas changé ; aucun temporaire ne reste.
void verifierFichiers(const Donnees& avant, const Donnees& apres, const Lectures& lectures) {
  for (const auto& entree : std::filesystem::directory_iterator("donnee")) {
    const std::string nom = entree.path().filename().string();
    banc::exiger(nom == "articles.txt" || nom == "client.txt" || nom == "mdp.txt",
                 "aucun temporaire laissé dans donnee/");
  }
  if (apres.articles != avant.articles) {
    banc::exiger(lectures.articles != stockage::Lecture::partielle,
                 "un catalogue lu en partie n'est pas réécrit");
    banc::exiger(lectureDuCatalogue() == stockage::Lecture::entiere,
                 "le catalogue réécrit se relit en entier");
  }
  if (apres.clients != avant.clients) {
    banc::exiger(lectures.clients != stockage::Lecture::partielle,
                 "un registre lu en partie n'est pas réécrit");
    banc::exiger(chargerRegistre().chargement.lecture == stockage::Lecture::entiere,
                 "le registre réécrit se relit en entier");
  }
  if (apres.mdp != avant.mdp) {
    banc::exiger(apres.mdp.has_value(), "le mot de passe n'est pas effacé");
    std::array<char, 1> rien{};
    banc::exiger(decodageMDP(std::span(rien).first(0)) != -1, "le mot de passe réécrit se relit");
  }
}

// Une visite ne touche qu'à la cagnotte d'une ligne du registre.
void verifierVisite(const Donnees& avant, const Donnees& apres, const Registre& registreAvant) {
  banc::exiger(apres.articles == avant.articles, "une visite ne change pas le catalogue");
  banc::exiger(apres.mdp == avant.mdp, "une visite ne change pas le mot de passe");
  if (apres.clients == avant.clients) return;
  const Registre registreApres = chargerRegistre();
  banc::exiger(registreApres.lignes == registreAvant.lignes, "une visite garde chaque client");
  int changees = 0;
  for (std::size_t i = 0; i < static_cast<std::size_t>(registreApres.lignes); ++i) {
    banc::exiger(registreApres.num[i] == registreAvant.num[i] &&
                     registreApres.etat[i] == registreAvant.etat[i],
                 "une visite ne change ni numéro ni état");
    changees += registreApres.cagnotte[i] != registreAvant.cagnotte[i] ? 1 : 0;
  }
  banc::exiger(changees <= 1, "une visite ne change que la ligne de son client");
}

// Lance une session sur `donnees` avec `saisie` ; rend la sortie standard.
std::string session(const Donnees& donnees, std::string_view saisie, bool verifierUneVisite) {
  poser(FICHIER_ARTICLES, donnees.articles);
  poser(FICHIER_CLIENTS, donnees.clients);
  poser(FICHIER_MDP, donnees.mdp);
  const Lectures lectures{lectureDuCatalogue(), chargerRegistre().chargement.lecture};
  const Registre registreAvant = chargerRegistre();
  std::string sortie;
  {
    const banc::SignauxGardes signaux;
    const banc::Chronometre chronometre;
    banc::SortieGardee gardee;
    const essai::EntreeMemoire entree(saisie);
    banc::exiger(lancerMagasin() == 0, "le programme rend 0");
    sortie = gardee.sortie();
  }
  const Donnees apres = lireDonnees();
  verifierFichiers(donnees, apres, lectures);
  const bool visite = sortie.find("Vous avez choisi l'interface client.") != std::string::npos;
  const bool responsable =
      sortie.find("Vous avez choisi l'interface responsable.") != std::string::npos;
  if (!visite && !responsable) {
    banc::exiger(apres.articles == donnees.articles && apres.clients == donnees.clients &&
                     apres.mdp == donnees.mdp,
                 "sans interface choisie, rien n'est écrit");
  }
  if (visite && verifierUneVisite) verifierVisite(donnees, apres, registreAvant);
  return sortie;
}

unsigned lire(std::string_view octets, std::size_t debut, std::size_t nombre) {
  unsigned valeur = 0;
  for (std::size_t i = debut; i < debut + nombre; ++i) {
    valeur = valeur << 8U | (i < octets.size() ? static_cast<unsigned char>(octets[i]) : 0U);
  }
  return valeur;
}

// Une cagnotte relue d'un fichier (0 à 22 767,99 €) ; un article ajouté au
// panier, sa quantité changée puis remise (bit 6), puis retiré ; la cagnotte
// enregistrée est celle d'avant, au centime, comme le dit le README. Bit 7 :
// la cagnotte est suspendue.
void allerRetour(std::uint8_t options, std::string_view octets) {
  const unsigned centimes = lire(octets, 0, 3) % 2276800U;
  const unsigned prixCentimes = 1 + lire(octets, 3, 3) % 10000000U;
  const float prix = static_cast<float>(prixCentimes) / 100.0f;
  // Au plus la ligne de 100 000 € que la caisse admet, en simple précision.
  const auto quantiteAdmise = [prix](unsigned q) {
    while (q > 1 && prix * static_cast<float>(q) > 100000.0f) q = q * 3 / 4;
    return q;
  };
  const unsigned quantite = quantiteAdmise(1 + lire(octets, 6, 2) % 65535U);
  const unsigned autre = quantiteAdmise(1 + lire(octets, 8, 2) % 65535U);
  const int etat = (options & 0x80U) != 0 ? 1 : 0;

  std::array<char, 128> texte{};
  (void)std::snprintf(texte.data(), texte.size(), "\t 7\t  1.00\t 1.00\t %u.%02u\n",
                      prixCentimes / 100, prixCentimes % 100);
  Donnees donnees{texte.data(), {}, "pdjdvlq 3"};
  (void)std::snprintf(texte.data(), texte.size(), "1 %u.%02u %d\n2 3.00 0\n", centimes / 100,
                      centimes % 100, etat);
  donnees.clients = texte.data();
  const std::string avant = deuxDecimales(static_cast<float>(centimes) / 100.0f);

  std::string saisie = "2\n1\n0\n1e9\n1e9\n3\n7\n" + std::to_string(quantite) + "\n";
  if ((options & 0x40U) != 0) {
    saisie += "5\n7\n" + std::to_string(autre) + "\n5\n7\n" + std::to_string(quantite) + "\n";
  }
  saisie += "4\n7\n9\n";
  const std::string sortie = session(donnees, saisie, true);
  banc::exiger(sortie.find("Article supprimé du panier avec succès.") != std::string::npos,
               "l'aller-retour a eu lieu");
  const Registre apres = chargerRegistre();
  banc::exiger(apres.lignes == 2 && deuxDecimales(apres.cagnotte[0]) == avant,
               "ajouter puis retirer rend la cagnotte au centime");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* /*argc*/, char*** /*argv*/) {
  banc::travaillerDansUnDossierNeuf();
  banc::reserverLesSignauxAuFilPrincipal();
  banc::veillerSurLaDuree(10);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* donnees, std::size_t taille) {
  banc::rendreLesSignauxAuFilPrincipal();
  if (taille == 0) return 0;
  const std::uint8_t choix = donnees[0];
  const std::string_view suite(reinterpret_cast<const char*>(donnees) + 1, taille - 1);
  if ((choix & 0x20U) != 0) {
    allerRetour(choix, suite);
    return 0;
  }
  const Donnees fichiers{catalogue(choix), registre(choix >> 2U),
                         (choix & 0x10U) != 0 ? Fichier{} : Fichier{"pdjdvlq 3"}};
  (void)session(fichiers, suite, true);
  return 0;
}
