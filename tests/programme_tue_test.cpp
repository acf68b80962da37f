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
// sous le verrou, efface ceux que le programme nomme ainsi quand rien ne s'y
// perd, et rien d'autre.
TEST(TueEnPleineSession, LesTemporairesOubliesSontEffaces) {
  const std::string& registre = kDonnees.at("client.txt");
  const std::string& catalogue = kDonnees.at("articles.txt");
  const std::string& motDePasse = kDonnees.at("mdp.txt");
  const std::string ancienMotDePasse = "abc 3";
  Fichiers avant = kDonnees;
  // Direct : entier ou non, il ne tient que des octets jamais annoncés.
  avant[temporaire("client.txt", nullptr, "1 99.00 0\n", "Ab12Zz")] = "1 99.0";
  // Le fichier tient encore ce que la session connaissait : pas d'échange.
  avant[temporaire("articles.txt", &catalogue, "\t 7\t  1.00\t 1.00\t 1.00\n", "000000")] =
      "\t 7\t  1.00\t 1.00\t 1.00\n";
  // Échangé : le fichier tient le nouveau, le reste l'ancien.
  avant[temporaire("mdp.txt", &ancienMotDePasse, motDePasse, "zzzzzz")] = ancienMotDePasse;
  // Un nom d'avant les empreintes, qui tient ce que tient son fichier.
  avant[".client.txt.sauvegarde-magasin-Ab12Zy"] = registre;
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
        ".client.txt.copie-de-sauvegarde202412", ".client.txt.sauvegarde-magasin-Ab12Z~",
        // Presque des empreintes : un mot inconnu, une empreinte trop courte.
        ".client.txt.sauvegarde-magasin-autre-0123456789abcdef1-Ab12Zz",
        ".client.txt.sauvegarde-magasin-direct-0123456789abcdef-Ab12Zz",
        // Une copie, visible : jamais un reste.
        "client.txt.conflit-20270102-093000-Ab12Zz"}) {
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
  // Tué avant d'être entier : direct.
  const std::string prefixe = ".articles.txt.sauvegarde-magasin-direct-";
  EXPECT_TRUE(temporaire.starts_with(prefixe) && temporaire.size() == prefixe.size() + 18 + 7)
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
  essai::ecrireFichier(ailleurs + temporaire("registre.txt", nullptr, "1 99.00 0\n", "Ab12Zz"),
                       "1 99.00 0\n");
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
                 {temporaire("catalogue.txt", nullptr, "tué\n", "Ab12Zz"), "tué\n"},
                 {temporaire("registre.txt", nullptr, "tué\n", "Ab12Zz"), "tué\n"},
                 {temporaire("secret.txt", nullptr, "tué\n", "Ab12Zz"), "tué\n"},
                 {temporaire("client.txt", nullptr, "tué\n", "Ab12Zz"), "tué\n"},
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

// Un reste qui tient une version qu'aucun fichier ne tient n'est jamais effacé :
// la session suivante le garde sous un nom de copie, visible, et le dit.
TEST(TueEnPleineSession, UnResteQuAucunFichierNeTientEstGardeEnCopie) {
  const std::string& registre = kDonnees.at("client.txt");
  const std::string avec4 = registre + "4 0.00 0\n";
  const std::string dAilleurs = registre + "9 1.00 0\n";
  const struct {
    const char* quoi;
    std::string fichier;  // ce que tient donnee/client.txt
    std::string reste;    // le nom du reste
    std::string contenu;  // ce qu'il tient
  } table[] = {
      {"échangé puis échangé de nouveau : la session dans le reste", dAilleurs,
       temporaire("client.txt", &registre, avec4, "Ab12Zz"), avec4},
      {"échangé, retour refusé : l'autre programme dans le reste", avec4,
       temporaire("client.txt", &registre, avec4, "Ab12Zz"), dAilleurs},
      {"un nom d'avant les empreintes, un autre contenu", registre,
       ".client.txt.sauvegarde-magasin-Ab12Zz", avec4},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    Fichiers avant = avecRegistre(cas.fichier);
    avant[cas.reste] = cas.contenu;
    const Resultat resultat = essai::lancer({.entree = "2\n", .avant = avant});
    EXPECT_EQ(resultat.statut, 0);
    const std::string copie = copieEnConflit(resultat.apres, "client.txt");
    ASSERT_NE(copie, "");
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible("\033[31mERREUR : Une sauvegarde interrompue avait laissé une version "
                             "de donnee/client.txt qu'aucun fichier ne tient : elle est gardée "
                             "dans donnee/" +
                             copie + ".\033[0m\n"));
    Fichiers attendus = avecRegistre(cas.fichier);
    attendus[copie] = cas.contenu;
    essai::verifierFichiers(attendus, resultat.apres);
  }
}

}  // namespace
}  // namespace pannes
