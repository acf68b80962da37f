// Les accidents d'un vrai magasin : disque qui refuse d'écrire, fichier spécial
// ou lien à la place d'un fichier, deux sessions à la fois, terminal fermé ou
// Ctrl-C, lecteur de la sortie parti, programme tué, mots démesurés.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/table.hpp"

namespace {

using essai::Cas;
using essai::Fichiers;
using essai::Lancement;
using essai::Resultat;

const Fichiers kDonnees = {
    {"articles.txt", "\t 101\t  1.20\t 2.50\t 3.99\n\t 102\t  0.50\t 0.75\t 12.50\n"},
    {"client.txt", "1 12.40 0\n2 0.00 1\n"},
    {"mdp.txt", "pdjdvlq 3"},  // magasin
};

// --- Écrans ------------------------------------------------------------------

const std::string& kResponsable = essai::kConnexionResponsable;
const std::string kConnecte = kResponsable + essai::kBienvenuePatron;
const std::string kMenuResponsable = essai::kMenuResponsable + essai::kVousChoisissez;
const std::string kQuestionsAjout =
    "\t Entrez la ref du nouveau produit\n\t Entrez le poids du nouveau produit\n"
    "\t Entrez le volume du nouveau produit\n\t Entrez le prix du nouveau produit\n";
const std::string kListesVides =
    kMenuResponsable + "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n" +
    kMenuResponsable +
    "\t Liste des clients\n\t NumClient\t Cagnotte\t Etat\n\t Fin de la liste !\n";
const std::string& kSauvegardes = essai::kSauvegardes;
const std::string& kAuRevoir = essai::kAuRevoir;

const std::string& kClient = essai::kInterfaceClient;
const std::string& kMiseEnPlace = essai::kMiseEnPlaceSansBudget;
const std::string kMenuClient = essai::kMenuClient + essai::kVousChoisissez;
// Le client 1 (12.40) ajoute deux articles 101 ; sa cagnotte passe à 13.20.
const char* const kAjoutDeDeux101 = "3\n101\n2\n";
const std::string kEcranAjout =
    "Entrez la référence de l'article : Entrez la quantité : Contenu du panier : 101 \n"
    "Récap :\n"
    "Réf   Qté   Poids   Vol     PrixU   PoidsTot   VolTot   PrixTot\n"
    "101\t 2\t 1.20\t 2.50\t 3.99\t 2.40\t 5.00\t 7.98\n"
    "Prix total à payer: 7.98 euros\n"
    "Cagnotte totale : 13.20 euros\n"
    "Volume utilise : 5.00 litres\n"
    "Charge Actuelle: 2.40 kg\n";
const std::string kCaisse =
    "Prix total à payer: 7.98 euros\n"
    "Cagnotte totale : 13.20 euros\n" +
    essai::kQuestionCagnotte;

Fichiers avecRegistre(const std::string& registre) {
  Fichiers fichiers = kDonnees;
  fichiers["client.txt"] = registre;
  return fichiers;
}

const Fichiers kRegistreCredite = avecRegistre("1 13.20 0\n2 0.00 1\n");

// Tout ce que montrent, arrêtées à leur menu, une session du responsable qui a
// ajouté le client 4 et une visite qui a ajouté deux articles 101.
const std::string kAuMenuApresAjoutDu4 = kConnecte + kMenuResponsable +
                                         "\t Veuillez entrer le numéro du nouveau client\n" +
                                         kMenuResponsable;
const std::string kAuMenuApresDeux101 = kMiseEnPlace + kMenuClient + kEcranAjout + kMenuClient;

Fichiers sans(std::initializer_list<const char*> noms) {
  Fichiers fichiers = kDonnees;
  for (const char* nom : noms) fichiers.erase(nom);
  return fichiers;
}

const Lancement kDisquePlein = {.limiteFichierNulle = true};

// Des dossiers, ou des tubes nommés, à la place des fichiers.
Lancement dossiers(const std::vector<std::string>& noms) { return {.dossiersDansDonnee = noms}; }
Lancement tubes(const std::vector<std::string>& noms) {
  return {.preparer = [noms](const std::string& donnee) {
    for (const std::string& nom : noms) EXPECT_EQ(::mkfifo((donnee + "/" + nom).c_str(), 0644), 0);
  }};
}

// --- Une sauvegarde qui échoue ne se dit jamais faite -------------------------

const std::vector<Cas> kDisquesPleins = {
    {.nom = "le_responsable_quitte_sans_rien_dire_de_fait",
     .avant = kDonnees,
     .entree = "1\nmagasin\n5\n7\n1\n1\n1\n12\n",
     .sortie = kConnecte + kMenuResponsable + kQuestionsAjout + kMenuResponsable + kAuRevoir,
     .erreur = "\n Problème ouverture ficher\n" + essai::kCatalogueNonEnregistre +
               "fopen: File too large\n" + essai::kRegistreNonEnregistre,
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
     .erreur = "Erreur lors de l'ouverture du fichier.\n\n Problème ouverture ficher\n" +
               essai::kCatalogueNonEnregistre + "fopen: File too large\n" +
               essai::kRegistreNonEnregistre,
     .lancement = kDisquePlein},
};

SUITE_DE_CAS(Pannes)
TABLE_DANS_LA_SUITE(DisquePlein, Pannes, kDisquesPleins);

// --- Ce qui n'est pas un fichier ordinaire n'est ni attendu ni réécrit ---------

const std::vector<Cas> kFichiersSpeciaux = {
    {.nom = "dossiers_a_la_place_du_catalogue_et_du_registre",
     .avant = sans({"articles.txt", "client.txt"}),
     .entree = "1\nmagasin\n1\n4\n12\n",
     .sortie = kConnecte + kListesVides + kMenuResponsable + kAuRevoir,
     .erreur = essai::illisible("donnee/articles.txt", "Is a directory") +
               essai::illisible("donnee/client.txt", "Is a directory") +
               essai::kCatalogueNonReecrit + essai::kRegistreNonReecrit,
     .lancement = dossiers({"articles.txt", "client.txt"})},
    {.nom = "tubes_a_la_place_du_catalogue_et_du_registre",
     .avant = sans({"articles.txt", "client.txt"}),
     .entree = "1\nmagasin\n1\n4\n12\n",
     .sortie = kConnecte + kListesVides + kMenuResponsable + kAuRevoir,
     .erreur = essai::illisible("donnee/articles.txt", "Not a regular file") +
               essai::illisible("donnee/client.txt", "Not a regular file") +
               essai::kCatalogueNonReecrit + essai::kRegistreNonReecrit,
     .lancement = tubes({"articles.txt", "client.txt"})},
    {.nom = "un_tube_a_la_place_du_registre_d_une_visite",
     .avant = sans({"client.txt"}),
     .entree = "2\n1\n",
     .sortie = kClient,
     .erreur = essai::illisible("donnee/client.txt", "Not a regular file") +
               "\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n",
     .lancement = tubes({"client.txt"})},
    {.nom = "un_dossier_a_la_place_du_registre_d_une_visite",
     .avant = sans({"client.txt"}),
     .entree = "2\n1\n",
     .sortie = kClient,
     .erreur = essai::illisible("donnee/client.txt", "Is a directory") +
               "\033[31mERREUR : Aucun client n'est enregistré.\033[0m\n",
     .lancement = dossiers({"client.txt"})},
    {.nom = "un_dossier_a_la_place_du_mot_de_passe",
     .avant = sans({"mdp.txt"}),
     .entree = "1\nmagasin\n",
     .sortie = kResponsable + "\t Problème ouverture fichier !\n",
     .lancement = dossiers({"mdp.txt"})},
    {.nom = "un_tube_a_la_place_du_mot_de_passe",
     .avant = sans({"mdp.txt"}),
     .entree = "1\nmagasin\n",
     .sortie = kResponsable + "\t Problème ouverture fichier !\n",
     .lancement = tubes({"mdp.txt"})},
    {.nom = "un_lien_qui_boucle_a_la_place_du_catalogue",
     .avant = sans({"articles.txt"}),
     .entree = "1\nmagasin\n12\n",
     .sortie = kConnecte + kMenuResponsable + "Sauvegarde des clients effectuée.\n" + kAuRevoir,
     .erreur = essai::illisible("donnee/articles.txt", "Too many levels of symbolic links") +
               essai::kCatalogueNonReecrit,
     .lancement = {.preparer =
                       [](const std::string& donnee) {
                         EXPECT_EQ(::symlink("articles.txt", (donnee + "/articles.txt").c_str()),
                                   0);
                       }}},
};

TABLE_DANS_LA_SUITE(FichierSpecial, Pannes, kFichiersSpeciaux);

// Un fichier sans droit de lecture est illisible ; root lit tout, d'où
// l'utilisateur ordinaire, pour que le cas tourne aussi en root.
TEST(FichierSpecial, UnCatalogueSansDroitDeLectureNEstPasEcrase) {
  essai::verifier(
      {.nom = "sans_droit",
       .avant = kDonnees,
       .entree = "1\nmagasin\n12\n",
       .sortie = kConnecte + kMenuResponsable + "Sauvegarde des clients effectuée.\n" + kAuRevoir,
       .erreur = essai::illisible("donnee/articles.txt", "Permission denied") +
                 essai::kCatalogueNonReecrit,
       .lancement = {.preparer =
                         [](const std::string& donnee) {
                           EXPECT_EQ(::chmod((donnee + "/articles.txt").c_str(), 0), 0);
                         },
                     .utilisateurOrdinaire = true}});
}

// --- Deux sessions sur un même dossier -----------------------------------------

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
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
    essai::Execution premiere({.entree = cas.premiere}, dossier.chemin());
    ASSERT_TRUE(premiere.attendre({cas.attente})) << cas.premiere;

