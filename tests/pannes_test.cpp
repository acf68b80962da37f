// Les accidents d'un vrai magasin : disque qui refuse d'écrire, fichier spécial
// ou lien à la place d'un fichier, deux sessions à la fois, terminal fermé ou
// Ctrl-C, lecteur de la sortie parti, programme tué, mots démesurés.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <chrono>
#include <climits>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <optional>
#include <regex>
#include <sstream>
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

// --- Un signal finit la session comme la fin de l'entrée ------------------------

// Le signal `numero`, envoyé quand la sortie montre `affiche`, donne ce que
// donne la fin de l'entrée au même point (`fin`) : mêmes écrans, mêmes fichiers.
void verifierCommeLaFin(const std::string& entree, const std::string& affiche, int numero,
                        const Resultat& fin, const std::string& quoi) {
  SCOPED_TRACE(quoi);
  const Resultat r = essai::lancer(
      {.entree = entree, .avant = kDonnees, .interrompre = essai::Interruption{numero, {affiche}}});
  // Un programme figé l'est à chaque signal : l'appelant s'arrête au premier.
  ASSERT_FALSE(r.tempsDepasse) << quoi << " : le programme ne finit pas";
  EXPECT_FALSE(r.attenteManquee) << quoi << " : " << essai::visible(r.sortie);
  EXPECT_EQ(r.signal, 0) << quoi;
  EXPECT_EQ(r.statut, 0) << quoi;
  EXPECT_EQ(essai::visible(r.sortie), essai::visible(fin.sortie)) << quoi;
  EXPECT_EQ(essai::visible(r.erreur), essai::visible(fin.erreur)) << quoi;
  essai::verifierDonnee(fin.apres, r);
}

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
      verifierCommeLaFin(entree, affiche, numero, fin,
                         std::string(attente) + ", signal " + std::to_string(numero));
      if (HasFatalFailure()) return;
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
    // Bloqué au lancement (le sigprocmask d'un parent, puis exec), il arrive
    // quand même aux attentes.
    {.nom = "sigterm_bloque_au_lancement_est_pris_au_menu_du_responsable",
     .avant = kDonnees,
     .entree = "1\nmagasin\n8\n4\n",
     .sortie = kAuMenuApresAjoutDu4 + kSauvegardes + kAuRevoir,
     .apres = avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n"),
     .lancement = {.interrompre = essai::Interruption{SIGTERM, {kAuMenuApresAjoutDu4}},
                   .bloques = {SIGTERM}}},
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
    // La sortie va dans un fichier limité à 1 Kio (ulimit -f 1) : dès que le
    // tampon plein des listes y part, l'écriture échoue et le noyau envoie
    // SIGXFSZ au programme. Ce n'est qu'un échec d'écriture : la session lit la
    // suite et enregistre le client 4 ajouté tout au bout. Les lignes vides,
    // sautées sans rien écrire, passent un bloc de lecture : la suite n'est lue
    // qu'après l'échec.
    {.nom = "sortie_dans_un_fichier_plein_en_pleine_session",
     .avant = kDonnees,
     .entree =
         "1\nmagasin\n" + essai::repete("1\n", 100) + std::string(1 << 16, '\n') + "8\n4\n12\n",
     .sortie = (kConnecte + kMenuResponsable + "\t Liste des articles\n").substr(0, 1024),
     .apres = avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n"),
     .lancement = {.fichierSortie = "sortie", .limiteFichier = 1024}},
};

TABLE_DANS_LA_SUITE(Signaux, Pannes, kSignaux);

// Tout signal dont l'action par défaut finirait le programme, hors fautes du
// programme, finit la session comme la fin de l'entrée, à une visite comme
// chez le responsable. SIGPIPE et SIGXFSZ envoyés par un autre programme en
// sont : seuls ceux que le noyau envoie après une écriture ratée ne comptent pas.
TEST(Signal, ToutSignalQuiTueraitFinitLaSessionCommeLaFinDeLEntree) {
  const std::vector<int> signaux = {SIGQUIT, SIGUSR1, SIGUSR2,  SIGALRM,  SIGVTALRM,
                                    SIGPROF, SIGXCPU, SIGPWR,   SIGIO,    SIGSTKFLT,
                                    SIGPIPE, SIGXFSZ, SIGRTMIN, SIGRTMAX, SIGRTMIN + 1};
  const struct {
    const char* entree;
    const std::string& affiche;
  } attentes[] = {
      {"1\nmagasin\n8\n4\n", kAuMenuApresAjoutDu4},
      {"2\n1\n0\n100\n100\n3\n101\n2\n", kAuMenuApresDeux101},
  };
  for (const auto& [entree, affiche] : attentes) {
    const Resultat fin = essai::lancer({.entree = entree, .avant = kDonnees});
    ASSERT_TRUE(fin.sortie.ends_with(kAuRevoir)) << essai::visible(fin.sortie);
    for (const int numero : signaux) {
      verifierCommeLaFin(entree, affiche, numero, fin,
                         std::string(entree) + ", " + ::strsignal(numero));
      if (HasFatalFailure()) return;
    }
  }
}

