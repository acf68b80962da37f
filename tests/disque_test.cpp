// Le disque qui refuse : plein (une limite de fichier nulle), ou un appel
// système qui échoue sous strace (une écriture, un fsync, l'ouverture du
// dossier). La sauvegarde ne se dit faite que si elle l'est, et celle que le
// disque n'a pas confirmée le dit.

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/messages_stockage.hpp"
#include "support/pannes.hpp"
#include "support/table.hpp"

namespace pannes {
namespace {

using essai::Cas;
using essai::Fichiers;
using essai::Lancement;
using essai::nonConfirme;
using essai::Resultat;

const std::string kQuestionsAjout =
    "\t Entrez la ref du nouveau produit\n\t Entrez le poids du nouveau produit\n"
    "\t Entrez le volume du nouveau produit\n\t Entrez le prix du nouveau produit\n";

const Lancement kDisquePlein = {.limiteFichierNulle = true};

// --- Une sauvegarde qui échoue ne se dit jamais faite -------------------------

const std::vector<Cas> kDisquesPleins = {
    {.nom = "le_responsable_quitte_sans_rien_dire_de_fait",
     .avant = kDonnees,
     .entree = "1\nmagasin\n5\n7\n1\n1\n1\n12\n",
     .sortie = kConnecte + kMenuResponsable + kQuestionsAjout + kMenuResponsable + kAuRevoir,
     // Le registre, sans changement, n'a rien à dire perdu.
     .erreur = "\n Problème ouverture ficher\n" + essai::kCatalogueNonEnregistre +
               "fopen: File too large\n",
     .lancement = kDisquePlein},
    {.nom = "la_visite_garde_l_ancien_registre_et_le_dit",
     .avant = kDonnees,
     .entree = std::string("2\n1\n0\n100\n100\n") + kAjoutDeDeux101 + "9\n0\n",
     .sortie = kMiseEnPlace + kMenuClient + kEcranAjout + kMenuClient + kCaisse + kAuRevoir,
     .erreur = "fopen: File too large\n" + essai::kRegistreNonEnregistre,
     .lancement = kDisquePlein},
    {.nom = "le_changement_de_mot_de_passe_echoue_et_l_ancien_reste",
     .avant = kDonnees,
     .entree = "1\nmagasin\n11\n0\nnouveau\nnouveau\n3\n12\n",
     .sortie = kConnecte + kMenuResponsable + essai::kDialogueMdpComplet +
               essai::kEchecChangementMdp + kMenuResponsable + kAuRevoir,
     // Ce qui a empêché d'écrire le mot de passe ; les tables, sans
     // changement, n'ont rien à dire perdu.
     .erreur = "\033[31mERREUR : Les changements du mot de passe n'ont pas pu être écrits dans "
               "donnee/mdp.txt (File too large).\033[0m\n"
               "\n Problème ouverture ficher\n"
               "fopen: File too large\n",
     .lancement = kDisquePlein},
};

// Le seul essai de la suite Pannes, pour les tables de tous les fichiers de
// l'exécutable : GoogleTest n'en veut qu'un.
TEST_P(Pannes, Cas) { essai::verifier(GetParam()); }

TABLE_DANS_LA_SUITE(DisquePlein, Pannes, kDisquesPleins);

// Les lignes du journal de strace (-y) où `appel` a été fait, et pour chacune
// le chemin de son premier descripteur ; la partie au hasard des temporaires
// devient XXXXXX.
std::vector<std::string> cheminsDesAppels(const std::string& journal, const std::string& appel) {
  std::vector<std::string> chemins;
  std::istringstream flux(essai::lireFichier(journal).value_or(""));
  const std::regex hasard("sauvegarde-magasin-[^/>]*");
  for (std::string ligne; std::getline(flux, ligne);) {
    const auto debut = ligne.find(" " + appel + "(");
    const auto ouvre = ligne.find('<', debut);
    const auto ferme = ligne.find(">)", ouvre);
    if (debut == std::string::npos || ouvre == std::string::npos || ferme == std::string::npos) {
      continue;
    }
    chemins.push_back(std::regex_replace(ligne.substr(ouvre + 1, ferme - ouvre - 1), hasard,
                                         "sauvegarde-magasin-XXXXXX"));
  }
  return chemins;
}

// Chaque fsync dit si la sauvegarde est faite : celui du temporaire, avant le
// renommage (sinon le fichier serait remplacé malgré l'échec), et celui du
// dossier, après.
TEST(Disque, UnFsyncRateDitQueLaSauvegardeNEstPasFaite) {
  const std::string catalogueAjoute = kDonnees.at("articles.txt") + "\t 7\t  1.00\t 1.00\t 1.00\n";
  Fichiers toutEnregistre = avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n");
  toutEnregistre["articles.txt"] = catalogueAjoute;
  Fichiers sansLeCatalogue = toutEnregistre;
  sansLeCatalogue["articles.txt"] = kDonnees.at("articles.txt");
  Fichiers sansLeRegistre = toutEnregistre;
  sansLeRegistre["client.txt"] = kDonnees.at("client.txt");
  const struct {
    // 1 à 3 : le catalogue (son temporaire, le fichier sous son nom, le
    // dossier) ; 4 à 6 : le registre, de même.
    int rang;
    std::string erreur;
    std::string sauvegardes;
    Fichiers apres;
    const char* injectee = "EIO";
  } table[] = {
      {1, "\n Problème ouverture ficher\n" + essai::kCatalogueNonEnregistre,
       "Sauvegarde des clients effectuée.\n", sansLeCatalogue},
      {2, nonConfirme("donnee/articles.txt", "du catalogue"), "Sauvegarde des clients effectuée.\n",
       toutEnregistre},
      {3, nonConfirme("donnee/articles.txt", "du catalogue"), "Sauvegarde des clients effectuée.\n",
       toutEnregistre},
      {4, "fopen: Input/output error\n" + essai::kRegistreNonEnregistre,
       "Sauvegarde des articles effectuée.\n", sansLeRegistre},
      {5, nonConfirme("donnee/client.txt", "du registre des clients"),
       "Sauvegarde des articles effectuée.\n", toutEnregistre},
      {6, nonConfirme("donnee/client.txt", "du registre des clients"),
       "Sauvegarde des articles effectuée.\n", toutEnregistre},
      // Chaque panne dit sa propre raison.
      {4, "fopen: No space left on device\n" + essai::kRegistreNonEnregistre,
       "Sauvegarde des articles effectuée.\n", sansLeRegistre, "ENOSPC"},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE("fsync n° " + std::to_string(cas.rang));
    Resultat resultat;
    {
      const PanneInjectee panne(
          "fsync", std::string("error=") + cas.injectee + ":when=" + std::to_string(cas.rang));
      resultat =
          essai::lancer({.entree = "1\nmagasin\n5\n7\n1\n1\n1\n8\n4\n12\n", .avant = kDonnees});
    }
    EXPECT_EQ(resultat.statut, 0) << cas.rang;
    EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(cas.erreur)) << cas.rang;
    EXPECT_TRUE(resultat.sortie.ends_with(kMenuResponsable + cas.sauvegardes + kAuRevoir))
        << cas.rang << "\n"
        << essai::visible(resultat.sortie);
    essai::verifierFichiers(cas.apres, resultat.apres);
  }
}

// Le changement du mot de passe : un fsync raté.
TEST(Disque, UnFsyncRateAuChangementDuMotDePasse) {
  // Le temporaire non forcé : ce qui a échoué, et l'ancien mot de passe reste.
  // Le fichier remplacé, que le disque n'a pas confirmé (sous son nom, ou son
  // dossier) : le nouveau est en vigueur, le dialogue le dit modifié, et la
  // ligne rouge qu'il n'est pas encore confirmé.
  const std::string nonConfirmeALAttente =
      "\033[31mERREUR : donnee/mdp.txt est remplacé, mais le disque n'a pas confirmé l'écriture "
      "(Input/output error) : nouvel essai à la prochaine saisie.\033[0m\n";
  const struct {
    int rang;
    std::string erreur;
    std::string mdp;
    bool modifie;
  } table[] = {
      {1,
       "\033[31mERREUR : Les changements du mot de passe n'ont pas pu être écrits dans "
       "donnee/mdp.txt (Input/output error).\033[0m\n",
       "pdjdvlq 3", false},
      {2, nonConfirmeALAttente, "qrxyhdx 3", true},
      {3, nonConfirmeALAttente, "qrxyhdx 3", true},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE("fsync n° " + std::to_string(cas.rang));
    Resultat resultat;
    {
      const PanneInjectee panne("fsync", "error=EIO:when=" + std::to_string(cas.rang));
      resultat = essai::lancer(
          {.entree = "1\nmagasin\n11\n0\nnouveau\nnouveau\n3\n12\n", .avant = kDonnees});
    }
    EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(cas.erreur)) << cas.rang;
    EXPECT_NE(resultat.sortie.find(cas.modifie
                                       ? "\t Mot de passe modifié !\n"
                                       : "\t/!/ Erreur lors du changement de mot de passe. /!/\n"),
              std::string::npos)
        << cas.rang;
    EXPECT_EQ(resultat.apres.at("mdp.txt"), cas.mdp) << cas.rang;
  }
}

