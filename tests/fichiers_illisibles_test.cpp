// Un fichier de donnee/ que le programme ne peut pas lire comme il l'attend :
// un dossier, un tube ou un lien qui boucle à sa place, sans droit de
// lecture, une erreur de lecture, un octet nul, un nombre démesuré.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/messages_stockage.hpp"
#include "support/pannes.hpp"
#include "support/table.hpp"

namespace pannes {
namespace {

using essai::Cas;
using essai::Fichiers;
using essai::Lancement;

// The screens for choices 1 and 4 when neither table could be loaded: each begins with the menu,
// then shows the headings with no row under them. The menu shown before choice 12 is not included,
// so the cases append it themselves. This constant must stay above the tables that copy it,
// because globals of one source file are initialised from top to bottom.
const std::string kListesVides =
    kMenuResponsable + "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n" +
    kMenuResponsable +
    "\t Liste des clients\n\t NumClient\t Cagnotte\t Etat\n\t Fin de la liste !\n";

// Des dossiers, ou des tubes nommés, à la place des fichiers.
Lancement dossiers(const std::vector<std::string>& noms) { return {.dossiersDansDonnee = noms}; }
// The pipes have no writer, so a plain blocking open for reading would wait forever: a program
// that did not check the file type would hang here.
Lancement tubes(const std::vector<std::string>& noms) {
  // The names are captured by value because the lambda runs long after the temporary vector passed
  // by the table entry is gone; a reference would dangle.
  return {.preparer = [noms](const std::string& donnee) {
    // mkfifo fails with EEXIST if the name is taken, which is why the cases take the same names
    // out of .avant with sans.
    for (const std::string& nom : noms) EXPECT_EQ(::mkfifo((donnee + "/" + nom).c_str(), 0644), 0);
  }};
}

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
                         // A relative target is resolved from the link's own folder, so this link
                         // points to itself and opening it fails with ELOOP. Creating it still
                         // succeeds, since symlink does not check its target.
                         EXPECT_EQ(::symlink("articles.txt", (donnee + "/articles.txt").c_str()),
                                   0);
                       }}},
};

// In the two mdp.txt cases the message is expected on standard output, with no .erreur, and the
// session ends before the menu. The other cases expect their messages in .erreur.
TABLE_DANS_LA_SUITE(FichierSpecial, Pannes, kFichiersSpeciaux);

// Un fichier sans droit de lecture est illisible ; root lit tout, d'où
// l'utilisateur ordinaire, pour que le cas tourne aussi en root.
TEST(FichierSpecial, UnCatalogueSansDroitDeLectureNEstPasEcrase) {
  // Here the catalogue exists with its usual rows. The program could not load them, so saving its
  // list on exit would wipe them out: only the clients' save is expected.
  essai::verifier(
      {.nom = "sans_droit",
       .avant = kDonnees,
       .entree = "1\nmagasin\n12\n",
       .sortie = kConnecte + kMenuResponsable + "Sauvegarde des clients effectuée.\n" + kAuRevoir,
       .erreur = essai::illisible("donnee/articles.txt", "Permission denied") +
                 essai::kCatalogueNonReecrit,
       .lancement = {.preparer =
                         [](const std::string& donnee) {
                           // Mode 0 denies even the owner. The call needs the file to exist, so
                           // the .avant files must be in place before .preparer runs.
                           EXPECT_EQ(::chmod((donnee + "/articles.txt").c_str(), 0), 0);
                         },
                     .utilisateurOrdinaire = true}});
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
           // Work on a copy, since kDonnees is shared by the other cases.
           Fichiers f = kDonnees;
           // The length is explicit because construction from a plain literal would stop at the
           // null byte and keep only "pdj". The 11 bytes are 3 letters, the null, 5 letters, a
           // space and the digit.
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

}  // namespace
}  // namespace pannes