// Les signaux d'une faute du programme gardent leur action : le programme
// meurt sans rien enregistrer, comme il le ferait d'une vraie faute.
// Une faute du programme ne passe pas par la fin de la session : rien n'est
// écrit de plus que ce que le point de sauvegarde du menu avait déjà mis en place.
TEST(Signal, UneFauteDuProgrammeNEnregistreRienDePlus) {
  for (const int numero : {SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT, SIGTRAP, SIGSYS}) {
    SCOPED_TRACE(::strsignal(numero));
    const Resultat r =
        essai::lancer({.entree = "1\nmagasin\n8\n4\n",
                       .avant = kDonnees,
                       .interrompre = essai::Interruption{numero, {kAuMenuApresAjoutDu4}}});
    const std::string quoi = ::strsignal(numero);
    EXPECT_FALSE(r.attenteManquee) << quoi;
#ifdef MAGASIN_SANITIZERS
    // AddressSanitizer prend SIGSEGV, SIGBUS et SIGFPE pour son rapport, puis
    // sort en échec.
    EXPECT_TRUE(r.signal == numero || r.statut > 0) << quoi << " : " << r.statut;
#else
    EXPECT_EQ(r.signal, numero) << quoi;
#endif
    EXPECT_EQ(essai::visible(r.sortie), essai::visible(kAuMenuApresAjoutDu4)) << quoi;
    essai::verifierDonnee(avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n"), r);
  }
}

// Ignoré au lancement (nohup, tâche de fond d'un shell), un signal le reste :
// la session continue et répond à ce qui est tapé ensuite.
TEST(Signal, IgnoreAuLancementIlResteIgnore) {
  const std::string entree = "1\nmagasin\n8\n4\n";
  const Resultat attendu = essai::lancer({.entree = entree + "1\n", .avant = kDonnees});
  const std::string fin = kSauvegardes + kAuRevoir;
  ASSERT_TRUE(attendu.sortie.ends_with(fin)) << essai::visible(attendu.sortie);
  const std::string auMenuApresLaListe =
      attendu.sortie.substr(0, attendu.sortie.size() - fin.size());
  for (const int numero : {SIGHUP, SIGINT, SIGQUIT, SIGTERM, SIGUSR1}) {
    const essai::DossierTemporaire dossier;
    const Lancement lancement = {.entree = entree, .avant = kDonnees, .ignores = {numero}};
    essai::preparerDossier(lancement, dossier.chemin());
    essai::Execution execution(lancement, dossier.chemin());
    const std::string quoi = ::strsignal(numero);
    ASSERT_TRUE(execution.attendre({kAuMenuApresAjoutDu4})) << quoi;
    execution.signaler(numero);
    execution.limiter(std::chrono::seconds(lancement.secondesPourFinir));
    execution.ajouterEntree("1\n");
    EXPECT_TRUE(execution.attendre({auMenuApresLaListe})) << quoi;
    execution.fermerEntree();
    const Resultat r = execution.recolter();
    EXPECT_EQ(r.statut, 0) << quoi;
    EXPECT_EQ(essai::visible(r.sortie), essai::visible(attendu.sortie)) << quoi;
    essai::verifierDonnee(attendu.apres, r);
  }
}

// Personne ne lit la sortie (terminal arrêté par Ctrl-S, lecteur figé) : le
// programme attend de pouvoir écrire, mais un signal l'en sort. Ce qui ne
// peut pas s'écrire est laissé, la session enregistre et finit, dans un délai
// bien plus court que le temps permis. Les messages de la sauvegarde, même sur
// l'erreur standard prise dans le même tube, n'attendent pas non plus.
TEST(Signal, UneSortieQuePersonneNeLitNeRetientPasLaFin) {
  // Chaque liste des articles réécrit le menu : bien plus que le tube et le
  // tampon du programme n'en gardent.
  const std::string entree = "1\nmagasin\n8\n4\n" + essai::repete("1\n", 300);
  const struct {
    const char* quoi;
    int signal;
    Lancement reglage;
    Fichiers apres;
  } cas[] = {
      {"le client ajouté est enregistré",
       SIGTERM,
       {},
       avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n")},
      {"la sauvegarde ratée le dit dans le même tube",
       SIGHUP,
       {.fluxMeles = true, .limiteFichierNulle = true},
       kDonnees},
  };
  for (const auto& [quoi, numero, reglage, apres] : cas) {
    SCOPED_TRACE(quoi);
    Lancement lancement = reglage;
    lancement.entree = entree;
    lancement.avant = kDonnees;
    const Resultat complet = essai::lancer(lancement);
    ASSERT_TRUE(complet.sortie.ends_with(kAuRevoir)) << quoi;
    lancement.sortieJamaisLue = true;
    lancement.interrompre = essai::Interruption{numero, {.sortiePleine = true}};
    const Resultat r = essai::lancer(lancement);
    EXPECT_FALSE(r.attenteManquee) << quoi;
    EXPECT_FALSE(r.tempsDepasse) << quoi;
    EXPECT_EQ(r.signal, 0) << quoi;
    EXPECT_EQ(r.statut, 0) << quoi;
    // Le tube a gardé le début de la session, tel quel ; le reste est perdu.
    EXPECT_GT(r.sortie.size(), kAuMenuApresAjoutDu4.size()) << quoi;
    EXPECT_LT(r.sortie.size(), complet.sortie.size()) << quoi;
    EXPECT_TRUE(complet.sortie.starts_with(r.sortie)) << quoi;
    EXPECT_EQ(r.erreur, "") << quoi;
    essai::verifierDonnee(apres, r);
  }
}

// Un lecteur lent (4 Kio toutes les 50 ms), sortie et erreur dans le même
// tube : au signal, le programme a encore des centaines de menus à écrire. Il
// les laisse, et ce sont les lignes de la sauvegarde et l'au revoir qui
// partent dans le temps accordé ; le lecteur les reçoit après ce que le tube
// gardait déjà.
TEST(Signal, UnLecteurLentRecoitLaSauvegardeEtLAuRevoir) {
  Lancement lancement = {.entree = "1\nmagasin\n8\n55\n" + essai::repete("1\n", 400),
                         .avant = kDonnees,
                         .fluxMeles = true};
  const Resultat complet = essai::lancer(lancement);
  ASSERT_TRUE(complet.sortie.ends_with(kMenuResponsable + kSauvegardes + kAuRevoir));
  lancement.lecteurLent = essai::LecteurLent{4096, std::chrono::milliseconds(50)};
  lancement.interrompre = essai::Interruption{
      SIGTERM, {.texte = "\t Veuillez entrer le numéro du nouveau client\n", .contient = true}};
  const Resultat r = essai::lancer(lancement);
  EXPECT_FALSE(r.attenteManquee);
  EXPECT_FALSE(r.tempsDepasse);
  EXPECT_EQ(r.statut, 0);
  // Le début tel quel, puis, à un bord d'écran, la fin d'une session qui quitte.
  EXPECT_LT(r.sortie.size(), complet.sortie.size());
  EXPECT_TRUE(r.sortie.starts_with(kConnecte + kMenuResponsable)) << essai::visible(r.sortie);
  EXPECT_TRUE(r.sortie.ends_with(kMenuResponsable + kSauvegardes + kAuRevoir)) << essai::visible(
      r.sortie.substr(r.sortie.size() - std::min<std::size_t>(r.sortie.size(), 2000)));
  essai::verifierDonnee(avecRegistre("1 12.40 0\n2 0.00 1\n55 0.00 0\n"), r);
}

// Vide quand les deux sorties sont les mêmes ; sinon, le premier octet qui
// diffère et ce qui l'entoure : des sorties de plusieurs mégaoctets ne se
// montrent pas en entier.
std::string premierEcart(const std::string& obtenue, const std::string& attendue) {
  const auto [ici, la] =
      std::mismatch(obtenue.begin(), obtenue.end(), attendue.begin(), attendue.end());
  if (ici == obtenue.end() && la == attendue.end()) return "";
  const auto place = static_cast<std::size_t>(ici - obtenue.begin());
  const std::size_t debut = place - std::min<std::size_t>(place, 200);
  return "octet " + std::to_string(place) + " (" + std::to_string(obtenue.size()) + " octets, " +
         std::to_string(attendue.size()) + " attendus) : « " +
         essai::visible(obtenue.substr(debut, 400)) + " » au lieu de « " +
         essai::visible(attendue.substr(debut, 400)) + " »";
}

// L'entrée et la sortie sont des fichiers ordinaires : aucune lecture ni
// écriture n'attend jamais. Un signal de fin est pris à la lecture suivante de
// l'entrée, pas à sa fin : la réponse commencée va au bout, puis la session
// enregistre exactement comme si l'entrée finissait là. Le client 4, ajouté
// tout au bout, ne l'est pas.
TEST(Signal, UneEntreeToujoursPreteFinitALaLectureSuivante) {
  const essai::DossierTemporaire dossier;
  const std::string entree = dossier.chemin() + "/entree";
  const std::string plainte = "Veuillez entrer un choix valide : ";
  constexpr int kReponses = 300'000;
  essai::ecrireFichier(entree, "1\nmagasin\n" + essai::repete("99\n", kReponses) + "8\n4\n12\n");
  const Lancement lancement = {.fichierEntree = entree,
                               .fichierSortie = dossier.chemin() + "/sortie",
                               .avant = kDonnees,
                               .dossier = dossier.chemin()};
  essai::preparerDossier(lancement, dossier.chemin());
  essai::Execution execution(lancement, dossier.chemin());
  // Le signal part dès que la session écrit : à sa taille, la sortie grandit
  // plus vite qu'on ne la relit.
  struct stat etat {};
  while (::stat(lancement.fichierSortie.c_str(), &etat) != 0 || etat.st_size == 0) ::usleep(200);
  execution.signaler(SIGTERM);
  execution.limiter(std::chrono::seconds(lancement.secondesPourFinir));
  const Resultat r = execution.recolter();
  EXPECT_FALSE(r.tempsDepasse);
  EXPECT_EQ(r.statut, 0);
  const std::string debut = kConnecte + kMenuResponsable;
  const std::string fin = kSauvegardes + kAuRevoir;
  ASSERT_TRUE(r.sortie.starts_with(debut) && r.sortie.ends_with(fin)) << r.sortie.size();
  // Chaque réponse refusée : la plainte, puis le menu de nouveau.
  int lues = 0;
  for (std::size_t vu = r.sortie.find(plainte); vu != std::string::npos;
       vu = r.sortie.find(plainte, vu + plainte.size())) {
    ++lues;
  }
  EXPECT_GT(lues, 0);
  // Pris à la fin de l'entrée seulement, la session comparée ci-dessous
  // tiendrait des centaines de mégaoctets.
  ASSERT_LT(lues, kReponses) << "le signal n'est pris qu'à la fin de l'entrée";
  // La même session, l'entrée finie après ces réponses : mêmes octets, mêmes fichiers.
  const Resultat coupee =
      essai::lancer({.entree = "1\nmagasin\n" + essai::repete("99\n", lues), .avant = kDonnees});
  EXPECT_EQ(premierEcart(r.sortie, coupee.sortie), "");
  EXPECT_EQ(r.erreur, coupee.erreur);
  essai::verifierDonnee(coupee.apres, r);
  essai::verifierDonnee(kDonnees, r);
}

// Une écriture interrompue avant d'avoir rien écrit, le signal de fin déjà
// pris, se refait dans la seconde qui reste : l'invite du choix de
// l'interface arrive entière, puis la session finit comme la fin de l'entrée
// au même point. strace retient 1 s la première attente de l'entrée, le temps
// que le signal arrive, et rend EINTR à la première écriture.
TEST(Signal, UneEcritureInterrompueAvantToutOctetSeRefait) {
  const Resultat fin = essai::lancer({.avant = kDonnees});
  const essai::DossierTemporaire dossier;
  const Lancement lancement = {.avant = kDonnees,
                               .strace =
                                   "-e trace=ppoll,write "
                                   "-e inject=ppoll:delay_exit=1000000:when=1 "
                                   "-e inject=write:error=EINTR:when=1"};
  essai::preparerDossier(lancement, dossier.chemin());
  essai::Execution execution(lancement, dossier.chemin());
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(lancement.secondes);
  while (execution.appelEnCours() != SYS_ppoll && std::chrono::steady_clock::now() < limite) {
    ::usleep(1000);
  }
  ASSERT_EQ(execution.appelEnCours(), SYS_ppoll) << "le programme n'attend pas son entrée";
  execution.signaler(SIGTERM);
  execution.limiter(std::chrono::seconds(lancement.secondesPourFinir));
  const Resultat r = execution.recolter();
  EXPECT_FALSE(r.tempsDepasse);
  EXPECT_EQ(r.statut, 0);
  EXPECT_EQ(essai::visible(r.sortie), essai::visible(fin.sortie));
  EXPECT_EQ(essai::visible(r.erreur), essai::visible(fin.erreur));
  essai::verifierDonnee(fin.apres, r);
}

// Un autre a pris toute la place du tube entre l'attente et l'écriture : le
// signal de fin arrive, l'écriture reste bloquée sans avoir rien écrit, et la
// minuterie de la seconde accordée l'interrompt ; reprise par le noyau, elle
// attendrait sans fin. strace retient 1 s l'attente de la place (la seconde
// attente, sans délai), le temps de remplir le tube et d'envoyer le signal.
TEST(Signal, UneEcritureBloqueeParUnAutreEstCoupeeALaFinDeLaSeconde) {
  const essai::DossierTemporaire dossier;
  const Lancement lancement = {
      .avant = kDonnees,
      .sortieJamaisLue = true,
      .strace = "-e trace=ppoll -e inject=ppoll:delay_exit=1000000:when=2"};
  essai::preparerDossier(lancement, dossier.chemin());
  essai::Execution execution(lancement, dossier.chemin());
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(lancement.secondes);
  const auto attendLaPlace = [&execution] {
    return execution.appelEnCours() == SYS_ppoll && execution.argumentDeLAppel(2) == "0x0";
  };
  while (!attendLaPlace() && std::chrono::steady_clock::now() < limite) ::usleep(1000);
  ASSERT_TRUE(attendLaPlace()) << "le programme n'attend pas de pouvoir écrire";
  const std::size_t pris = execution.remplirLaSortie();
  ASSERT_GT(pris, 0u);
  execution.signaler(SIGTERM);
  execution.limiter(std::chrono::seconds(lancement.secondesPourFinir));
  const Resultat r = execution.recolter();
  EXPECT_FALSE(r.tempsDepasse);
  EXPECT_EQ(r.statut, 0);
  // Le tube ne tient que ce que l'autre y a mis : l'invite n'a pas trouvé de place.
  EXPECT_EQ(premierEcart(r.sortie, std::string(pris, '#')), "");
  EXPECT_EQ(r.erreur, "");
  essai::verifierDonnee(kDonnees, r);
}

// --- Programme tué : rien d'écrit, et la session suivante fait le ménage --------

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

// --- Liens symboliques, propriétaire, droits ------------------------------------

// donnee/client.txt devient un lien vers ../ailleurs/registre.txt, que l'essai
// pose, ou non, à côté de donnee/.
void lierLeRegistreAilleurs(const std::string& donnee) {
  EXPECT_EQ(::symlink("../ailleurs/registre.txt", (donnee + "/client.txt").c_str()), 0);
}

TEST(Lien, LaSauvegardeRemplaceLaCibleEtGardeLeLien) {
  const essai::DossierTemporaire dossier;
  const std::string& racine = dossier.chemin();
  ASSERT_EQ(::mkdir((racine + "/ailleurs").c_str(), 0755), 0);
  essai::ecrireFichier(racine + "/ailleurs/registre.txt", kDonnees.at("client.txt"));
  essai::preparerDossier({.avant = sans({"client.txt"}), .preparer = lierLeRegistreAilleurs},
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

// --- Rien ne se perd : verrou sans faille, changements d'ailleurs, disque ------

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
  static std::string options(const std::vector<Panne>& pannes, const std::string& reglages) {
    std::string appels;
    std::string injections;
    for (const Panne& panne : pannes) {
      appels += (appels.empty() ? "" : ",") + panne.appels;
      if (!panne.injection.empty()) {
        injections += " -e inject=" + panne.appels + ":" + panne.injection;
      }
    }
    return reglages + " -e trace=" + appels + injections;
  }

  essai::SousStrace strace_;
};

// Attend que `journal`, celui d'une PanneInjectee, montre `texte` : le
// programme est alors dans l'appel retardé. Faux au bout de 30 secondes.
bool attendreDansLeJournal(const std::string& journal, const std::string& texte) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (essai::lireFichier(journal).value_or("").find(texte) == std::string::npos) {
    if (std::chrono::steady_clock::now() >= limite) return false;
    ::usleep(5000);
  }
  return true;
}

std::string verrouImpossible(const std::string& dossier, const std::string& raison) {
  return "\033[31mERREUR : Le dossier " + dossier + " ne peut pas être verrouillé (" + raison +
         ") : la session n'est pas ouverte.\033[0m\n";
}
std::string lectureSeule(const std::string& chemin, const std::string& table) {
  return "\033[31mERREUR : " + chemin +
         " n'est pas réécrit (il est en lecture seule) : les changements " + table +
         " ne sont pas enregistrés.\033[0m\n";
}
std::string nonConfirme(const std::string& chemin, const std::string& table,
                        const std::string& raison = "Input/output error") {
  return "\033[31mERREUR : " + chemin +
         " est remplacé, mais le disque n'a pas confirmé l'écriture (" + raison +
         ") : les changements " + table + " ne sont peut-être pas enregistrés.\033[0m\n";
}
std::string changeAilleurs(const std::string& chemin, const std::string& table,
                           const std::string& copie) {
  return "\033[31mERREUR : " + chemin +
         " a été changé par un autre programme pendant la session : il n'est pas réécrit, les "
         "changements " +
         table + " sont gardés dans " + copie + ".\033[0m\n";
}

// Un dossier de travail que l'utilisateur ordinaire peut traverser.
void ouvrirATous(const essai::DossierTemporaire& dossier) {
  ASSERT_EQ(::chmod(dossier.chemin().c_str(), 0755), 0);
}

// Les lignes du journal de strace (-y) où `appel` a été fait, et pour chacune
// le chemin de son premier descripteur ; la partie au hasard des temporaires
// devient XXXXXX.
std::vector<std::string> cheminsDesAppels(const std::string& journal, const std::string& appel) {
  std::vector<std::string> chemins;
  std::istringstream flux(essai::lireFichier(journal).value_or(""));
  const std::regex hasard("sauvegarde-magasin-[A-Za-z0-9]{6}");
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

// La copie en conflit laissée à côté de `fichier` : son nom, ou "" s'il n'y en a pas.
std::string copieEnConflit(const Fichiers& fichiers, const std::string& fichier) {
  std::string trouvee;
  for (const auto& [nom, contenu] : fichiers) {
    const std::string prefixe = fichier + ".conflit-";
    if (!nom.starts_with(prefixe)) continue;
    const std::string date = nom.substr(prefixe.size());
    const bool bienFormee = date.size() >= 15 && date[8] == '-' &&
                            std::all_of(date.begin(), date.begin() + 8, ::isdigit) &&
                            std::all_of(date.begin() + 9, date.begin() + 15, ::isdigit);
    EXPECT_TRUE(bienFormee) << nom;
    EXPECT_EQ(trouvee, "") << "deux copies : " << trouvee << " et " << nom;
    trouvee = nom;
  }
  return trouvee;
}

// Un autre programme change un fichier pendant la session, qui attend à son
// menu ; puis l'entrée se termine et la session enregistre.
struct ChangementDAilleurs {
  const char* nom;
  const char* entree;
  Fichiers avant;
  std::function<void(const std::string& donnee)> changer;
  const char* conflit;  // le fichier gardé tel quel, ou nullptr : tout est enregistré
  Fichiers apres;       // sans la copie en conflit
  std::string copie;    // le contenu de la copie
  std::string finDeSortie;
  std::string debutErreur;  // ce que le chargement a dit
  std::string erreur;       // sans copie en conflit : toute l'erreur standard
};

void verifierChangement(const ChangementDAilleurs& cas) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = cas.avant}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  if (cas.avant.count("client.txt") != 0) ::chmod((donnee + "/client.txt").c_str(), 0640);
  // Les droits du fichier au chargement, s'il est là.
  struct stat auChargement {};
  const bool presentAuChargement =
      cas.conflit != nullptr && ::stat((donnee + "/" + cas.conflit).c_str(), &auChargement) == 0;
  essai::Execution session({.entree = cas.entree}, dossier.chemin());
  ASSERT_TRUE(session.attendre({essai::kVousChoisissez})) << cas.nom;
  cas.changer(donnee);
  session.fermerEntree();
  const Resultat resultat = session.recolter();
  EXPECT_EQ(resultat.statut, 0) << cas.nom;
  EXPECT_TRUE(resultat.sortie.ends_with(cas.finDeSortie)) << cas.nom << "\n"
                                                          << essai::visible(resultat.sortie);
  Fichiers apres = resultat.apres;
  if (cas.conflit == nullptr) {
    EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(cas.erreur)) << cas.nom;
    essai::verifierFichiers(cas.apres, apres);
    return;
  }
  const std::string copie = copieEnConflit(apres, cas.conflit);
  ASSERT_NE(copie, "") << cas.nom;
  EXPECT_EQ(apres[copie], cas.copie) << cas.nom;
  struct stat etat {};
  ASSERT_EQ(::stat((donnee + "/" + copie).c_str(), &etat), 0);
  // Les droits du fichier au moment de la sauvegarde ; s'il a disparu, ceux
  // qu'il avait au chargement (la copie n'est jamais plus lisible que lui) ;
  // sinon ceux d'un fichier neuf.
  struct stat original {};
  const mode_t masque = ::umask(0);
  ::umask(masque);
  mode_t attendu = 0666 & ~masque;
  if (::stat((donnee + "/" + cas.conflit).c_str(), &original) == 0) {
    attendu = original.st_mode & 07777;
  } else if (presentAuChargement) {
    attendu = auChargement.st_mode & 07777;
  }
  EXPECT_EQ(etat.st_mode & 07777, attendu) << cas.nom;
  const std::string table =
      std::string(cas.conflit) == "client.txt" ? "du registre des clients" : "du catalogue";
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible(cas.debutErreur + changeAilleurs(std::string("donnee/") + cas.conflit,
                                                            table, "donnee/" + copie)))
      << cas.nom;
  apres.erase(copie);
  essai::verifierFichiers(cas.apres, apres);
}