// Un catalogue de 100 lignes de 50 octets : plus que le tampon de stdio, qui
// l'écrit en plusieurs fois.
const std::string kCatalogueLong = [] {
  std::string lignes;
  for (int ref = 1000000000; ref < 1000000100; ++ref) {
    lignes += "\t " + std::to_string(ref) + "\t  1234567.00\t 2345678.00\t 3456789.00\n";
  }
  return lignes;
}();

// Le rang, parmi les appels `appel` d'une session qui tourne sans panne, du
// premier dont la trace contient `visee` (0 s'il n'y en a pas) : la panne
// tombe sur lui, quels que soient les appels d'avant (ceux d'AddressSanitizer,
// par exemple, qui écrit dans un tube pour sonder la mémoire).
int rangDeLAppel(const std::string& appel, const std::string& visee, const Lancement& lancement) {
  const essai::DossierTemporaire dossier;
  const std::string journal = dossier.chemin() + "/strace.log";
  essai::preparerDossier(lancement, dossier.chemin());
  Lancement ici = lancement;
  ici.dossier = dossier.chemin();
  {
    const PanneInjectee trace(appel, "", "-y -o " + journal);
    (void)essai::lancer(ici);
  }
  std::istringstream flux(essai::lireFichier(journal).value_or(""));
  int rang = 0;
  for (std::string ligne; std::getline(flux, ligne);) {
    if (ligne.find(" " + appel + "(") == std::string::npos) continue;
    ++rang;
    if (ligne.find(visee) != std::string::npos) return rang;
  }
  return 0;
}

