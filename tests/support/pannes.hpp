#pragma once

// Ce que partagent les essais des accidents d'un vrai magasin, un fichier par
// accident (disque, fichiers illisibles, verrou, signaux, programme tué,
// liens, droits, lecture seule, conflits, entrée et sortie), tous dans
// l'exécutable essais_pannes : les données de départ, les écrans attendus,
// les pannes injectées sous strace.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/execution.hpp"

namespace pannes {

// Les constantes sont dans l'en-tête (inline) : les tables de cas s'en servent
// dès leur initialisation, que celle d'un autre fichier pourrait suivre.
inline const essai::Fichiers kDonnees = {
    {"articles.txt", "\t 101\t  1.20\t 2.50\t 3.99\n\t 102\t  0.50\t 0.75\t 12.50\n"},
    {"client.txt", "1 12.40 0\n2 0.00 1\n"},
    {"mdp.txt", "pdjdvlq 3"},  // magasin
};

// --- Écrans ------------------------------------------------------------------

inline const std::string& kResponsable = essai::kConnexionResponsable;
inline const std::string kConnecte = kResponsable + essai::kBienvenuePatron;
inline const std::string kMenuResponsable = essai::kMenuResponsable + essai::kVousChoisissez;
inline const std::string& kSauvegardes = essai::kSauvegardes;
inline const std::string& kAuRevoir = essai::kAuRevoir;

inline const std::string& kClient = essai::kInterfaceClient;
inline const std::string& kMiseEnPlace = essai::kMiseEnPlaceSansBudget;
inline const std::string kMenuClient = essai::kMenuClient + essai::kVousChoisissez;
// Le client 1 (12.40) ajoute deux articles 101 ; sa cagnotte passe à 13.20.
inline const char* const kAjoutDeDeux101 = "3\n101\n2\n";
inline const std::string kEcranAjout =
    "Entrez la référence de l'article : Entrez la quantité : Contenu du panier : 101 \n"
    "Récap :\n"
    "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n"
    "101\t 2\t 1.20\t 2.50\t 3.99\t 2.40\t 5.00\t 7.98\n"
    "Prix total à payer: 7.98 euros\n"
    "Cagnotte totale : 13.20 euros\n"
    "Volume utilise : 5.00 litres\n"
    "Charge Actuelle: 2.40 kg\n";
inline const std::string kCaisse =
    "Prix total à payer: 7.98 euros\n"
    "Cagnotte totale : 13.20 euros\n" +
    essai::kQuestionCagnotte;

// Les données de départ, le registre remplacé par `registre`.
essai::Fichiers avecRegistre(const std::string& registre);

inline const essai::Fichiers kRegistreCredite = avecRegistre("1 13.20 0\n2 0.00 1\n");

// Tout ce que montrent, arrêtées à leur menu, une session du responsable qui a
// ajouté le client 4 et une visite qui a ajouté deux articles 101.
inline const std::string kAuMenuApresAjoutDu4 = kConnecte + kMenuResponsable +
                                                "\t Veuillez entrer le numéro du nouveau client\n" +
                                                kMenuResponsable;
inline const std::string kAuMenuApresDeux101 =
    kMiseEnPlace + kMenuClient + kEcranAjout + kMenuClient;

// Le nom d'un temporaire de `fichier` laissé par une sauvegarde tuée en chemin,
// tel que le programme le forme : `connu` (ce que la session connaissait du
// fichier) et `nouveau` (ce qu'elle écrivait) en empreintes, ou « direct »
// sans `connu`, et le suffixe au hasard `suffixe`.
std::string temporaire(const std::string& fichier, const std::string* connu,
                       const std::string& nouveau, const std::string& suffixe);

// Les données de départ sans les fichiers `noms`.
essai::Fichiers sans(std::initializer_list<const char*> noms);

// --- Liens, droits, copies en conflit ------------------------------------------

// donnee/client.txt devient un lien vers ../ailleurs/registre.txt, que l'essai
// pose, ou non, à côté de donnee/.
void lierLeRegistreAilleurs(const std::string& donnee);

// Un dossier de travail que l'utilisateur ordinaire peut traverser.
void ouvrirATous(const essai::DossierTemporaire& dossier);

// La copie en conflit laissée à côté de `fichier` : son nom, ou "" s'il n'y en a pas.
std::string copieEnConflit(const essai::Fichiers& fichiers, const std::string& fichier);

// --- Pannes injectées ----------------------------------------------------------

// Sous strace, un appel système du programme échoue : `appel` et l'injection,
// par exemple « fsync », « error=EIO:when=2 ». `reglages` s'ajoute à strace :
// « -P chemin » pour ne compter que les appels sur ce chemin, « -y -o
// journal » pour garder la trace ; sans injection, l'appel n'est que tracé.
class PanneInjectee {
 public:
  // Une panne, sur des appels et ce qu'ils subissent : {"link,linkat", "error=EPERM"} ;
  // une injection vide ne fait que tracer l'appel.
  struct Panne {
    std::string appels;
    std::string injection;
  };

  PanneInjectee(const std::string& appel, const std::string& injection,
                const std::string& reglages = "-o /dev/null")
      : strace_(options({{appel, injection}}, reglages)) {}
  // Plusieurs pannes à la fois. `journal` reçoit la trace des appels en panne ;
  // strace y écrit chaque appel dès son entrée, avant un délai injecté : un
  // essai y voit que le programme est arrêté dans cet appel.
  PanneInjectee(const std::vector<Panne>& pannes, const std::string& journal)
      : strace_(options(pannes, "-o " + journal)) {}

 private:
  static std::string options(const std::vector<Panne>& pannes, const std::string& reglages);

  essai::SousStrace strace_;
};

// --- La suite des tables de cas ------------------------------------------------

// Les tables de plusieurs fichiers vont dans la même suite, Pannes. Dans un
// exécutable, GoogleTest ne veut qu'une classe par nom de suite : la voici, et
// son seul essai (TEST_P) est dans disque_test.cpp.
class Pannes : public testing::TestWithParam<essai::Cas> {};

}  // namespace pannes