    const Resultat seconde = essai::lancer({.entree = cas.seconde, .dossier = dossier.chemin()});
    EXPECT_EQ(seconde.statut, 0);
    EXPECT_EQ(essai::visible(seconde.sortie), essai::visible(cas.sortieSeconde));
    EXPECT_EQ(essai::visible(seconde.erreur), essai::visible(essai::kDonneesOccupees));
    essai::verifierDonnee(kDonnees, seconde);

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

// --- Un signal finit la session comme la fin de l'entrée ------------------------

// Chaque signal, à chaque sorte d'attente, doit donner exactement ce que donne
// la fin de l'entrée au même point : mêmes écrans, mêmes fichiers.
TEST(Signal, FinitLaSessionCommeLaFinDeLEntree) {
  const struct {
    const char* attente;
    const char* entree;
    std::string affiche;  // tout ce que la sortie montre quand il attend
  } attentes[] = {
      {"au choix de l'interface", "", essai::kChoixInterface},
      {"au mot de passe", "1\n", kResponsable},
      {"au menu du responsable après un ajout", "1\nmagasin\n8\n4\n", kAuMenuApresAjoutDu4},
      {"au nouveau mot de passe", "1\nmagasin\n11\n0\n",
       kConnecte + kMenuResponsable + essai::kEntreeModifMdp + essai::kPremiereSaisieMdp},
      {"à la mise en place d'une visite", "2\n1\n1\n",
       kClient + essai::kInviteNumeroClient + essai::kQuestionBudget + essai::kInviteBudget},
      {"au menu d'une visite après un ajout", "2\n1\n0\n100\n100\n3\n101\n2\n",
       kAuMenuApresDeux101},
      {"à une référence du panier", "2\n1\n0\n100\n100\n3\n101\n2\n3\n",
       kAuMenuApresDeux101 + essai::kInviteReference},
      {"à la question de la caisse", "2\n1\n0\n100\n100\n3\n101\n2\n9\n",
       kAuMenuApresDeux101 + kCaisse},
  };
  for (const auto& [attente, entree, affiche] : attentes) {
    const Resultat fin = essai::lancer({.entree = entree, .avant = kDonnees});
    for (const int numero : {SIGHUP, SIGINT, SIGTERM}) {
      const Resultat r = essai::lancer({.entree = entree,
                                        .avant = kDonnees,
                                        .interrompre = essai::Interruption{numero, {affiche}}});
      const std::string quoi = std::string(attente) + ", signal " + std::to_string(numero);
      EXPECT_FALSE(r.attenteManquee) << quoi << " : " << essai::visible(r.sortie);
      EXPECT_EQ(r.signal, 0) << quoi;
      EXPECT_EQ(r.statut, 0) << quoi;
      EXPECT_EQ(essai::visible(r.sortie), essai::visible(fin.sortie)) << quoi;
      EXPECT_EQ(essai::visible(r.erreur), essai::visible(fin.erreur)) << quoi;
      essai::verifierDonnee(fin.apres, r);
    }
  }
}

// Ce que la fin de l'entrée enregistre, le signal l'enregistre aussi : les
// deux sessions ci-dessus le montrent ici en clair.
const std::vector<Cas> kSignaux = {
    {.nom = "sighup_au_menu_d_une_visite_enregistre_la_cagnotte",
     .avant = kDonnees,
     .entree = std::string("2\n1\n0\n100\n100\n") + kAjoutDeDeux101,
     .sortie = kMiseEnPlace + kMenuClient + kEcranAjout + kMenuClient + kAuRevoir,
     .apres = kRegistreCredite,
     .lancement = {.interrompre = essai::Interruption{SIGHUP, {kAuMenuApresDeux101}}}},
    {.nom = "sigterm_au_menu_du_responsable_enregistre_l_ajout",
     .avant = kDonnees,
     .entree = "1\nmagasin\n8\n4\n",
     .sortie = kConnecte + kMenuResponsable + "\t Veuillez entrer le numéro du nouveau client\n" +
               kMenuResponsable + kSauvegardes + kAuRevoir,
     .apres = avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n"),
     .lancement = {.interrompre = essai::Interruption{SIGTERM, {kAuMenuApresAjoutDu4}}}},
    // Le lecteur de la sortie est parti (| head -c 100) : la visite est
    // enregistrée quand même, et le programme finit normalement. Les menus
    // redemandés (0) font bien plus qu'un tube n'en garde : le programme écrit
    // encore après le départ du lecteur.
    {.nom = "sortie_partie_en_pleine_visite",
     .avant = kDonnees,
     .entree = std::string("2\n1\n0\n100\n100\n") + essai::repete("0\n", 500) + kAjoutDeDeux101 +
               "9\n0\n",
     .sortie = kMiseEnPlace.substr(0, 100),
     .apres = kRegistreCredite,
     .lancement = {.fermerSortieApres = 100}},
};

TABLE_DANS_LA_SUITE(Signaux, Pannes, kSignaux);

// --- Programme tué : rien d'écrit, et la session suivante fait le ménage --------

TEST(TueEnPleineSession, RienNEstEcritNiLaisse) {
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
    const Resultat resultat = essai::lancer(
        {.entree = entree, .avant = kDonnees, .interrompre = essai::Interruption{SIGKILL, {fin}}});
    EXPECT_FALSE(resultat.attenteManquee) << entree << essai::visible(resultat.sortie);
    EXPECT_EQ(resultat.signal, SIGKILL) << entree;
    essai::verifierDonnee(kDonnees, resultat);
  }
}

