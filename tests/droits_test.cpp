// Les droits et le propriétaire des fichiers que la sauvegarde réécrit ou crée.

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/execution.hpp"
#include "support/messages_stockage.hpp"
#include "support/pannes.hpp"

namespace pannes {
namespace {

using essai::Resultat;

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

// Un fichier réécrit et une copie gardent le groupe de l'ancien fichier quand
// l'utilisateur peut le donner ; sinon, ils ne gardent de droits que pour lui :
// jamais lisibles d'un groupe qui ne lisait pas le fichier.
TEST(Droits, LeGroupeDuFichierEstGardeOuSesDroitsRetires) {
  if (::geteuid() != 0) {
    GTEST_SKIP() << "donner le registre à un autre groupe et lancer le programme sous un autre "
                    "utilisateur ne se fait qu'en root";
  }
  constexpr gid_t kGroupe = 2000;
  const struct {
    const char* quoi;
    std::vector<gid_t> groupes;  // ceux de l'utilisateur, outre le sien
    bool conflit;                // un autre programme change le registre
    uid_t proprietaire;          // du registre posé
    mode_t droits;
    gid_t groupeApres;
    mode_t droitsApres;
  } table[] = {
      {"membre du groupe : réécrit", {kGroupe}, false, 1000, 0660, kGroupe, 0660},
      {"membre du groupe : la copie", {kGroupe}, true, 1000, 0660, kGroupe, 0660},
      {"hors du groupe : réécrit",
       {},
       false,
       essai::kUtilisateurOrdinaire,
       0664,
       essai::kGroupeOrdinaire,
       0600},
      {"hors du groupe : la copie",
       {},
       true,
       essai::kUtilisateurOrdinaire,
       0664,
       essai::kGroupeOrdinaire,
       0600},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    const essai::DossierTemporaire dossier;
    const std::string donnee = dossier.chemin() + "/donnee";
    const essai::Lancement lancement{
        .avant = kDonnees,
        .preparer =
            [&cas](const std::string& d) {
              ASSERT_EQ(::chown((d + "/client.txt").c_str(), cas.proprietaire, kGroupe), 0);
              ASSERT_EQ(::chmod((d + "/client.txt").c_str(), cas.droits), 0);
            },
        .utilisateurOrdinaire = true,
        .groupesSupplementaires = cas.groupes};
    essai::preparerDossier(lancement, dossier.chemin());
    essai::Lancement ici = lancement;
    ici.dossier = dossier.chemin();
    ici.entree = "1\nmagasin\n8\n4\n";
    essai::Execution session(ici, dossier.chemin());
    ASSERT_TRUE(session.attendre({kMenuResponsable +
                                  "\t Veuillez entrer le numéro du nouveau "
                                  "client\n" +
                                  kMenuResponsable}));
    if (cas.conflit) {
      essai::ecrireFichier(donnee + "/client.txt",
                           essai::lireFichier(donnee + "/client.txt").value_or("") + "9 1.00 0\n");
    }
    session.ajouterEntree("8\n5\n12\n");
    session.fermerEntree();
    const Resultat resultat = session.recolter();
    EXPECT_EQ(resultat.statut, 0);
    const std::string nom =
        cas.conflit ? copieEnConflit(resultat.apres, "client.txt") : "client.txt";
    ASSERT_NE(nom, "") << essai::visible(resultat.erreur);
    EXPECT_NE(resultat.apres.at(nom).find("5 0.00 0\n"), std::string::npos);
    struct stat etat {};
    ASSERT_EQ(::stat((donnee + "/" + nom).c_str(), &etat), 0);
    EXPECT_EQ(etat.st_uid, essai::kUtilisateurOrdinaire);
    EXPECT_EQ(etat.st_gid, cas.groupeApres);
    EXPECT_EQ(etat.st_mode & 07777, cas.droitsApres);
  }
}

// Là où les droits ne se changent pas (FAT, exFAT : fchmod refusé), la
// sauvegarde se fait quand le nouveau fichier n'est pas plus lisible que
// l'ancien (un temporaire naît 0600) ; une copie en conflit aussi, visible,
// et rien ne reste caché que le démarrage suivant effacerait.
TEST(Droits, SansDroitsQuiSeChangentLaSauvegardeSeFaitQuandMeme) {
  for (const char* refus : {"ENOSYS", "EPERM"}) {
    SCOPED_TRACE(refus);
    const essai::DossierTemporaire dossier;
    const std::string donnee = dossier.chemin() + "/donnee";
    essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
    Resultat resultat;
    {
      const essai::SousStrace strace(std::string("-o /dev/null -e trace=fchmod,fchmodat,chmod ") +
                                     "-e inject=fchmod,fchmodat,chmod:error=" + refus);
      essai::Execution session({.entree = "1\nmagasin\n8\n4\n"}, dossier.chemin());
      ASSERT_TRUE(session.attendre({kAuMenuApresAjoutDu4}));
      essai::ecrireFichier(donnee + "/articles.txt", "1 1 1 1\n");
      session.ajouterEntree("8\n5\n11\n0\nnouveau\nnouveau\n3\n12\n");
      session.fermerEntree();
      resultat = session.recolter();
    }
    EXPECT_EQ(resultat.statut, 0);
    EXPECT_TRUE(resultat.sortie.ends_with(kMenuResponsable + "Sauvegarde des clients effectuée.\n" +
                                          kAuRevoir))
        << essai::visible(resultat.sortie);
    EXPECT_NE(resultat.sortie.find("\t Mot de passe modifié !\n"), std::string::npos);
    const std::string copie = copieEnConflit(resultat.apres, "articles.txt");
    ASSERT_NE(copie, "") << essai::visible(resultat.erreur);
    EXPECT_EQ(essai::visible(resultat.erreur),
              essai::visible(
                  essai::changeAilleurs("donnee/articles.txt", "du catalogue", "donnee/" + copie)));
    EXPECT_EQ(resultat.apres.at("client.txt"), "1 12.40 0\n2 0.00 1\n4 0.00 0\n5 0.00 0\n");
    EXPECT_EQ(resultat.apres.at("mdp.txt"), "qrxyhdx 3");
    EXPECT_EQ(resultat.apres.at(copie), kDonnees.at("articles.txt"));
    EXPECT_EQ(resultat.autresApres.size(), 0u);
    for (const auto& [nom, contenu] : resultat.apres) {
      EXPECT_FALSE(nom.starts_with(".")) << nom << " laissé caché";
    }
    for (const char* fichier : {"client.txt", "mdp.txt"}) {
      struct stat etat {};
      ASSERT_EQ(::stat((donnee + "/" + fichier).c_str(), &etat), 0);
      EXPECT_EQ(etat.st_mode & 0777, 0600u) << fichier;
    }
  }
}

// Rien de ce que le programme fait à un nom de donnee/ ne sort de donnee/ :
// les droits et le propriétaire ne se changent que par le descripteur du
// fichier ouvert, jamais par un chemin qu'un lien posé entre-temps mènerait
// ailleurs, même quand aucune copie d'un conflit ne peut se faire (ni lien
// physique, ni renameat2, le renommage vers le nom réservé refusé).
TEST(Droits, LesDroitsNeSeChangentQueParLeDescripteur) {
  const essai::DossierTemporaire dossier;
  const std::string donnee = dossier.chemin() + "/donnee";
  const std::string journal = dossier.chemin() + "/trace";
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  {
    const essai::SousStrace strace(
        "-o " + journal +
        " -e trace=chmod,fchmodat,chown,lchown,fchownat,fchmod,fchown,link,linkat,renameat2,"
        "rename,renameat -e inject=link,linkat:error=EPERM -e inject=renameat2:error=EINVAL"
        " -e inject=rename:error=EPERM:when=3 -e inject=renameat:error=EPERM");
    essai::Execution session({.entree = "1\nmagasin\n8\n4\n"}, dossier.chemin());
    ASSERT_TRUE(session.attendre({kAuMenuApresAjoutDu4}));
    essai::ecrireFichier(donnee + "/client.txt", "1 12.40 0\n2 0.00 1\n4 0.00 0\n9 1.00 0\n");
    session.fermerEntree();
    EXPECT_EQ(session.recolter().statut, 0);
  }
  const std::string trace = essai::lireFichier(journal).value_or("");
  EXPECT_NE(trace.find("fchmod("), std::string::npos) << "la trace ne voit pas les fchmod";
  for (const char* parChemin : {"chmod(", "fchmodat(", "chown(", "lchown(", "fchownat("}) {
    std::size_t position = trace.find(parChemin);
    // « fchmod( » contient « chmod( » : seul compte un appel en début de nom.
    while (position != std::string::npos && position > 0 &&
           std::isalpha(static_cast<unsigned char>(trace[position - 1])) != 0) {
      position = trace.find(parChemin, position + 1);
    }
    EXPECT_EQ(position, std::string::npos) << parChemin << "\n" << trace;
  }
}

}  // namespace
}  // namespace pannes
