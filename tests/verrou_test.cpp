// Le verrou des données : deux sessions sur un même dossier, ou sur deux
// dossiers qu'un lien relie, ne tournent jamais ensemble ; un dossier qui ne
// peut pas être verrouillé refuse la session.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/messages_stockage.hpp"
#include "support/pannes.hpp"

namespace pannes {
namespace {

using essai::Fichiers;
using essai::Lancement;
using essai::Resultat;
using essai::verrouImpossible;

// La première session attend à son menu ; la seconde doit s'en aller sans rien
// lire ni écrire, puis la première enregistre comme si elle était seule.
TEST(DeuxSessions, LaSecondeSeRetireSansRienToucher) {
  const struct {
    const char* premiere;
    std::string attente;  // la première est à son menu
    const char* seconde;
    std::string sortieSeconde;
    std::string finPremiere;
    Fichiers apres;
  } table[] = {
      {"1\nmagasin\n8\n4\n", kAuMenuApresAjoutDu4, "2\n1\n0\n5\n5\n3\n101\n2\n9\n0\n", kClient,
       kMenuResponsable + kSauvegardes + kAuRevoir,
       avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n")},
      {"2\n1\n0\n100\n100\n3\n101\n2\n", kAuMenuApresDeux101, "1\nmagasin\n8\n4\n12\n",
       essai::kChoixInterface + "Vous avez choisi l'interface responsable.\n",
       kMenuClient + kAuRevoir, kRegistreCredite},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.premiere);
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
    essai::Execution premiere({.entree = cas.premiere}, dossier.chemin());
    ASSERT_TRUE(premiere.attendre({cas.attente})) << cas.premiere;

    const Resultat seconde = essai::lancer({.entree = cas.seconde, .dossier = dossier.chemin()});
    EXPECT_EQ(seconde.statut, 0);
    EXPECT_EQ(essai::visible(seconde.sortie), essai::visible(cas.sortieSeconde));
    EXPECT_EQ(essai::visible(seconde.erreur), essai::visible(essai::kDonneesOccupees));
    // La seconde n'a rien touché : donnee/ tient ce que la première a déjà
    // enregistré avant d'attendre à son menu, et rien de plus.
    essai::verifierDonnee(cas.apres, seconde);

    premiere.fermerEntree();
    const Resultat fin = premiere.recolter();
    EXPECT_EQ(fin.statut, 0);
    EXPECT_TRUE(fin.sortie.ends_with(cas.finPremiere)) << essai::visible(fin.sortie);
    essai::verifierDonnee(cas.apres, fin);

    // Le verrou part avec la session : la suivante passe.
    const Resultat apres =
        essai::lancer({.entree = "1\nmagasin\n12\n", .dossier = dossier.chemin()});
    EXPECT_EQ(essai::visible(apres.sortie),
              essai::visible(kConnecte + kMenuResponsable + kSauvegardes + kAuRevoir));
  }
}

// Un dossier donnee/ illisible, ou le vrai dossier illisible d'un lien : la
// session ne s'ouvre pas sans verrou, et rien n'est lu ni écrit.
TEST(Verrou, UnDossierQuiNePeutEtreVerrouilleRefuseLaSession) {
  const struct {
    const char* nom;
    bool parUnLien;
  } table[] = {{"donnee/ en 0300", false}, {"cible d'un lien en 0300", true}};
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.nom);
    const essai::DossierTemporaire dossier;
    ouvrirATous(dossier);
    const std::string& racine = dossier.chemin();
    const std::string ailleurs = racine + "/ailleurs/";
    Fichiers avant = kDonnees;
    if (cas.parUnLien) avant.erase("client.txt");
    ASSERT_EQ(::mkdir(ailleurs.c_str(), 0755), 0);
    const std::string enCause = cas.parUnLien ? ailleurs : std::string("donnee/");
    const std::string verrouille = cas.parUnLien ? ailleurs : racine + "/donnee";
    if (cas.parUnLien) essai::ecrireFichier(ailleurs + "client.txt", kDonnees.at("client.txt"));
    const Lancement lancement{.entree = "1\nmagasin\n8\n4\n12\n",
                              .avant = avant,
                              .preparer =
                                  [&](const std::string& donnee) {
                                    if (cas.parUnLien) {
                                      EXPECT_EQ(::symlink((ailleurs + "client.txt").c_str(),
                                                          (donnee + "/client.txt").c_str()),
                                                0);
                                    }
                                    EXPECT_EQ(::chmod(verrouille.c_str(), 0300), 0);
                                  },
                              .dossier = racine,
                              .utilisateurOrdinaire = true};
    essai::preparerDossier(lancement, racine);
    const Resultat resultat = essai::lancer(lancement);
    ASSERT_EQ(::chmod(verrouille.c_str(), 0755), 0);
    EXPECT_EQ(resultat.statut, 0) << cas.nom;
    EXPECT_EQ(
        essai::visible(resultat.sortie),
        essai::visible(essai::kChoixInterface + "Vous avez choisi l'interface responsable.\n"))
        << cas.nom;
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible(verrouImpossible(enCause, "Permission denied")))
        << cas.nom;
    essai::verifierFichiers(avant, essai::lireDossier(racine + "/donnee").fichiers);
    EXPECT_EQ(essai::lireFichier(ailleurs + "client.txt").value_or("<absent>"),
              cas.parUnLien ? kDonnees.at("client.txt") : "<absent>")
        << cas.nom;
  }
}