// Une sauvegarde tuée en chemin laisse son temporaire : la session suivante,
// sous le verrou, efface ceux que le programme nomme ainsi, et rien d'autre.
TEST(TueEnPleineSession, LesTemporairesOubliesSontEffaces) {
  Fichiers avant = kDonnees;
  for (const char* nom : {".client.txt.Ab12Zz", ".articles.txt.000000", ".mdp.txt.zzzzzz"}) {
    avant[nom] = "1 99.00 0\n";
  }
  Fichiers gardes;
  for (const char* nom : {".client.txt.abc", ".client.txt.Ab12Zz7", ".autre.txt.Ab12Zz",
                          "client.txt.Ab12Zz", ".client.txt.Ab-2Zz", "notes.txt"}) {
    gardes[nom] = "à garder\n";
  }
  avant.insert(gardes.begin(), gardes.end());
  Fichiers apres = kDonnees;
  apres.insert(gardes.begin(), gardes.end());
  const Resultat resultat =
      essai::lancer({.entree = "2\n1\n0\n5\n5\n9\n0\n",
                     .avant = avant,
                     .preparer = [](const std::string& donnee) {
                       // Un dossier au nom d'un temporaire n'est pas un temporaire.
                       EXPECT_EQ(::mkdir((donnee + "/.client.txt.Dossie").c_str(), 0755), 0);
                     }});
  EXPECT_EQ(resultat.statut, 0);
  essai::verifierDonnee(apres, resultat);
}

