// Un fichier que l'utilisateur ne peut pas écrire n'est pas remplacé, et le
// message le dit : le catalogue, à travers un lien ou non, et le mot de passe.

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
using essai::lectureSeule;
using essai::Resultat;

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

}  // namespace
}  // namespace pannes