void ajouterA(const std::string& chemin, const std::string& texte) {
  essai::ecrireFichier(chemin, essai::lireFichier(chemin).value_or("") + texte);
}

const std::string kFinResponsable = kMenuResponsable + kSauvegardes + kAuRevoir;
const std::string kSeulsLesArticles =
    kMenuResponsable + "Sauvegarde des articles effectuée.\n" + kAuRevoir;
// Le responsable ajoute le client 4, puis attend à son menu.
const char* const kAjoutDuClient4 = "1\nmagasin\n8\n4\n";
// Le client 1 ajoute deux articles 101 (crédit de 0.80), puis attend au menu.
const char* const kVisiteQuiCredite = "2\n1\n0\n100\n100\n3\n101\n2\n";
// 97 clients à mettre après les deux des données : 99 lignes.
const std::string kAutresClients = [] {
  std::string lignes;
  for (int num = 101; num <= 197; ++num) lignes += std::to_string(num) + " 0.00 0\n";
  return lignes;
}();

TEST(ChangeDAilleurs, LeResponsableNEcrasePasCeQuUnAutreProgrammeAEcrit) {
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const ChangementDAilleurs table[] = {
      // Le client 4 est déjà dans le fichier quand la session attend à son menu :
      // l'ajout d'ailleurs vient après lui.
      {"un client ajouté par echo >>", kAjoutDuClient4, kDonnees,
       [](const std::string& d) { ajouterA(d + "/client.txt", "9 1.00 0\n"); }, "client.txt",
       avecRegistre(avecLe4 + "9 1.00 0\n"), avecLe4, kSeulsLesArticles},
      {"le registre effacé", kAjoutDuClient4, kDonnees,
       [](const std::string& d) { ::unlink((d + "/client.txt").c_str()); }, "client.txt",
       sans({"client.txt"}), avecLe4, kSeulsLesArticles},
      {"un registre créé alors qu'il manquait", kAjoutDuClient4, sans({"client.txt"}),
       [](const std::string& d) { essai::ecrireFichier(d + "/client.txt", "7 0.00 0\n"); },
       "client.txt", avecRegistre("7 0.00 0\n"), "4 0.00 0\n", kSeulsLesArticles,
       "fopen: No such file or directory\n"},
      {"le catalogue réécrit", "1\nmagasin\n", kDonnees,
       [](const std::string& d) { essai::ecrireFichier(d + "/articles.txt", "1 1 1 1\n"); },
       "articles.txt",
       [] {
         Fichiers f = kDonnees;
         f["articles.txt"] = "1 1 1 1\n";
         return f;
       }(),
       kDonnees.at("articles.txt"),
       kMenuResponsable + "Sauvegarde des clients effectuée.\n" + kAuRevoir},
      // Juger par le contenu : ni touch ni un éditeur qui réécrit les mêmes octets
      // ne changent le fichier.
      {"un touch", kAjoutDuClient4, kDonnees,
       [](const std::string& d) {
         const struct timespec dates[2] = {{0, UTIME_NOW}, {0, UTIME_NOW}};
         EXPECT_EQ(::utimensat(AT_FDCWD, (d + "/client.txt").c_str(), dates, 0), 0);
       },
       nullptr, avecRegistre(avecLe4), "", kFinResponsable},
      {"les mêmes octets réécrits", kAjoutDuClient4, kDonnees,
       [](const std::string& d) {
         const std::string tel = essai::lireFichier(d + "/client.txt").value_or("");
         ::unlink((d + "/client.txt").c_str());
         essai::ecrireFichier(d + "/client.txt", tel);
       },
       nullptr, avecRegistre(avecLe4), "", kFinResponsable},
      // Deux chiffres échangés dans le fichier tel qu'il est à l'attente (le
      // client 4 y est déjà) : même taille et mêmes octets dans un autre
      // ordre ; l'empreinte voit l'ordre.
      {"deux chiffres échangés", kAjoutDuClient4, kDonnees,
       [](const std::string& d) {
         essai::ecrireFichier(d + "/client.txt", "1 21.40 0\n2 0.00 1\n4 0.00 0\n");
       },
       "client.txt", avecRegistre("1 21.40 0\n2 0.00 1\n4 0.00 0\n"), avecLe4, kSeulsLesArticles},
      // Absent au chargement, créé avec le client 4 par le point de sauvegarde
      // de l'attente, puis vidé d'ailleurs : c'est un changement.
      {"un registre vide créé alors qu'il manquait", kAjoutDuClient4, sans({"client.txt"}),
       [](const std::string& d) { essai::ecrireFichier(d + "/client.txt", ""); }, "client.txt",
       avecRegistre(""), "4 0.00 0\n", kSeulsLesArticles, "fopen: No such file or directory\n"},
  };
  for (const ChangementDAilleurs& cas : table) verifierChangement(cas);
}