// Le système refuse une fois : une écriture du temporaire (les suivantes
// passeraient, la sauvegarde s'arrête à la première), ou l'ouverture du
// dossier pour son fsync. La sauvegarde ne se dit pas faite.
TEST(Disque, UnAppelRefuseParLeSystemeNeSeDitPasFait) {
  const Fichiers catalogueLong = [] {
    Fichiers f = kDonnees;
    f["articles.txt"] = kCatalogueLong;
    return f;
  }();
  const struct {
    const char* nom;
    const char* appel;
    const char* erreurInjectee;
    const char* visee;  // ce que montre la trace de l'appel refusé (strace -y)
    Fichiers avant;
    const char* entree;
    std::string erreur;
    std::string sauvegardes;
    Fichiers apres;
  } table[] = {
      // Sans changement à y mettre : rien n'est dit perdu.
      {"la première écriture du catalogue", "write", "EIO", "/.articles.txt.sauvegarde-magasin-",
       catalogueLong, "1\nmagasin\n12\n", "\n Problème ouverture ficher\n",
       "Sauvegarde des clients effectuée.\n", catalogueLong},
      {"le dossier du catalogue ouvert pour son fsync", "openat", "EACCES", ", \"donnee/\", ",
       kDonnees, "1\nmagasin\n8\n4\n12\n",
       nonConfirme("donnee/articles.txt", "du catalogue", "Permission denied"),
       "Sauvegarde des clients effectuée.\n", avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n")},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.nom);
    const int rang = rangDeLAppel(cas.appel, cas.visee, {.entree = cas.entree, .avant = cas.avant});
    ASSERT_GT(rang, 0);
    const essai::DossierTemporaire dossier;
    const std::string journal = dossier.chemin() + "/strace.log";
    essai::preparerDossier({.avant = cas.avant}, dossier.chemin());
    Resultat resultat;
    {
      const PanneInjectee panne(
          cas.appel, std::string("error=") + cas.erreurInjectee + ":when=" + std::to_string(rang),
          "-y -o " + journal);
      resultat = essai::lancer({.entree = cas.entree, .dossier = dossier.chemin()});
    }
    EXPECT_EQ(resultat.statut, 0);
    EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(cas.erreur));
    EXPECT_TRUE(resultat.sortie.ends_with(kMenuResponsable + cas.sauvegardes + kAuRevoir))
        << essai::visible(resultat.sortie);
    essai::verifierFichiers(cas.apres, resultat.apres);
    // La panne est bien tombée sur l'appel visé.
    std::istringstream trace(essai::lireFichier(journal).value_or(""));
    std::string refuse;
    for (std::string ligne; refuse.empty() && std::getline(trace, ligne);) {
      if (ligne.ends_with("(INJECTED)")) refuse = ligne;
    }
    EXPECT_NE(refuse.find(cas.visee), std::string::npos) << refuse;
  }
}

