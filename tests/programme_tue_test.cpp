// Programme tué : rien n'est perdu de ce que la fin de l'entrée aurait
// enregistré au même point, et la session suivante efface les temporaires
// laissés, près des données comme près de la cible d'un lien.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/pannes.hpp"

namespace pannes {
namespace {

using essai::Fichiers;
using essai::Resultat;

// Tué pendant qu'il attend, le programme a déjà écrit ce que la fin de
// l'entrée aurait enregistré au même point, et ne laisse aucun temporaire.
TEST(TueEnPleineSession, CeQueLaFinDeLEntreeEcriraitEstDejaEcrit) {
  const struct {
    const char* entree;
    std::string fin;  // la fin de la sortie quand il attend, qui n'y paraît qu'une fois
  } table[] = {
      // responsable après changements
      {"1\nmagasin\n5\n7\n1\n1\n1\n8\n50\n10\n2\n0\n",
       "Le client 2 a été supprimé.\n" + kMenuResponsable},
      // au décalage du nouveau mot de passe
      {"1\nmagasin\n11\n0\nnouveau\nnouveau\n", essai::kQuestionDecalage},
      // client après un ajout
      {"2\n1\n0\n100\n100\n3\n101\n4\n", "Charge Actuelle: 4.80 kg\n" + kMenuClient},
      // client à la caisse
      {"2\n1\n1\n5\n100\n100\n3\n102\n3\n9\n", essai::kQuestionCagnotte},
  };
  for (const auto& [entree, fin] : table) {
    SCOPED_TRACE(entree);
    const Resultat resultat = essai::lancer(
        {.entree = entree, .avant = kDonnees, .interrompre = essai::Interruption{SIGKILL, {fin}}});
    EXPECT_FALSE(resultat.attenteManquee) << entree << essai::visible(resultat.sortie);
    EXPECT_EQ(resultat.signal, SIGKILL) << entree;
    const Resultat finie = essai::lancer({.entree = entree, .avant = kDonnees});
    essai::verifierFichiers(finie.apres, resultat.apres);
  }
}

// Une sauvegarde tuée en chemin laisse son temporaire : la session suivante,
// sous le verrou, efface ceux que le programme nomme ainsi, et rien d'autre.
TEST(TueEnPleineSession, LesTemporairesOubliesSontEffaces) {
  Fichiers avant = kDonnees;
  for (const char* nom :
       {".client.txt.sauvegarde-magasin-Ab12Zz", ".articles.txt.sauvegarde-magasin-000000",
        ".mdp.txt.sauvegarde-magasin-zzzzzz"}) {
    avant[nom] = "1 99.00 0\n";
  }
  // Les fichiers d'une personne, même cachés à côté des données, restent.
  Fichiers gardes;
  for (const char* nom :
       {".client.txt.sauvegarde-magasin-abc", ".client.txt.sauvegarde-magasin-Ab12Zz7",
        ".autre.txt.sauvegarde-magasin-Ab12Zz", "client.txt.sauvegarde-magasin-Ab12Zz",
        ".client.txt.sauvegarde-magasin-Ab-2Zz", ".client.txt.Ab12Zz", ".client.txt.backup",
        ".articles.txt.2024v1", ".mdp.txt.ancien", "notes.txt",
        // Presque le nom : un autre premier caractère, un autre séparateur, un
        // autre mot de la même longueur, un dernier caractère qui n'est ni
        // lettre ni chiffre.
        "_client.txt.sauvegarde-magasin-Ab12Zz", ".client.txt_sauvegarde-magasin-Ab12Zz",
        ".client.txt.copie-de-sauvegarde202412", ".client.txt.sauvegarde-magasin-Ab12Z~"}) {
    gardes[nom] = "à garder\n";
  }
  avant.insert(gardes.begin(), gardes.end());
  Fichiers apres = kDonnees;
  apres.insert(gardes.begin(), gardes.end());
  const Resultat resultat = essai::lancer(
      {.entree = "2\n1\n0\n5\n5\n9\n0\n",
       .avant = avant,
       .preparer = [](const std::string& donnee) {
         // Un dossier au nom d'un temporaire n'est pas un temporaire.
         EXPECT_EQ(::mkdir((donnee + "/.client.txt.sauvegarde-magasin-Dossie").c_str(), 0755), 0);
       }});
  EXPECT_EQ(resultat.statut, 0);
  essai::verifierDonnee(apres, resultat);
}

// Tuée pendant sa sauvegarde (au fsync du temporaire), la session laisse un
// temporaire caché, au nom que le démarrage suivant reconnaît et efface.
TEST(TueEnPleineSession, UnTemporaireLaisseEstCacheEtLaSessionSuivanteLEfface) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  {
    const PanneInjectee panne("fsync", "signal=SIGKILL:when=1");
    (void)essai::lancer({.entree = "1\nmagasin\n8\n4\n12\n", .dossier = dossier.chemin()});
  }
  Fichiers laisses = essai::lireDossier(dossier.chemin() + "/donnee").fichiers;
  std::string temporaire;
  for (const auto& [nom, contenu] : laisses) {
    if (kDonnees.count(nom) != 0) continue;
    EXPECT_EQ(temporaire, "") << "deux fichiers de plus : " << temporaire << " et " << nom;
    temporaire = nom;
  }
  const std::string prefixe = ".articles.txt.sauvegarde-magasin-";
  EXPECT_TRUE(temporaire.starts_with(prefixe) && temporaire.size() == prefixe.size() + 6)
      << temporaire;
  laisses.erase(temporaire);
  essai::verifierFichiers(kDonnees, laisses);
  const Resultat suivante = essai::lancer({.entree = "2\n", .dossier = dossier.chemin()});
  EXPECT_EQ(suivante.statut, 0);
  essai::verifierFichiers(kDonnees, suivante.apres);
}

// Les temporaires d'une sauvegarde tuée à travers un lien sont dans le dossier
// de la cible : la session suivante les y efface, mais rien de ce qui n'est
// pas un fichier ordinaire de l'utilisateur.
TEST(TueEnPleineSession, LesTemporairesSontEffacesAussiPresDeLaCibleDUnLien) {
  const essai::DossierTemporaire dossier;
  const std::string& racine = dossier.chemin();
  const std::string ailleurs = racine + "/ailleurs/";
  ASSERT_EQ(::mkdir(ailleurs.c_str(), 0755), 0);
  essai::ecrireFichier(ailleurs + "registre.txt", kDonnees.at("client.txt"));
  essai::ecrireFichier(ailleurs + ".registre.txt.sauvegarde-magasin-Ab12Zz", "1 99.00 0\n");
  essai::ecrireFichier(ailleurs + ".client.txt.sauvegarde-magasin-Ab12Zz", "à garder\n");
  // Le temporaire d'un autre utilisateur ne se pose qu'en root.
  const bool root = ::geteuid() == 0;
  if (root) {
    essai::ecrireFichier(ailleurs + ".registre.txt.sauvegarde-magasin-Autre1", "à quelqu'un\n");
    ASSERT_EQ(::chown((ailleurs + ".registre.txt.sauvegarde-magasin-Autre1").c_str(), 1234, 1234),
              0);
  }
  essai::preparerDossier(
      {.avant = sans({"client.txt"}),
       .preparer =
           [](const std::string& donnee) {
             lierLeRegistreAilleurs(donnee);
             // Ni un lien, ni un tube au nom d'un temporaire.
             EXPECT_EQ(::symlink("articles.txt",
                                 (donnee + "/.articles.txt.sauvegarde-magasin-Lien00").c_str()),
                       0);
             EXPECT_EQ(::mkfifo((donnee + "/.mdp.txt.sauvegarde-magasin-Tube00").c_str(), 0644), 0);
           }},
      racine);
  const Resultat resultat = essai::lancer({.entree = "2\n1\n0\n5\n5\n9\n0\n", .dossier = racine});
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(resultat.erreur, "");
  const Fichiers restes = essai::lireDossier(ailleurs).fichiers;
  Fichiers attendus = {
      {".client.txt.sauvegarde-magasin-Ab12Zz", "à garder\n"},
      {".registre.txt.sauvegarde-magasin-Autre1", "à quelqu'un\n"},
      {"registre.txt", kDonnees.at("client.txt")},
  };
  if (!root) attendus.erase(".registre.txt.sauvegarde-magasin-Autre1");
  essai::verifierFichiers(attendus, restes);
  struct stat etat {};
  EXPECT_EQ(::lstat((racine + "/donnee/.articles.txt.sauvegarde-magasin-Lien00").c_str(), &etat),
            0);
  EXPECT_EQ(::lstat((racine + "/donnee/.mdp.txt.sauvegarde-magasin-Tube00").c_str(), &etat), 0);
  if (!root) GTEST_SKIP() << "le temporaire d'un autre utilisateur ne se pose qu'en root";
}

// Des liens qui mènent dans donnee/ même, sous d'autres noms : le dossier est
// le même, ses trois noms et ceux des cibles y sont nettoyés ensemble.
TEST(TueEnPleineSession, LesTemporairesDesCiblesDansLeDossierMemeSontEffaces) {
  const essai::DossierTemporaire dossier;
  const std::string& racine = dossier.chemin();
  essai::preparerDossier(
      {.avant = {{"catalogue.txt", kDonnees.at("articles.txt")},
                 {"registre.txt", kDonnees.at("client.txt")},
                 {"secret.txt", kDonnees.at("mdp.txt")},
                 {".catalogue.txt.sauvegarde-magasin-Ab12Zz", "tué\n"},
                 {".registre.txt.sauvegarde-magasin-Ab12Zz", "tué\n"},
                 {".secret.txt.sauvegarde-magasin-Ab12Zz", "tué\n"},
                 {".client.txt.sauvegarde-magasin-Ab12Zz", "tué\n"},
                 {".autre.txt.sauvegarde-magasin-Ab12Zz", "à garder\n"}},
       .preparer =
           [](const std::string& donnee) {
             EXPECT_EQ(::symlink("catalogue.txt", (donnee + "/articles.txt").c_str()), 0);
             EXPECT_EQ(::symlink("registre.txt", (donnee + "/client.txt").c_str()), 0);
             EXPECT_EQ(::symlink("secret.txt", (donnee + "/mdp.txt").c_str()), 0);
           }},
      racine);
  const Resultat resultat = essai::lancer({.entree = "2\n", .dossier = racine});
  EXPECT_EQ(resultat.statut, 0);
  const Fichiers attendus = {
      {".autre.txt.sauvegarde-magasin-Ab12Zz", "à garder\n"},
      {"catalogue.txt", kDonnees.at("articles.txt")},
      {"registre.txt", kDonnees.at("client.txt")},
      {"secret.txt", kDonnees.at("mdp.txt")},
  };
  essai::verifierFichiers(attendus, essai::lireDossier(racine + "/donnee").fichiers);
}

}  // namespace
}  // namespace pannes