// La visite ne change qu'une cagnotte : elle garde une ligne changée ailleurs
// et y met son crédit, mais refuse d'écraser sa propre ligne changée.
TEST(ChangeDAilleurs, LaVisiteFusionneSaLigneOuGardeSaCopie) {
  const std::string kFinVisite = kMenuClient + kAuRevoir;
  const ChangementDAilleurs table[] = {
      // Le crédit est déjà dans le fichier quand la session attend à son menu :
      // l'autre programme change le registre tel qu'il est alors.
      {"une autre ligne changée", kVisiteQuiCredite,
       avecRegistre("1 12.40 0\n2 0.00 1\n3 5.00 0\n"),
       [](const std::string& d) {
         essai::ecrireFichier(d + "/client.txt", "1 13.20 0\n2 7.00 0\n8 1.00 0\n");
       },
       nullptr, avecRegistre("1 13.20 0\n2 7.00 0\n8 1.00 0\n"), "", kFinVisite},
      {"la ligne du client écrite autrement, même valeur", kVisiteQuiCredite, kDonnees,
       [](const std::string& d) {
         essai::ecrireFichier(d + "/client.txt", "2 0.00 1\n1   13.2 0\n");
       },
       nullptr, avecRegistre("2 0.00 1\n1 13.20 0\n"), "", kFinVisite},
      {"sa cagnotte changée", kVisiteQuiCredite, kDonnees,
       [](const std::string& d) {
         essai::ecrireFichier(d + "/client.txt", "1 1.00 0\n2 0.00 1\n");
       },
       "client.txt", avecRegistre("1 1.00 0\n2 0.00 1\n"), "1 13.20 0\n2 0.00 1\n", kFinVisite},
      {"son état changé", kVisiteQuiCredite, kDonnees,
       [](const std::string& d) {
         essai::ecrireFichier(d + "/client.txt", "1 12.40 1\n2 0.00 1\n");
       },
       "client.txt", avecRegistre("1 12.40 1\n2 0.00 1\n"), "1 13.20 0\n2 0.00 1\n", kFinVisite},
      {"sa ligne retirée", kVisiteQuiCredite, kDonnees,
       [](const std::string& d) { essai::ecrireFichier(d + "/client.txt", "2 0.00 1\n"); },
       "client.txt", avecRegistre("2 0.00 1\n"), "1 13.20 0\n2 0.00 1\n", kFinVisite},
      {"le registre devenu illisible", kVisiteQuiCredite, kDonnees,
       [](const std::string& d) {
         essai::ecrireFichier(d + "/client.txt", "1 12.40 0\n2 abc 1\n");
       },
       "client.txt", avecRegistre("1 12.40 0\n2 abc 1\n"), "1 13.20 0\n2 0.00 1\n", kFinVisite},
      // La relecture tient un registre plein : la centième ligne, ajoutée
      // ailleurs, est fusionnée comme une autre.
      {"une centième ligne ajoutée", kVisiteQuiCredite,
       avecRegistre("1 12.40 0\n2 0.00 1\n" + kAutresClients),
       [](const std::string& d) { ajouterA(d + "/client.txt", "9 1.00 0\n"); }, nullptr,
       avecRegistre("1 13.20 0\n2 0.00 1\n" + kAutresClients + "9 1.00 0\n"), "", kFinVisite},
      // La relecture se tait : seule la sauvegarde dit son échec.
      {"le registre remplacé par un dossier", kVisiteQuiCredite, kDonnees,
       [](const std::string& d) {
         EXPECT_EQ(::unlink((d + "/client.txt").c_str()), 0);
         EXPECT_EQ(::mkdir((d + "/client.txt").c_str(), 0755), 0);
       },
       nullptr, sans({"client.txt"}), "", kFinVisite, "",
       "fopen: Is a directory\n" + essai::kRegistreNonEnregistre},
  };
  for (const ChangementDAilleurs& cas : table) verifierChangement(cas);
}