// --- Liens symboliques, propriétaire, droits ------------------------------------

TEST(Lien, LaSauvegardeRemplaceLaCibleEtGardeLeLien) {
  const essai::DossierTemporaire dossier;
  const std::string& racine = dossier.chemin();
  ASSERT_EQ(::mkdir((racine + "/ailleurs").c_str(), 0755), 0);
  essai::ecrireFichier(racine + "/ailleurs/registre.txt", kDonnees.at("client.txt"));
  essai::preparerDossier(
      {.avant = sans({"client.txt"}),
       .preparer =
           [](const std::string& donnee) {
             EXPECT_EQ(::symlink("../ailleurs/registre.txt", (donnee + "/client.txt").c_str()), 0);
           }},
      racine);
  const Resultat resultat =
      essai::lancer({.entree = std::string("2\n1\n0\n100\n100\n") + kAjoutDeDeux101 + "9\n0\n",
                     .dossier = racine});
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(resultat.erreur, "");
  char lien[256] = {};
  ASSERT_GT(::readlink((racine + "/donnee/client.txt").c_str(), lien, sizeof lien - 1), 0);
  EXPECT_STREQ(lien, "../ailleurs/registre.txt");
  EXPECT_EQ(essai::lireFichier(racine + "/ailleurs/registre.txt").value_or(""),
            "1 13.20 0\n2 0.00 1\n");
  // Aucun temporaire, ni près du lien ni près de sa cible.
  EXPECT_EQ(essai::lireDossier(racine + "/ailleurs").fichiers.size(), 1u);
  essai::verifierDonnee(sans({"client.txt"}), resultat);
}