// Après chaque renommage, le fichier sous son nom final puis son dossier sont
// forcés sur le disque : donnee/, ou celui de la cible d'un lien, jamais le
// dossier de travail.
TEST(Disque, LeDossierSynchroniseEstCeluiDuFichier) {
  for (const bool parUnLien : {false, true}) {
    SCOPED_TRACE(parUnLien ? "client.txt, un lien vers ailleurs/registre.txt" : "sans lien");
    const essai::DossierTemporaire dossier;
    const std::string racine = std::filesystem::canonical(dossier.chemin()).string();
    const std::string journal = racine + "/strace.log";
    ASSERT_EQ(::mkdir((racine + "/ailleurs").c_str(), 0755), 0);
    essai::ecrireFichier(racine + "/ailleurs/registre.txt", kDonnees.at("client.txt"));
    essai::preparerDossier({.avant = parUnLien ? sans({"client.txt"}) : kDonnees,
                            .preparer =
                                [&](const std::string& donnee) {
                                  if (parUnLien) lierLeRegistreAilleurs(donnee);
                                }},
                           racine);
    {
      const PanneInjectee panne("fsync", "", "-y -o " + journal);
      const Resultat resultat = essai::lancer({.entree = "1\nmagasin\n12\n", .dossier = racine});
      EXPECT_EQ(resultat.erreur, "");
    }
    const std::string registre = parUnLien ? racine + "/ailleurs" : racine + "/donnee";
    const std::vector<std::string> attendus = {
        racine + "/donnee/.articles.txt.sauvegarde-magasin-XXXXXX",
        racine + "/donnee/articles.txt",
        racine + "/donnee",
        registre + (parUnLien ? "/.registre.txt.sauvegarde-magasin-XXXXXX"
                              : "/.client.txt.sauvegarde-magasin-XXXXXX"),
        registre + (parUnLien ? "/registre.txt" : "/client.txt"),
        registre,
    };
    EXPECT_EQ(cheminsDesAppels(journal, "fsync"), attendus);
  }
}

// Une copie en conflit que le disque n'a pas confirmée ne se dit pas gardée.
// Le catalogue, changé d'ailleurs, n'a rien à écrire au menu : à la fin, le
// premier fsync est celui de sa copie, le second celui de son dossier.
TEST(Disque, UneCopieEnConflitNonConfirmeeNeSeDitPasGardee) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  Resultat resultat;
  {
    const PanneInjectee panne("fsync", "error=EIO:when=2");
    essai::Execution session({.entree = "1\nmagasin\n"}, dossier.chemin());
    ASSERT_TRUE(session.attendre({kConnecte + kMenuResponsable}));
    essai::ecrireFichier(donnee + "/articles.txt", "1 1 1 1\n");
    session.fermerEntree();
    resultat = session.recolter();
  }
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_TRUE(resultat.sortie.ends_with(kMenuResponsable + "Sauvegarde des clients effectuée.\n" +
                                        kAuRevoir))
      << essai::visible(resultat.sortie);
  const std::string copie = copieEnConflit(resultat.apres, "articles.txt");
  ASSERT_NE(copie, "") << essai::visible(resultat.erreur);
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible("\033[31mERREUR : donnee/articles.txt a été changé par un autre "
                           "programme pendant la session : il n'est pas réécrit, les changements "
                           "du catalogue sont écrits dans donnee/" +
                           copie +
                           ", mais le disque n'a pas confirmé l'écriture (Input/output "
                           "error).\033[0m\n"));
  EXPECT_EQ(resultat.apres.at(copie), kDonnees.at("articles.txt"));
  EXPECT_EQ(resultat.apres.at("articles.txt"), "1 1 1 1\n");
}

// Les écritures faites pendant `session` dans un temporaire de `fichier`, lues
// dans le journal de strace (-y) : une par réécriture entière.
int ecrituresDe(const std::string& journal, const std::string& fichier) {
  std::istringstream flux(essai::lireFichier(journal).value_or(""));
  int ecritures = 0;
  for (std::string ligne; std::getline(flux, ligne);) {
    if (ligne.find(" write(") != std::string::npos &&
        ligne.find("/." + fichier + ".sauvegarde-magasin-") != std::string::npos) {
      ++ecritures;
    }
  }
  return ecritures;
}