// Une copie en conflit n'en écrase jamais une autre, même de la même seconde.
TEST(ChangeDAilleurs, UneCopieNEcraseJamaisUneCopiePlusAncienne) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
  ASSERT_TRUE(session.attendre({essai::kVousChoisissez}));
  ajouterA(donnee + "/client.txt", "9 1.00 0\n");
  // Les noms que la session pourrait prendre dans les secondes qui viennent.
  Fichiers plantees;
  const std::time_t maintenant = std::time(nullptr);
  for (int seconde = 0; seconde < 5; ++seconde) {
    const std::time_t date = maintenant + seconde;
    std::tm tm{};
    ASSERT_NE(::gmtime_r(&date, &tm), nullptr);
    char nom[64];
    ASSERT_GT(std::strftime(nom, sizeof nom, "client.txt.conflit-%Y%m%d-%H%M%S", &tm), 0u);
    plantees[nom] = "ancienne copie\n";
    essai::ecrireFichier(donnee + "/" + nom, "ancienne copie\n");
  }
  session.fermerEntree();
  const Resultat resultat = session.recolter();
  Fichiers nouvelles;
  for (const auto& [nom, contenu] : resultat.apres) {
    if (nom.starts_with("client.txt.conflit-") && plantees.count(nom) == 0)
      nouvelles[nom] = contenu;
  }
  ASSERT_EQ(nouvelles.size(), 1u);
  EXPECT_TRUE(nouvelles.begin()->first.ends_with("-2")) << nouvelles.begin()->first;
  EXPECT_EQ(nouvelles.begin()->second, "1 12.40 0\n2 0.00 1\n4 0.00 0\n");
  for (const auto& [nom, contenu] : plantees) EXPECT_EQ(resultat.apres.at(nom), contenu) << nom;
}

// La date du nom est en temps universel, quel que soit TZ : le programme ne
// lit rien de son environnement (l'heure locale de la bibliothèque C lirait TZ).
TEST(ChangeDAilleurs, LaDateDeLaCopieNeDependPasDeTZ) {
  const char* avant = std::getenv("TZ");
  const std::optional<std::string> ancien =
      avant == nullptr ? std::nullopt : std::optional<std::string>(avant);
  // Neuf heures d'avance, sans fichier de fuseau : toute heure locale s'en verrait.
  ASSERT_EQ(::setenv("TZ", "JST-9", 1), 0);
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
  const bool prete = session.attendre({essai::kVousChoisissez});
  ajouterA(dossier.chemin() + "/donnee/client.txt", "9 1.00 0\n");
  const std::time_t debut = std::time(nullptr);
  session.fermerEntree();
  const Resultat resultat = session.recolter();
  const std::time_t fin = std::time(nullptr);
  if (ancien) {
    (void)::setenv("TZ", ancien->c_str(), 1);
  } else {
    (void)::unsetenv("TZ");
  }
  ASSERT_TRUE(prete);
  std::vector<std::string> possibles;
  for (std::time_t t = debut; t <= fin; ++t) {
    std::tm tm{};
    ASSERT_NE(::gmtime_r(&t, &tm), nullptr);
    char nom[64];
    ASSERT_GT(std::strftime(nom, sizeof nom, "client.txt.conflit-%Y%m%d-%H%M%S", &tm), 0u);
    possibles.emplace_back(nom);
  }
  const std::string copie = copieEnConflit(resultat.apres, "client.txt");
  EXPECT_NE(std::find(possibles.begin(), possibles.end(), copie), possibles.end())
      << copie << " au lieu de " << possibles.front();
}

// Une relecture qui échoue (EIO à sa dernière lecture, celle qui trouverait
// la fin) ne dit pas que le fichier est resté le même : il est gardé tel
// quel, et la session va dans une copie.
TEST(ChangeDAilleurs, UnFichierQuiNePeutEtreReluCompteCommeChange) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = std::filesystem::canonical(dossier.chemin()).string() + "/donnee";
  Resultat resultat;
  {
    // Les lectures de client.txt : son contenu puis sa fin au chargement, de
    // même à la relecture.
    const PanneInjectee panne("read", "error=EIO:when=4",
                              "-o /dev/null -P " + donnee + "/client.txt");
    resultat = essai::lancer(
        {.entree = std::string(kAjoutDuClient4) + "12\n", .dossier = dossier.chemin()});
  }
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticles)) << essai::visible(resultat.sortie);
  Fichiers apres = resultat.apres;
  const std::string copie = copieEnConflit(apres, "client.txt");
  ASSERT_NE(copie, "");
  EXPECT_EQ(apres[copie], "1 12.40 0\n2 0.00 1\n4 0.00 0\n");
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible(
                changeAilleurs("donnee/client.txt", "du registre des clients", "donnee/" + copie)));
  apres.erase(copie);
  essai::verifierFichiers(kDonnees, apres);
}

// Absent au chargement, et resté absent jusqu'à la sauvegarde, parce qu'aucun
// point de sauvegarde n'a pu le créer (le lien mène à un dossier qui n'existe
// pas encore) : un fichier posé alors d'ailleurs, même vide, est un changement.
TEST(ChangeDAilleurs, UnFichierAbsentJusquALaSauvegardePuisPoseDAilleursEstUnChangement) {
  const essai::DossierTemporaire dossier;
  const std::string& racine = dossier.chemin();
  essai::preparerDossier({.avant = sans({"client.txt"}), .preparer = lierLeRegistreAilleurs},
                         racine);
  essai::Execution session({.entree = kAjoutDuClient4}, racine);
  ASSERT_TRUE(session.attendre({essai::kVousChoisissez}));
  ASSERT_EQ(::mkdir((racine + "/ailleurs").c_str(), 0755), 0);
  essai::ecrireFichier(racine + "/ailleurs/registre.txt", "");
  session.fermerEntree();
  const Resultat resultat = session.recolter();
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticles)) << essai::visible(resultat.sortie);
  Fichiers ailleurs = essai::lireDossier(racine + "/ailleurs").fichiers;
  const std::string copie = copieEnConflit(ailleurs, "registre.txt");
  ASSERT_NE(copie, "") << essai::visible(resultat.erreur);
  EXPECT_EQ(ailleurs[copie], "4 0.00 0\n");
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible("fopen: No such file or directory\n"
                           "\033[31mERREUR : Les changements du registre des clients n'ont pas "
                           "pu être écrits dans donnee/client.txt (No such file or directory) : "
                           "nouvel essai à la prochaine saisie.\033[0m\n" +
                           changeAilleurs("donnee/client.txt", "du registre des clients",
                                          "donnee/../ailleurs/" + copie)));
  ailleurs.erase(copie);
  essai::verifierFichiers({{"registre.txt", ""}}, ailleurs);
  essai::verifierFichiers(sans({"client.txt"}), resultat.apres);
}

// Sans liens physiques (FAT, exFAT : link rend EPERM), la copie en conflit est
// nommée autrement : par un renommage qui n'écrase rien, ou, si le système de
// fichiers ne connaît pas ses options, par un nom réservé puis remplacé.
TEST(ChangeDAilleurs, SansLiensPhysiquesLaCopieEstQuandMemeNommee) {
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const struct {
    const char* nom;
    std::vector<PanneInjectee::Panne> pannes;
  } table[] = {
      {"link refusé", {{"link,linkat", "error=EPERM"}}},
      {"link refusé, renameat2 sans options",
       {{"link,linkat", "error=EPERM"}, {"renameat2", "error=EINVAL"}}},
  };
  for (const auto& cas : table) {
    const PanneInjectee panne(cas.pannes, "/dev/null");
    verifierChangement({cas.nom, kAjoutDuClient4, kDonnees,
                        [](const std::string& d) { ajouterA(d + "/client.txt", "9 1.00 0\n"); },
                        "client.txt", avecRegistre(avecLe4 + "9 1.00 0\n"), avecLe4,
                        kSeulsLesArticles});
  }
}