TEST(Droits, UnFichierReecritGardeSonProprietaireEtLeMotDePasseReste0600) {
  const essai::DossierTemporaire dossier;
  const std::string donnee = dossier.chemin() + "/donnee";
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  ::chmod((donnee + "/mdp.txt").c_str(), 0644);
  ::chmod((donnee + "/client.txt").c_str(), 0640);
  const bool root = ::geteuid() == 0;
  if (root) {
    ASSERT_EQ(::chown((donnee + "/client.txt").c_str(), 1234, 5678), 0);
  }
  const Resultat resultat = essai::lancer(
      {.entree = "1\nmagasin\n11\n0\nnouveau\nnouveau\n3\n12\n", .dossier = dossier.chemin()});
  EXPECT_EQ(resultat.erreur, "");
  EXPECT_EQ(resultat.apres.at("mdp.txt"), "qrxyhdx 3");
  struct stat etat {};
  ASSERT_EQ(::stat((donnee + "/mdp.txt").c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 07777, 0600u);
  ASSERT_EQ(::stat((donnee + "/client.txt").c_str(), &etat), 0);
  EXPECT_EQ(etat.st_mode & 07777, 0640u);
  if (!root) GTEST_SKIP() << "le propriétaire ne se garde qu'en root";
  EXPECT_EQ(etat.st_uid, 1234u);
  EXPECT_EQ(etat.st_gid, 5678u);
}

#ifndef MAGASIN_SANITIZERS
// Un mot de 100 Mo tapé d'un trait : la mémoire du programme ne suit pas.
TEST(MotDemesure, LaMemoireResteBornee) {
  const essai::DossierTemporaire dossier;
  const std::string chemin = dossier.chemin() + "/entree";
  // L'entrée est écrite par morceaux : l'essai lui-même reste petit, et le pic
  // mesuré (qui compte aussi le processus avant son exec) est celui du programme.
  const auto ecrireEntree = [&](const char* debut, char octet, const char* fin) {
    std::FILE* flux = std::fopen(chemin.c_str(), "w");
    if (flux == nullptr) return false;
    bool ecrit = std::fputs(debut, flux) >= 0;
    const std::string morceau(1u << 20, octet);
    for (int i = 0; i < 100 && ecrit; ++i) {
      ecrit = std::fwrite(morceau.data(), 1, morceau.size(), flux) == morceau.size();
    }
    ecrit = ecrit && std::fputs(fin, flux) >= 0;
    return std::fclose(flux) == 0 && ecrit;
  };
  const std::string kFinResponsable = kSauvegardes + kAuRevoir;
  const struct {
    const char* nom;
    const char* debut;
    char octet;
    const char* fin;
    std::string sortie;
    std::string erreur;
  } table[] = {
      {"connexion", "1\n", 'a', "\n", kResponsable + essai::kRefusConnexion},
      {"premiere entree", "1\nmagasin\n11\n0\n", 'a', "\n12\n",
       kConnecte + kMenuResponsable + essai::kEntreeModifMdp + essai::kPremiereSaisieMdp +
           essai::kMdpTropLong + kMenuResponsable + kFinResponsable},
      {"seconde entree", "1\nmagasin\n11\n0\nabc\n", 'a', "\n1\n12\n",
       kConnecte + kMenuResponsable + essai::kDialogueMdpComplet + essai::kEchecChangementMdp +
           kMenuResponsable + kFinResponsable,
       "\tLes mot de passe ne sont pas identiques !\n"},
      {"choix", "1\nmagasin\n", '7', "\n12\n",
       kConnecte + kMenuResponsable + essai::kMenuResponsable +
           "Veuillez entrer un choix valide : " + kFinResponsable},
      {"rien", "", 'a', "",
       essai::kChoixInterface +
           "ERREUR : Veuillez entrer un choix valide (1 ou 2) : Vous choisissez l'interface n°: "},
  };
  for (const auto& cas : table) {
    ASSERT_TRUE(ecrireEntree(cas.debut, cas.octet, cas.fin)) << cas.nom;
    const Resultat resultat =
        essai::lancer({.fichierEntree = chemin, .avant = kDonnees, .secondes = 60});
    EXPECT_EQ(resultat.statut, 0) << cas.nom;
    EXPECT_EQ(essai::visible(resultat.sortie), essai::visible(cas.sortie)) << cas.nom;
    EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(cas.erreur)) << cas.nom;
    EXPECT_LT(resultat.memoireMaxKo, 16 * 1024) << cas.nom;
    EXPECT_EQ(resultat.apres.at("mdp.txt"), "pdjdvlq 3") << cas.nom;
  }
}
#endif

}  // namespace