// Un verrou que le système refuse (ENOLCK, sur certains systèmes de fichiers
// en réseau) ne laisse pas tourner la session sans lui.
TEST(Verrou, UnVerrouRefuseParLeSystemeRefuseLaSession) {
  Resultat resultat;
  {
    const PanneInjectee panne("flock", "error=ENOLCK");
    resultat = essai::lancer({.entree = "2\n1\n0\n5\n5\n3\n101\n2\n9\n0\n", .avant = kDonnees});
  }
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(essai::visible(resultat.sortie), essai::visible(kClient));
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible(verrouImpossible("donnee/", "No locks available")));
  essai::verifierFichiers(kDonnees, resultat.apres);
}

// b/donnee/client.txt est un lien vers a/donnee/client.txt : une session dans
// a et une dans b ne tournent pas ensemble, dans un sens comme dans l'autre.
// Le refus nomme le dossier tenu : a/donnee/, atteint de b par le lien.
TEST(Verrou, UnLienVersLesDonneesDUnAutreDossierLesVerrouilleAussi) {
  for (const bool premiereDansA : {true, false}) {
    const essai::DossierTemporaire dossier;
    const std::string a = dossier.chemin() + "/a";
    const std::string b = dossier.chemin() + "/b";
    ASSERT_EQ(::mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
    essai::preparerDossier({.avant = kDonnees}, a);
    essai::preparerDossier(
        {.avant = sans({"client.txt"}),
         .preparer =
             [](const std::string& donnee) {
               EXPECT_EQ(::symlink("../../a/donnee/client.txt", (donnee + "/client.txt").c_str()),
                         0);
             }},
        b);
    essai::Execution premiere({.entree = "2\n1\n0\n100\n100\n3\n101\n2\n"}, premiereDansA ? a : b);
    ASSERT_TRUE(premiere.attendre({essai::kVousChoisissez}));
    const Resultat seconde = essai::lancer(
        {.entree = "2\n1\n0\n5\n5\n3\n101\n2\n9\n0\n", .dossier = premiereDansA ? b : a});
    EXPECT_EQ(seconde.statut, 0);
    EXPECT_EQ(essai::visible(seconde.sortie), essai::visible(kClient));
    EXPECT_EQ(essai::visible(seconde.erreur),
              essai::visible(
                  essai::donneesOccupees(premiereDansA ? "donnee/../../a/donnee/" : "donnee/")));
    premiere.fermerEntree();
    const Resultat fin = premiere.recolter();
    EXPECT_EQ(fin.statut, 0);
    EXPECT_EQ(fin.erreur, "");
    // Le crédit de la première est là, et celui de la seconde n'a pas été fait à côté.
    EXPECT_EQ(essai::lireFichier(a + "/donnee/client.txt").value_or(""), "1 13.20 0\n2 0.00 1\n")
        << (premiereDansA ? "a puis b" : "b puis a");
  }
}

// Un lien qui reste dans donnee/ ne verrouille pas deux fois le même dossier :
// la session se déroule comme sans lien.
TEST(Verrou, UnLienDansLeDossierLuiMemeNeBloquePasLaSession) {
  const Resultat resultat =
      essai::lancer({.entree = std::string("2\n1\n0\n100\n100\n") + kAjoutDeDeux101 + "9\n0\n",
                     .avant = avecRegistre(""),
                     .preparer = [](const std::string& donnee) {
                       essai::ecrireFichier(donnee + "/vrai.txt", kDonnees.at("client.txt"));
                       ::unlink((donnee + "/client.txt").c_str());
                       EXPECT_EQ(::symlink("vrai.txt", (donnee + "/client.txt").c_str()), 0);
                     }});
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(resultat.erreur, "");
  EXPECT_EQ(resultat.sortie,
            kMiseEnPlace + kMenuClient + kEcranAjout + kMenuClient + kCaisse + kAuRevoir);
  Fichiers attendus = sans({"client.txt"});
  attendus["vrai.txt"] = "1 13.20 0\n2 0.00 1\n";
  essai::verifierFichiers(attendus, resultat.apres);
}

// Les dossiers se verrouillent dans un seul ordre, par numéro (périphérique,
// inœud) croissant, quel que soit celui qui porte donnee/ : un verrou que le
// système refuse nomme toujours le premier des deux.
TEST(Verrou, LesDossiersSePrennentToujoursDansLeMemeOrdre) {
  for (const bool cibleEnPremier : {true, false}) {
    SCOPED_TRACE(cibleEnPremier ? "t/ avant donnee/" : "donnee/ avant t/");
    const essai::DossierTemporaire dossier;
    const std::string& racine = dossier.chemin();
    const std::string a = racine + "/a";
    const std::string b = racine + "/b";
    ASSERT_EQ(::mkdir(a.c_str(), 0755), 0);
    ASSERT_EQ(::mkdir(b.c_str(), 0755), 0);
    struct stat etatA {};
    struct stat etatB {};
    ASSERT_EQ(::stat(a.c_str(), &etatA), 0);
    ASSERT_EQ(::stat(b.c_str(), &etatB), 0);
    const bool aEnPremier = etatA.st_ino < etatB.st_ino;
    const std::string& premier = aEnPremier ? a : b;
    const std::string& second = aEnPremier ? b : a;
    ASSERT_EQ(::rename((cibleEnPremier ? premier : second).c_str(), (racine + "/t").c_str()), 0);
    ASSERT_EQ(::rename((cibleEnPremier ? second : premier).c_str(), (racine + "/donnee").c_str()),
              0);
    for (const char* nom : {"articles.txt", "mdp.txt"}) {
      essai::ecrireFichier(racine + "/donnee/" + nom, kDonnees.at(nom));
    }
    essai::ecrireFichier(racine + "/t/client.txt", kDonnees.at("client.txt"));
    ASSERT_EQ(::symlink("../t/client.txt", (racine + "/donnee/client.txt").c_str()), 0);
    Resultat resultat;
    {
      const PanneInjectee panne("flock", "error=ENOLCK");
      resultat = essai::lancer({.entree = "2\n", .dossier = racine});
    }
    EXPECT_EQ(resultat.statut, 0);
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible(verrouImpossible(cibleEnPremier ? "donnee/../t/" : "donnee/",
                                              "No locks available")));
  }
}

}  // namespace
}  // namespace pannes