// Quand aucun nom de copie ne peut être pris, ce qui a été saisi reste dans le
// temporaire complet, que le message nomme et que le démarrage suivant garde.
TEST(ChangeDAilleurs, SansAucunNomDeCopieLesChangementsRestentDansLeTemporaire) {
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  Resultat resultat;
  {
    // Sans renameat2, chaque remplacement passe par rename : celui du point de
    // sauvegarde au menu, celui du catalogue à la fin, puis celui qui mettrait
    // la copie sur son nom réservé, le troisième, qui échoue.
    const PanneInjectee panne({{"link,linkat", "error=EPERM"},
                               {"renameat2", "error=EINVAL"},
                               {"rename", "error=EPERM:when=3"}},
                              "/dev/null");
    essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
    ASSERT_TRUE(session.attendre({essai::kVousChoisissez}));
    ajouterA(donnee + "/client.txt", "9 1.00 0\n");
    session.fermerEntree();
    resultat = session.recolter();
  }
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticles)) << essai::visible(resultat.sortie);
  EXPECT_EQ(copieEnConflit(resultat.apres, "client.txt"), "");
  std::string garde;
  for (const auto& [nom, contenu] : resultat.apres) {
    if (!nom.starts_with(".client.txt.sauvegarde-magasin-")) continue;
    EXPECT_EQ(garde, "") << "deux temporaires : " << garde << " et " << nom;
    garde = nom;
  }
  ASSERT_NE(garde, "") << essai::visible(resultat.erreur);
  EXPECT_EQ(resultat.apres.at(garde), avecLe4);
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible("\033[31mERREUR : donnee/client.txt a été changé par un autre "
                           "programme pendant la session : il n'est pas réécrit, et la copie des "
                           "changements du registre des clients n'a pas pu être nommée (Operation "
                           "not permitted) : ils sont gardés dans donnee/" +
                           garde + ".\033[0m\n"));
  EXPECT_EQ(resultat.apres.at("client.txt"), avecLe4 + "9 1.00 0\n");

  // Le nettoyage du démarrage suivant ne le prend pas pour le reste d'un arrêt brutal.
  const Resultat suivante =
      essai::lancer({.entree = "1\nmagasin\n12\n", .dossier = dossier.chemin()});
  EXPECT_EQ(suivante.erreur, "");
  ASSERT_EQ(suivante.apres.count(garde), 1u) << garde;
  EXPECT_EQ(suivante.apres.at(garde), avecLe4);
}

// Un fichier effacé d'ailleurs pendant la session : sa copie en conflit prend
// les droits, le propriétaire et le groupe qu'il avait au chargement, jamais
// ceux d'un fichier neuf, plus lisible que lui.
TEST(ChangeDAilleurs, LaCopieDUnFichierDisparuEnGardeLesDroits) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* nom;
    const char* fichier;
    const char* entree;
    mode_t droits;
    bool commePersonne;      // la session tourne sous l'utilisateur ordinaire
    bool autreProprietaire;  // le fichier est à 1234:5678 (seul root peut le poser)
    std::string copie;
    std::string finDeSortie;
  } table[] = {
      {"le registre 0600 de l'utilisateur ordinaire", "client.txt", kAjoutDuClient4, 0600, true,
       false, "1 12.40 0\n2 0.00 1\n4 0.00 0\n", kSeulsLesArticles},
      {"le catalogue d'un autre propriétaire", "articles.txt", "1\nmagasin\n5\n7\n1\n1\n1\n", 0640,
       false, true, kDonnees.at("articles.txt") + "\t 7\t  1.00\t 1.00\t 1.00\n",
       kMenuResponsable + "Sauvegarde des clients effectuée.\n" + kAuRevoir},
  };
  for (const auto& cas : table) {
    const essai::DossierTemporaire dossier;
    ouvrirATous(dossier);
    const std::string chemin = dossier.chemin() + "/donnee/" + cas.fichier;
    const Lancement lancement{.entree = cas.entree,
                              .avant = kDonnees,
                              .preparer =
                                  [&](const std::string&) {
                                    if (cas.autreProprietaire && root) {
                                      EXPECT_EQ(::chown(chemin.c_str(), 1234, 5678), 0);
                                    }
                                    EXPECT_EQ(::chmod(chemin.c_str(), cas.droits), 0);
                                  },
                              .utilisateurOrdinaire = cas.commePersonne};
    essai::preparerDossier(lancement, dossier.chemin());
    struct stat auChargement {};
    ASSERT_EQ(::stat(chemin.c_str(), &auChargement), 0) << cas.nom;
    // Un fichier neuf serait en 0644.
    const mode_t masque = ::umask(022);
    essai::Execution session(lancement, dossier.chemin());
    const bool auMenu = session.attendre({essai::kVousChoisissez});
    EXPECT_EQ(::unlink(chemin.c_str()), 0) << cas.nom;
    session.fermerEntree();
    const Resultat resultat = session.recolter();
    ::umask(masque);
    ASSERT_TRUE(auMenu) << cas.nom;
    EXPECT_EQ(resultat.statut, 0) << cas.nom;
    EXPECT_TRUE(resultat.sortie.ends_with(cas.finDeSortie)) << cas.nom;
    const std::string copie = copieEnConflit(resultat.apres, cas.fichier);
    ASSERT_NE(copie, "") << cas.nom << " : " << essai::visible(resultat.erreur);
    EXPECT_EQ(resultat.apres.at(copie), cas.copie) << cas.nom;
    const std::string changements =
        std::string(cas.fichier) == "client.txt" ? "du registre des clients" : "du catalogue";
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible(changeAilleurs(std::string("donnee/") + cas.fichier, changements,
                                            "donnee/" + copie)))
        << cas.nom;
    struct stat etat {};
    ASSERT_EQ(::stat((dossier.chemin() + "/donnee/" + copie).c_str(), &etat), 0) << cas.nom;
    EXPECT_EQ(etat.st_mode & 07777, cas.droits) << cas.nom;
    EXPECT_EQ(etat.st_uid, auChargement.st_uid) << cas.nom;
    EXPECT_EQ(etat.st_gid, auChargement.st_gid) << cas.nom;
  }
}

// Un autre programme écrit dans le registre pendant que la sauvegarde de la fin
// le remplace : strace retarde chaque renommage, l'essai écrit pendant celui
// du registre. L'écriture n'est pas perdue : le fichier la garde, la copie a la
// session.
TEST(ChangeDAilleurs, UneEcriturePendantLeRemplacementNEstPasPerdue) {
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const struct {
    const char* nom;
    Fichiers avant;
    std::function<void(const std::string& donnee)> changer;
    std::string registre;  // le fichier après coup
    std::string copie;
    std::string debutErreur;  // ce que le chargement a dit
  } table[] = {
      {"une ligne ajoutée par echo >>", kDonnees,
       [](const std::string& d) { ajouterA(d + "/client.txt", "9 1.00 0\n"); },
       kDonnees.at("client.txt") + "9 1.00 0\n", avecLe4},
      // Absent au chargement : le renommage ne doit rien écraser.
      {"un registre créé alors qu'il manquait", sans({"client.txt"}),
       [](const std::string& d) { essai::ecrireFichier(d + "/client.txt", "7 0.00 0\n"); },
       "7 0.00 0\n", "4 0.00 0\n", "fopen: No such file or directory\n"},
  };
  for (const auto& cas : table) {
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = cas.avant}, dossier.chemin());
    const std::string donnee = dossier.chemin() + "/donnee";
    const std::string journal = dossier.chemin() + "/journal";
    Resultat resultat;
    {
      const PanneInjectee panne({{"rename,renameat,renameat2", "delay_enter=2000000"}}, journal);
      // Toute la saisie d'un coup : aucune attente, la fin est la seule sauvegarde.
      essai::Execution session({.entree = "1\nmagasin\n8\n4\n12\n", .secondes = 60},
                               dossier.chemin());
      ASSERT_TRUE(session.attendre({""})) << cas.nom;
      ASSERT_TRUE(attendreDansLeJournal(journal, "\"donnee/client.txt\"")) << cas.nom;
      cas.changer(donnee);
      resultat = session.recolter();
    }
    EXPECT_EQ(resultat.statut, 0) << cas.nom;
    EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticles)) << cas.nom << "\n"
                                                              << essai::visible(resultat.sortie);
    const std::string copie = copieEnConflit(resultat.apres, "client.txt");
    ASSERT_NE(copie, "") << cas.nom << " : " << essai::visible(resultat.erreur);
    EXPECT_EQ(resultat.apres.at(copie), cas.copie) << cas.nom;
    EXPECT_EQ(resultat.apres.at("client.txt"), cas.registre) << cas.nom;
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible(cas.debutErreur + changeAilleurs("donnee/client.txt",
                                                              "du registre des clients",
                                                              "donnee/" + copie)))
        << cas.nom;
  }
}