// Ce que le disque n'a pas confirmé est réécrit en entier à l'attente suivante
// (un second fsync après un échec ne prouve rien), pour une table, pour la
// copie d'un conflit et pour un nouveau mot de passe, déjà en vigueur ; la
// ligne de la panne se dit une fois, et « nouvel essai » est vrai.
TEST(Disque, UneEcritureNonConfirmeeEstRefaiteEnEntierALAttenteSuivante) {
  const std::string avec4 = kDonnees.at("client.txt") + "4 0.00 0\n";
  const std::string nouvelEssai = " : nouvel essai à la prochaine saisie.\033[0m\n";
  const struct {
    const char* quoi;
    const char* fichier;   // celui dont le temporaire compte
    bool conflit;          // le registre changé d'ailleurs au menu, puis « 8 4 »
    const char* reponses;  // après le menu ; une attente au menu suivant
    int fsyncRate;         // celui du dossier, après la première écriture
    std::string erreur;    // ce que la session dit, en entier
    int ecritures;         // du temporaire : la première, puis le nouvel essai
  } table[] = {
      {"le registre", "client.txt", false, "8\n4\n", 3,
       "\033[31mERREUR : donnee/client.txt est remplacé, mais le disque n'a pas confirmé "
       "l'écriture (Input/output error)" +
           nouvelEssai,
       3},
      // « 8 4 » fait la copie (fsync 1 à 3) ; « 8 5 » la remplace (4 à 6).
      {"la copie du registre", "client.txt", true, "8\n5\n", 6, "", 4},
      {"le mot de passe", "mdp.txt", false, "11\n0\nnouveau\nnouveau\n3\n", 3,
       "\033[31mERREUR : donnee/mdp.txt est remplacé, mais le disque n'a pas confirmé "
       "l'écriture (Input/output error)" +
           nouvelEssai,
       2},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    const essai::DossierTemporaire dossier;
    const std::string donnee = dossier.chemin() + "/donnee";
    const std::string journal = dossier.chemin() + "/trace";
    essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
    Resultat resultat;
    {
      const essai::SousStrace strace(
          "-y -o " + journal +
          " -e trace=fsync,write -e inject=fsync:error=EIO:when=" + std::to_string(cas.fsyncRate));
      essai::Execution session({.entree = "1\nmagasin\n"}, dossier.chemin());
      ASSERT_TRUE(session.attendre({kConnecte + kMenuResponsable}));
      if (cas.conflit) {
        essai::ecrireFichier(donnee + "/client.txt", kDonnees.at("client.txt") + "9 1.00 0\n");
        session.ajouterEntree("8\n4\n");
        // Le conflit dit à l'attente, puis l'invite de nouveau.
        ASSERT_TRUE(session.attendre({kAuMenuApresAjoutDu4 + essai::kVousChoisissez}));
      }
      const std::size_t depuis = session.vus();
      session.ajouterEntree(cas.reponses);
      // La ligne rouge d'une attente est suivie de l'invite de nouveau ; celle
      // du mot de passe vient de son dialogue, avant le menu.
      const bool dialogue = std::string(cas.fichier) == "mdp.txt";
      ASSERT_TRUE(session.attendre(
          {.texte = kMenuResponsable + (dialogue ? "" : essai::kVousChoisissez), .apres = depuis}));
      // Une attente de plus, où rien n'a changé.
      session.ajouterEntree("2\n999\n");
      ASSERT_TRUE(session.attendre({"\t Article introuvable\n" + kMenuResponsable}));
      session.fermerEntree();
      resultat = session.recolter();
    }
    EXPECT_EQ(resultat.statut, 0);
    EXPECT_EQ(ecrituresDe(journal, cas.fichier), cas.ecritures);
    if (cas.conflit) {
      const std::string copie = copieEnConflit(resultat.apres, "client.txt");
      ASSERT_NE(copie, "");
      EXPECT_EQ(resultat.apres.at(copie), avec4 + "5 0.00 0\n");
      EXPECT_NE(resultat.erreur.find("donnee/" + copie +
                                     " est remplacé, mais le disque n'a pas confirmé l'écriture "
                                     "(Input/output error)" +
                                     nouvelEssai),
                std::string::npos)
          << essai::visible(resultat.erreur);
      continue;
    }
    EXPECT_TRUE(resultat.erreur.starts_with(cas.erreur)) << essai::visible(resultat.erreur);
    EXPECT_EQ(resultat.erreur.find(cas.erreur, 1), std::string::npos) << "dit deux fois";
  }
}

}  // namespace
}  // namespace pannes