// Là où le système de fichiers ne connaît pas les options de renameat2 (exFAT,
// NFS : EINVAL), la session enregistre comme elle l'a toujours fait, et voit
// encore ce qu'un autre programme a écrit.
TEST(ChangeDAilleurs, SansOptionsDeRenommageLaSessionEnregistreCommeAvant) {
  const std::string entree = "1\nmagasin\n5\n7\n1\n1\n1\n8\n4\n12\n";
  const Resultat attendu = essai::lancer({.entree = entree, .avant = kDonnees});
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const PanneInjectee panne("renameat2", "error=EINVAL");
  const Resultat resultat = essai::lancer({.entree = entree, .avant = kDonnees});
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(essai::visible(resultat.sortie), essai::visible(attendu.sortie));
  EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(attendu.erreur));
  essai::verifierFichiers(attendu.apres, resultat.apres);
  const ChangementDAilleurs changements[] = {
      {"un client ajouté par echo >>", kAjoutDuClient4, kDonnees,
       [](const std::string& d) { ajouterA(d + "/client.txt", "9 1.00 0\n"); }, "client.txt",
       avecRegistre(avecLe4 + "9 1.00 0\n"), avecLe4, kSeulsLesArticles},
      {"un registre créé alors qu'il manquait", kAjoutDuClient4, sans({"client.txt"}),
       [](const std::string& d) { essai::ecrireFichier(d + "/client.txt", "7 0.00 0\n"); },
       "client.txt", avecRegistre("7 0.00 0\n"), "4 0.00 0\n", kSeulsLesArticles,
       "fopen: No such file or directory\n"},
  };
  for (const ChangementDAilleurs& cas : changements) verifierChangement(cas);
}

// Un énorme fichier déposé pendant la session (8 Gio, creux) : sa taille dit
// déjà qu'il a changé, la fin n'a pas à le lire et ne traîne pas.
TEST(ChangeDAilleurs, UnFichierEnormeDeposeNeRetientPasLaFin) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string registre = dossier.chemin() + "/donnee/client.txt";
  constexpr off_t kHuitGio = off_t{8} << 30;
  essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
  ASSERT_TRUE(session.attendre({kAuMenuApresAjoutDu4}));
  ASSERT_EQ(::truncate(registre.c_str(), kHuitGio), 0);
  const auto debut = std::chrono::steady_clock::now();
  session.fermerEntree();
  const bool finie = session.attendre({kSeulsLesArticles});
  const auto duree = std::chrono::steady_clock::now() - debut;
  struct stat etat {};
  const bool present = ::stat(registre.c_str(), &etat) == 0;
  // La récolte lit donnee/ en entier : le fichier redevient petit avant.
  ASSERT_EQ(::truncate(registre.c_str(), 0), 0);
  const Resultat resultat = session.recolter();
  ASSERT_TRUE(finie) << essai::visible(resultat.sortie);
  EXPECT_LT(duree, std::chrono::seconds(3));
  ASSERT_TRUE(present);
  EXPECT_EQ(etat.st_size, kHuitGio);
  EXPECT_EQ(resultat.statut, 0);
  const std::string copie = copieEnConflit(resultat.apres, "client.txt");
  ASSERT_NE(copie, "") << essai::visible(resultat.erreur);
  EXPECT_EQ(resultat.apres.at(copie), "1 12.40 0\n2 0.00 1\n4 0.00 0\n");
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible(
                changeAilleurs("donnee/client.txt", "du registre des clients", "donnee/" + copie)));
}

// Un fichier que l'utilisateur ne peut pas écrire n'est pas remplacé, même à
// travers un dossier où il peut écrire ; pour root, un fichier sans droit
// d'écriture du tout.
TEST(LectureSeule, UnFichierQuiNePeutEtreEcritEstLaisse) {
  const struct {
    const char* nom;
    mode_t droits;
    bool commePersonne;
  } table[] = {{"0444 pour root", 0444, false}, {"0644 à root, pour un autre", 0644, true}};
  const bool root = ::geteuid() == 0;
  std::string sautes;
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.nom);
    // Hors de root, un fichier ne peut être donné à un autre : seul le
    // premier cas, un fichier à soi en 0444, se joue.
    if (cas.commePersonne && !root) {
      sautes += std::string(" « ") + cas.nom + " »";
      continue;
    }
    const essai::DossierTemporaire dossier;
    ouvrirATous(dossier);
    // Le dossier est ouvert à tous, le fichier reste à root.
    const Lancement lancement{.entree = "1\nmagasin\n5\n7\n1\n1\n1\n8\n4\n12\n",
                              .avant = kDonnees,
                              .preparer =
                                  [&](const std::string& donnee) {
                                    const std::string articles = donnee + "/articles.txt";
                                    EXPECT_EQ(::chmod(donnee.c_str(), 0777), 0);
                                    if (root) {
                                      EXPECT_EQ(::chown(articles.c_str(), 0, 0), 0);
                                    }
                                    EXPECT_EQ(::chmod(articles.c_str(), cas.droits), 0);
                                  },
                              .dossier = dossier.chemin(),
                              .utilisateurOrdinaire = cas.commePersonne};
    essai::preparerDossier(lancement, dossier.chemin());
    const Resultat resultat = essai::lancer(lancement);
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible(lectureSeule("donnee/articles.txt", "du catalogue")))
        << cas.nom;
    EXPECT_TRUE(resultat.sortie.ends_with(kMenuResponsable + "Sauvegarde des clients effectuée.\n" +
                                          kAuRevoir))
        << cas.nom;
    Fichiers attendus = avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n");
    essai::verifierFichiers(attendus, resultat.apres);
  }
  if (!sautes.empty()) GTEST_SKIP() << "donner un fichier à root demande root :" << sautes;
}

// Pour root, un seul droit d'écriture, fût-il du groupe, suffit ; sans
// privilège, seul compte celui du propriétaire. Un lien se juge sur sa cible.
TEST(LectureSeule, UnSeulDroitDEcritureSuffitARootEtUnLienSeJugeSurSaCible) {
  const bool root = ::geteuid() == 0;
  const std::string ajoute = kDonnees.at("articles.txt") + "\t 7\t  1.00\t 1.00\t 1.00\n";
  const struct {
    const char* nom;
    bool parUnLien;  // articles.txt est un lien vers vrai.txt, en 0444
    bool commePersonne;
    bool remplace;
  } table[] = {
      {"0464 pour root", false, false, root},
      {"0464 pour son propriétaire sans privilège", false, true, false},
      {"un lien vers un fichier 0444", true, false, false},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.nom);
    const essai::DossierTemporaire dossier;
    ouvrirATous(dossier);
    const Lancement lancement{
        .entree = "1\nmagasin\n5\n7\n1\n1\n1\n8\n4\n12\n",
        .avant = kDonnees,
        .preparer =
            [&](const std::string& donnee) {
              const std::string articles = donnee + "/articles.txt";
              if (!cas.parUnLien) {
                EXPECT_EQ(::chmod(articles.c_str(), 0464), 0);
                return;
              }
              EXPECT_EQ(::rename(articles.c_str(), (donnee + "/vrai.txt").c_str()), 0);
              EXPECT_EQ(::chmod((donnee + "/vrai.txt").c_str(), 0444), 0);
              EXPECT_EQ(::symlink("vrai.txt", articles.c_str()), 0);
            },
        .dossier = dossier.chemin(),
        .utilisateurOrdinaire = cas.commePersonne};
    essai::preparerDossier(lancement, dossier.chemin());
    const Resultat resultat = essai::lancer(lancement);
    EXPECT_EQ(
        essai::visible(resultat.erreur),
        essai::visible(cas.remplace ? "" : lectureSeule("donnee/articles.txt", "du catalogue")));
    EXPECT_TRUE(resultat.sortie.ends_with(
        kMenuResponsable + (cas.remplace ? kSauvegardes : "Sauvegarde des clients effectuée.\n") +
        kAuRevoir))
        << essai::visible(resultat.sortie);
    Fichiers attendus = avecRegistre("1 12.40 0\n2 0.00 1\n4 0.00 0\n");
    attendus.erase("articles.txt");
    attendus[cas.parUnLien ? "vrai.txt" : "articles.txt"] =
        cas.remplace ? ajoute : kDonnees.at("articles.txt");
    essai::verifierFichiers(attendus, resultat.apres);
  }
}

// Le mot de passe aussi : un mdp.txt que l'utilisateur ne peut pas écrire n'est
// pas remplacé, le dialogue dit son échec et l'ancien mot de passe reste le bon.
TEST(LectureSeule, UnMotDePasseQuiNePeutEtreEcritResteLAncien) {
  const bool root = ::geteuid() == 0;
  const struct {
    const char* nom;
    mode_t droits;
    bool commePersonne;  // le fichier est à root, la session à l'utilisateur ordinaire
  } table[] = {{"0400", 0400, false}, {"0644 à root, pour un autre", 0644, true}};
  std::string sautes;
  for (const auto& cas : table) {
    // Hors de root, aucun fichier ne peut être donné à root.
    if (cas.commePersonne && !root) {
      sautes += std::string(" « ") + cas.nom + " »";
      continue;
    }
    const essai::DossierTemporaire dossier;
    ouvrirATous(dossier);
    const std::string mdp = dossier.chemin() + "/donnee/mdp.txt";
    Lancement lancement{.entree = "1\nmagasin\n11\n0\nnouveau\nnouveau\n3\n12\n",
                        .avant = kDonnees,
                        .preparer =
                            [&](const std::string&) {
                              if (cas.commePersonne) {
                                EXPECT_EQ(::chown(mdp.c_str(), 0, 0), 0);
                              }
                              EXPECT_EQ(::chmod(mdp.c_str(), cas.droits), 0);
                            },
                        .dossier = dossier.chemin(),
                        .utilisateurOrdinaire = cas.commePersonne};
    essai::preparerDossier(lancement, dossier.chemin());
    struct stat avant {};
    ASSERT_EQ(::stat(mdp.c_str(), &avant), 0) << cas.nom;
    const Resultat resultat = essai::lancer(lancement);
    EXPECT_EQ(resultat.statut, 0) << cas.nom;
    EXPECT_EQ(
        essai::visible(resultat.sortie),
        essai::visible(kConnecte + kMenuResponsable + essai::kDialogueMdpComplet +
                       essai::kEchecChangementMdp + kMenuResponsable + kSauvegardes + kAuRevoir))
        << cas.nom;
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible(lectureSeule("donnee/mdp.txt", "du mot de passe")))
        << cas.nom;
    essai::verifierFichiers(kDonnees, resultat.apres);
    struct stat apres {};
    ASSERT_EQ(::stat(mdp.c_str(), &apres), 0) << cas.nom;
    EXPECT_EQ(apres.st_ino, avant.st_ino) << cas.nom;
    EXPECT_EQ(apres.st_mode & 07777, cas.droits) << cas.nom;
    EXPECT_EQ(apres.st_uid, avant.st_uid) << cas.nom;

    // La session suivante entre avec l'ancien mot de passe.
    lancement.entree = "1\nmagasin\n12\n";
    const Resultat suivante = essai::lancer(lancement);
    EXPECT_EQ(essai::visible(suivante.sortie),
              essai::visible(kConnecte + kMenuResponsable + kSauvegardes + kAuRevoir))
        << cas.nom;
  }
  if (!sautes.empty()) GTEST_SKIP() << "donner un fichier à root demande root :" << sautes;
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
    int rang;  // 1 et 2 : le catalogue ; 3 et 4 : le registre
    std::string erreur;
    std::string sauvegardes;
    Fichiers apres;
  } table[] = {
      {1, "\n Problème ouverture ficher\n" + essai::kCatalogueNonEnregistre,
       "Sauvegarde des clients effectuée.\n", sansLeCatalogue},
      {2, nonConfirme("donnee/articles.txt", "du catalogue"), "Sauvegarde des clients effectuée.\n",
       toutEnregistre},
      {3, "fopen: Input/output error\n" + essai::kRegistreNonEnregistre,
       "Sauvegarde des articles effectuée.\n", sansLeRegistre},
      {4, nonConfirme("donnee/client.txt", "du registre des clients"),
       "Sauvegarde des articles effectuée.\n", toutEnregistre},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE("fsync n° " + std::to_string(cas.rang));
    Resultat resultat;
    {
      const PanneInjectee panne("fsync", "error=EIO:when=" + std::to_string(cas.rang));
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

// Le changement du mot de passe : un fsync raté, et il ne se dit pas fait.
TEST(Disque, UnFsyncRateAuChangementDuMotDePasse) {
  const struct {
    int rang;
    std::string erreur;
    std::string mdp;
  } table[] = {
      {1, "Erreur lors de l'ouverture du fichier.\n", "pdjdvlq 3"},
      {2,
       "\033[31mERREUR : donnee/mdp.txt est remplacé, mais le disque n'a pas confirmé l'écriture "
       "(Input/output error) : les changements du mot de passe ne sont peut-être pas "
       "enregistrés.\033[0m\n",
       "qrxyhdx 3"},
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
    EXPECT_NE(resultat.sortie.find("\t/!/ Erreur lors du changement de mot de passe. /!/\n"),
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
      {"la première écriture du catalogue", "write", "EIO", "/.articles.txt.sauvegarde-magasin-",
       catalogueLong, "1\nmagasin\n12\n",
       "\n Problème ouverture ficher\n" + essai::kCatalogueNonEnregistre,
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

// Après chaque renommage, c'est le dossier du fichier qui est forcé sur le
// disque : donnee/, ou celui de la cible d'un lien, jamais le dossier de travail.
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
        racine + "/donnee",
        registre + (parUnLien ? "/.registre.txt.sauvegarde-magasin-XXXXXX"
                              : "/.client.txt.sauvegarde-magasin-XXXXXX"),
        registre,
    };
    EXPECT_EQ(cheminsDesAppels(journal, "fsync"), attendus);
  }
}

// Dans un tube, pas plus de PIPE_BUF octets par écriture : le tube qui dit
// avoir de la place les prend sans attendre, et une écriture ne reste jamais
// bloquée à mi-chemin, ni ne se mêle à une autre qui partage le tube. Même
// quand la session, tapée d'avance, a des centaines de Kio à écrire d'un coup.
TEST(Sortie, UnTubeNeRecoitJamaisPlusDePipeBufDUneEcriture) {
  const essai::DossierTemporaire dossier;
  const std::string journal = dossier.chemin() + "/strace.log";
  std::size_t octets = 0;
  {
    const PanneInjectee trace("write", "", "-o " + journal);
    const Resultat resultat = essai::lancer(
        {.entree = "1\nmagasin\n" + essai::repete("1\n", 200) + "12\n", .avant = kDonnees});
    ASSERT_TRUE(resultat.sortie.ends_with(kSauvegardes + kAuRevoir));
    octets = resultat.sortie.size();
  }
  ASSERT_GT(octets, std::size_t{16} * PIPE_BUF);
  std::istringstream lignes(essai::lireFichier(journal).value_or(""));
  const std::regex ecriture(R"(write\(1, .*, ([0-9]+)\)\s+=\s+(-?[0-9]+))");
  std::size_t ecrits = 0;
  std::size_t pleines = 0;
  for (std::string ligne; std::getline(lignes, ligne);) {
    std::smatch appel;
    if (!std::regex_search(ligne, appel, ecriture)) continue;
    const std::size_t demandes = std::stoul(appel[1].str());
    EXPECT_LE(demandes, std::size_t{PIPE_BUF}) << ligne;
    if (demandes == PIPE_BUF) ++pleines;
    ecrits += static_cast<std::size_t>(std::max(0L, std::stol(appel[2].str())));
  }
  // Toute la sortie est passée par ces écritures, la plupart pleines.
  EXPECT_EQ(ecrits, octets);
  EXPECT_GE(pleines, 16u);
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
// --- Ce que le programme fait déjà et qu'aucun autre essai ne tient -------------

const std::vector<Cas> kEpingles = {
    // Une erreur de lecture (EIO) au milieu d'un fichier n'est pas sa fin.
    {.nom = "une_erreur_de_lecture_du_catalogue_le_laisse_tel_quel",
     .avant = sans({"articles.txt"}),
     .entree = "1\nmagasin\n12\n",
     .sortie = kConnecte + kMenuResponsable + "Sauvegarde des clients effectuée.\n" + kAuRevoir,
     .erreur = essai::arretDeLecture("donnee/articles.txt", 1) + essai::kCatalogueNonReecrit,
     .lancement = {.preparer =
                       [](const std::string& donnee) {
                         EXPECT_EQ(::symlink("/proc/self/mem", (donnee + "/articles.txt").c_str()),
                                   0);
                       }}},
    {.nom = "un_octet_nul_dans_le_mot_de_passe_le_rend_illisible",
     .avant =
         [] {
           Fichiers f = kDonnees;
           f["mdp.txt"] = std::string("pdj\0djvlq 3", 11);
           return f;
         }(),
     .entree = "1\nmagasin\n",
     .sortie = kResponsable + "\t Problème ouverture fichier !\n"},
    {.nom = "un_numero_au_dela_de_32_bits_arrete_la_lecture_du_registre",
     .avant = avecRegistre("1 12.40 0\n-21474836480 0.00 0\n2 0.00 1\n"),
     .entree = "1\nmagasin\n12\n",
     .sortie = kConnecte + kMenuResponsable + "Sauvegarde des articles effectuée.\n" + kAuRevoir,
     .erreur = essai::arretDeLecture("donnee/client.txt", 2) + essai::kRegistreNonReecrit},
};

TABLE_DANS_LA_SUITE(Epingle, Pannes, kEpingles);

// Un fichier créé par la sauvegarde a les droits d'un fopen : 0666 moins le masque.
TEST(Droits, UnFichierCreeSuitLeMasqueDeLUtilisateur) {
  const struct {
    mode_t masque;
    mode_t droits;
  } table[] = {{002, 0664}, {027, 0640}, {077, 0600}};
  for (const auto& cas : table) {
    SCOPED_TRACE(::testing::Message() << "umask 0" << std::oct << cas.masque);
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = sans({"articles.txt"})}, dossier.chemin());
    const mode_t ancien = ::umask(cas.masque);
    const Resultat resultat =
        essai::lancer({.entree = "1\nmagasin\n12\n", .dossier = dossier.chemin()});
    ::umask(ancien);
    EXPECT_EQ(resultat.statut, 0);
    struct stat etat {};
    ASSERT_EQ(::stat((dossier.chemin() + "/donnee/articles.txt").c_str(), &etat), 0);
    EXPECT_EQ(etat.st_mode & 07777, cas.droits) << "umask " << cas.masque;
  }
}

}  // namespace
