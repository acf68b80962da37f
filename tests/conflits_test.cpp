// Un autre programme change un fichier pendant la session : la session ne
// l'écrase pas ; elle fusionne ce qui peut l'être, sinon garde ses
// changements dans une copie en conflit datée, qui n'en écrase jamais une autre.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <functional>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/messages_stockage.hpp"
#include "support/pannes.hpp"

namespace pannes {
namespace {

using essai::changeAilleurs;
using essai::Fichiers;
using essai::Lancement;
using essai::Resultat;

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

// Attend que `journal` montre `texte` `fois` fois. Faux au bout de 30 secondes.
bool attendreDansLeJournal(const std::string& journal, const std::string& texte, int fois) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  for (;;) {
    const std::string lu = essai::lireFichier(journal).value_or("");
    int vus = 0;
    for (auto position = lu.find(texte); position != std::string::npos;
         position = lu.find(texte, position + 1)) {
      ++vus;
    }
    if (vus >= fois) return true;
    if (std::chrono::steady_clock::now() >= limite) return false;
    ::usleep(5000);
  }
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
  // Les droits du fichier au moment de la sauvegarde ; s'il a disparu ou
  // n'est plus un fichier ordinaire, ceux qu'il avait au chargement (la copie
  // n'est jamais plus lisible que lui) ; sinon ceux d'un fichier neuf.
  struct stat original {};
  const mode_t masque = ::umask(0);
  ::umask(masque);
  mode_t attendu = 0666 & ~masque;
  if (::stat((donnee + "/" + cas.conflit).c_str(), &original) == 0 && S_ISREG(original.st_mode)) {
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
// De même quand une ligne rouge a suivi le menu à une attente : l'invite est
// écrite de nouveau, pour que le curseur attende après elle.
const std::string kSeulsLesArticlesApresUneLigneRouge =
    kMenuResponsable + essai::kVousChoisissez + "Sauvegarde des articles effectuée.\n" + kAuRevoir;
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
      // Le tube n'est pas un fichier : la copie prend les droits du registre chargé.
      {"un tube nommé à la place du registre", kAjoutDuClient4, kDonnees,
       [](const std::string& d) {
         EXPECT_EQ(::unlink((d + "/client.txt").c_str()), 0);
         EXPECT_EQ(::mkfifo((d + "/client.txt").c_str(), 0666), 0);
         EXPECT_EQ(::chmod((d + "/client.txt").c_str(), 0666), 0);
       },
       "client.txt", sans({"client.txt"}), avecLe4, kSeulsLesArticles},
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
      // La relecture se tait. Un nom qui ne tient plus le fichier chargé est
      // un changement venu d'ailleurs : la visite va à une copie.
      {"le registre remplacé par un dossier", kVisiteQuiCredite, kDonnees,
       [](const std::string& d) {
         EXPECT_EQ(::unlink((d + "/client.txt").c_str()), 0);
         EXPECT_EQ(::mkdir((d + "/client.txt").c_str(), 0755), 0);
       },
       "client.txt", sans({"client.txt"}), "1 13.20 0\n2 0.00 1\n", kFinVisite},
  };
  for (const ChangementDAilleurs& cas : table) verifierChangement(cas);
}

// Une copie en conflit n'en écrase jamais une autre, même de la même seconde,
// et son nom ne peut pas manquer : tous ceux d'avant, datés et numérotés
// (cent par seconde), sont pris pour les secondes qui viennent.
TEST(ChangeDAilleurs, UneCopieNEcraseJamaisUneCopiePlusAncienne) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
  ASSERT_TRUE(session.attendre({essai::kVousChoisissez}));
  ajouterA(donnee + "/client.txt", "9 1.00 0\n");
  Fichiers plantees;
  const std::time_t maintenant = std::time(nullptr);
  for (int seconde = -1; seconde < 5; ++seconde) {
    const std::time_t date = maintenant + seconde;
    std::tm tm{};
    ASSERT_NE(::gmtime_r(&date, &tm), nullptr);
    char nom[64];
    ASSERT_GT(std::strftime(nom, sizeof nom, "client.txt.conflit-%Y%m%d-%H%M%S", &tm), 0u);
    for (int numero = 1; numero <= 100; ++numero) {
      const std::string pris = numero == 1 ? nom : nom + ("-" + std::to_string(numero));
      plantees[pris] = "ancienne copie\n";
      essai::ecrireFichier(donnee + "/" + pris, "ancienne copie\n");
    }
  }
  session.fermerEntree();
  const Resultat resultat = session.recolter();
  Fichiers nouvelles;
  for (const auto& [nom, contenu] : resultat.apres) {
    if (nom.starts_with("client.txt.conflit-") && plantees.count(nom) == 0)
      nouvelles[nom] = contenu;
  }
  ASSERT_EQ(nouvelles.size(), 1u) << essai::visible(resultat.erreur);
  const std::string& nouvelle = nouvelles.begin()->first;
  EXPECT_TRUE(nouvelle.size() == std::string("client.txt.conflit-20270102-093000-Ab12Cd").size() &&
              nouvelle[nouvelle.size() - 7] == '-' &&
              std::all_of(nouvelle.end() - 6, nouvelle.end(), ::isalnum))
      << nouvelle;
  EXPECT_EQ(nouvelles.begin()->second, "1 12.40 0\n2 0.00 1\n4 0.00 0\n");
  for (const auto& [nom, contenu] : plantees) EXPECT_EQ(resultat.apres.at(nom), contenu) << nom;
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible(changeAilleurs("donnee/client.txt", "du registre des clients",
                                          "donnee/" + nouvelle)));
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
  // Les bornes se lisent sur l'horloge du programme, system_clock ramenée à
  // la seconde. time() lit une horloge grossière, en retard d'un tic sur
  // elle : lue après le programme, elle peut encore donner la seconde d'avant.
  using std::chrono::system_clock;
  const auto debut = std::chrono::floor<std::chrono::seconds>(system_clock::now());
  essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
  const bool prete = session.attendre({essai::kVousChoisissez});
  ajouterA(dossier.chemin() + "/donnee/client.txt", "9 1.00 0\n");
  session.fermerEntree();
  const Resultat resultat = session.recolter();
  const auto fin = std::chrono::floor<std::chrono::seconds>(system_clock::now());
  if (ancien) {
    (void)::setenv("TZ", ancien->c_str(), 1);
  } else {
    (void)::unsetenv("TZ");
  }
  ASSERT_TRUE(prete);
  std::vector<std::string> possibles;
  for (auto seconde = debut; seconde <= fin; seconde += std::chrono::seconds(1)) {
    const std::time_t t = system_clock::to_time_t(seconde);
    std::tm tm{};
    ASSERT_NE(::gmtime_r(&t, &tm), nullptr);
    char nom[64];
    ASSERT_GT(std::strftime(nom, sizeof nom, "client.txt.conflit-%Y%m%d-%H%M%S", &tm), 0u);
    possibles.emplace_back(nom);
  }
  // La date, puis une partie au hasard : « -Ab12Cd ».
  const std::string copie = copieEnConflit(resultat.apres, "client.txt");
  const std::string datee = copie.size() > 7 ? copie.substr(0, copie.size() - 7) : copie;
  EXPECT_NE(std::find(possibles.begin(), possibles.end(), datee), possibles.end())
      << copie << " hors de " << possibles.front() << " … " << possibles.back();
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
  // L'échec de l'attente a sa ligne rouge, puis l'invite de nouveau.
  EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticlesApresUneLigneRouge))
      << essai::visible(resultat.sortie);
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

// Là où même le nom réservé d'une copie ne peut prendre ses octets (sans
// renameat2, renameat refusé), les changements ne sont nulle part : la ligne
// le dit, aucun temporaire ne reste, caché ou marqué, et le démarrage suivant
// n'a rien à garder.
TEST(ChangeDAilleurs, SansAucuneCopieLesChangementsSeDisentNonEcrits) {
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  Resultat resultat;
  {
    const PanneInjectee panne({{"renameat2", "error=EINVAL"}, {"renameat", "error=EPERM"}},
                              "/dev/null");
    essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
    ASSERT_TRUE(session.attendre({essai::kVousChoisissez}));
    ajouterA(donnee + "/client.txt", "9 1.00 0\n");
    session.fermerEntree();
    resultat = session.recolter();
  }
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticles)) << essai::visible(resultat.sortie);
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible("\033[31mERREUR : donnee/client.txt a été changé par un autre "
                           "programme pendant la session : il n'est pas réécrit, et la copie des "
                           "changements du registre des clients n'a pas pu être écrite (Operation "
                           "not permitted).\033[0m\n"));
  essai::verifierFichiers(avecRegistre(avecLe4 + "9 1.00 0\n"), resultat.apres);
  const Resultat suivante =
      essai::lancer({.entree = "1\nmagasin\n12\n", .dossier = dossier.chemin()});
  EXPECT_EQ(suivante.erreur, "");
  essai::verifierFichiers(avecRegistre(avecLe4 + "9 1.00 0\n"), suivante.apres);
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

// Un nom qui ne tient plus le fichier que la session a chargé (un dossier, un
// lien qui boucle) est un changement venu d'ailleurs : ce que la session a
// changé ensuite va à une copie, dans le dossier du fichier chargé, et le dit.
TEST(ChangeDAilleurs, UnNomQuiNeTientPlusLeFichierEstUnChangement) {
  const struct {
    const char* quoi;
    void (*changer)(const std::string& client);
  } table[] = {
      {"un dossier",
       [](const std::string& client) {
         EXPECT_EQ(::unlink(client.c_str()), 0);
         EXPECT_EQ(::mkdir(client.c_str(), 0755), 0);
       }},
      {"un lien qui boucle",
       [](const std::string& client) {
         EXPECT_EQ(::unlink(client.c_str()), 0);
         EXPECT_EQ(::symlink("client.txt", client.c_str()), 0);
       }},
      // Le même contenu ailleurs, hors du dossier tenu : ce n'est pas le fichier chargé.
      {"un lien vers un autre fichier du même contenu",
       [](const std::string& client) {
         const std::string ailleurs = client.substr(0, client.rfind("/donnee/")) + "/ailleurs";
         EXPECT_EQ(::mkdir(ailleurs.c_str(), 0755), 0);
         essai::ecrireFichier(ailleurs + "/registre.txt", essai::lireFichier(client).value_or(""));
         EXPECT_EQ(::unlink(client.c_str()), 0);
         EXPECT_EQ(::symlink("../ailleurs/registre.txt", client.c_str()), 0);
       }},
  };
  for (const auto& cas : table) {
    SCOPED_TRACE(cas.quoi);
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
    const std::string donnee = dossier.chemin() + "/donnee";
    const std::string ajout = "\t Veuillez entrer le numéro du nouveau client\n" + kMenuResponsable;
    essai::Execution session({.entree = "1\nmagasin\n8\n55\n"}, dossier.chemin());
    ASSERT_TRUE(session.attendre({kConnecte + kMenuResponsable + ajout}));
    cas.changer(donnee + "/client.txt");
    session.ajouterEntree("8\n56\n");
    // La ligne rouge de l'attente, puis l'invite de nouveau.
    ASSERT_TRUE(
        session.attendre({kConnecte + kMenuResponsable + ajout + ajout + essai::kVousChoisissez}));
    session.ajouterEntree("8\n57\n12\n");
    session.fermerEntree();
    const Resultat resultat = session.recolter();
    EXPECT_EQ(resultat.statut, 0);
    EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticles)) << essai::visible(resultat.sortie);
    const std::string copie = copieEnConflit(resultat.apres, "client.txt");
    ASSERT_NE(copie, "") << essai::visible(resultat.erreur);
    EXPECT_EQ(resultat.apres.at(copie), "1 12.40 0\n2 0.00 1\n55 0.00 0\n56 0.00 0\n57 0.00 0\n");
    const std::string conflit =
        changeAilleurs("donnee/client.txt", "du registre des clients", "donnee/" + copie);
    // Dit à l'attente qui le trouve, puis en quittant.
    EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(conflit + conflit));
    // Un fichier ailleurs que le nom désigne maintenant n'est pas touché.
    const auto autre = essai::lireFichier(dossier.chemin() + "/ailleurs/registre.txt");
    if (autre) {
      EXPECT_EQ(*autre, "1 12.40 0\n2 0.00 1\n55 0.00 0\n");
    }
  }
}

// Un responsable ajoute le client 4 ; le point de sauvegarde qui suit relit le
// registre, puis l'échange. Rend le rang, parmi les close de la session, de
// celui qui ferme la dernière relecture avant l'échange : un autre programme
// qui écrit pendant qu'il est retenu écrit juste avant l'échange.
int rangDeLaDerniereRelecture() {
  const essai::DossierTemporaire dossier;
  const std::string journal = dossier.chemin() + "/journal";
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  {
    const essai::SousStrace strace("-y -o " + journal + " -e trace=close,renameat2");
    essai::Execution session({.entree = "1\nmagasin\n8\n4\n"}, dossier.chemin());
    EXPECT_TRUE(session.attendre({kAuMenuApresAjoutDu4}));
    session.ajouterEntree("12\n");
    session.fermerEntree();
    (void)session.recolter();
  }
  std::istringstream flux(essai::lireFichier(journal).value_or(""));
  int closes = 0;
  int rang = 0;
  for (std::string ligne; std::getline(flux, ligne);) {
    if (ligne.find("RENAME_EXCHANGE") != std::string::npos) return rang;
    if (ligne.find("close(") == std::string::npos) continue;
    ++closes;
    if (ligne.find("/donnee/client.txt>") != std::string::npos) rang = closes;
  }
  return 0;
}

// Une ligne ajoutée au registre pendant que la dernière relecture avant
// l'échange est retenue, et `surLeRetour` (l'injection de strace) au retour de
// l'échange, le troisième renameat2 (le premier nomme le temporaire entier).
Resultat unAutreEcritJusteAvantLEchange(const essai::DossierTemporaire& dossier,
                                        const std::string& surLeRetour) {
  const int rang = rangDeLaDerniereRelecture();
  EXPECT_GT(rang, 0);
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  const std::string journal = dossier.chemin() + "/journal";
  const essai::SousStrace strace(
      "-o " + journal + " -e trace=close,renameat2 -e inject=close:delay_enter=1000000:when=" +
      std::to_string(rang) + " -e inject=renameat2:" + surLeRetour + ":when=3");
  essai::Execution session({.entree = "1\nmagasin\n8\n4\n", .secondes = 60}, dossier.chemin());
  EXPECT_TRUE(session.attendre({""}));  // toute la saisie partie
  // Le close retenu est le rang-ième : sa ligne paraît à son entrée.
  EXPECT_TRUE(attendreDansLeJournal(journal, "close(", rang));
  ajouterA(donnee + "/client.txt", "9 1.00 0\n");
  (void)session.attendre({.texte = kAuMenuApresAjoutDu4, .contient = true});
  session.ajouterEntree("12\n");
  session.fermerEntree();
  return session.recolter();
}

// Le retour d'un échange qui échoue (un autre programme avait écrit juste
// avant lui) laisse les deux versions, chacune nommée : celle de la session
// dans le fichier, celle de l'autre programme à côté ; la ligne dit les deux,
// et la session garde le fichier, qui tient sa version.
TEST(ChangeDAilleurs, UnEchangeQuiNePeutEtreDefaitGardeLesDeuxVersions) {
  const std::string avec4 = kDonnees.at("client.txt") + "4 0.00 0\n";
  const std::string dAilleurs = kDonnees.at("client.txt") + "9 1.00 0\n";
  const essai::DossierTemporaire dossier;
  const Resultat resultat = unAutreEcritJusteAvantLEchange(dossier, "error=EIO");
  EXPECT_EQ(resultat.statut, 0);
  EXPECT_EQ(resultat.apres.at("client.txt"), avec4);
  const std::string autre = copieEnConflit(resultat.apres, "client.txt");
  ASSERT_NE(autre, "") << essai::visible(resultat.erreur);
  EXPECT_EQ(resultat.apres.at(autre), dAilleurs);
  const std::string ligne =
      "\033[31mERREUR : donnee/client.txt a été changé par un autre programme pendant la session, "
      "et l'échange n'a pas pu être défait (Input/output error) : il tient les changements du "
      "registre des clients, et la version de l'autre programme est gardée dans donnee/" +
      autre + ".\033[0m\n";
  // Dit une fois, à l'attente ; la fin réécrit le registre, qui est à la session.
  EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(ligne));
  // Après la ligne rouge de l'attente, l'invite de nouveau.
  EXPECT_TRUE(resultat.sortie.ends_with(kMenuResponsable + essai::kVousChoisissez + kSauvegardes +
                                        kAuRevoir))
      << essai::visible(resultat.sortie);
  for (const auto& [nom, contenu] : resultat.apres) {
    EXPECT_FALSE(nom.starts_with(".")) << nom << " laissé caché";
  }
}

// Tué au retour d'un échange, la session laisse la version de l'autre
// programme sous le nom du temporaire : le démarrage suivant la garde en copie.
TEST(ChangeDAilleurs, TueAuRetourDUnEchangeLaVersionDeLAutreEstGardee) {
  const std::string avec4 = kDonnees.at("client.txt") + "4 0.00 0\n";
  const std::string dAilleurs = kDonnees.at("client.txt") + "9 1.00 0\n";
  const essai::DossierTemporaire dossier;
  const Resultat tue = unAutreEcritJusteAvantLEchange(dossier, "signal=KILL");
  EXPECT_EQ(tue.signal, SIGKILL);
  const Resultat suivant = essai::lancer({.entree = "2\n", .dossier = dossier.chemin()});
  EXPECT_EQ(suivant.statut, 0);
  const std::string copie = copieEnConflit(suivant.apres, "client.txt");
  ASSERT_NE(copie, "") << essai::visible(suivant.erreur);
  EXPECT_EQ(suivant.apres.at(copie), dAilleurs);
  EXPECT_EQ(suivant.apres.at("client.txt"), avec4);
  EXPECT_EQ(essai::visible(suivant.erreur),
            essai::visible("\033[31mERREUR : Une sauvegarde interrompue avait laissé une version "
                           "de donnee/client.txt qu'aucun fichier ne tient : elle est gardée dans "
                           "donnee/" +
                           copie + ".\033[0m\n"));
}

// Un énorme registre déposé à la question de la caisse ne retarde pas la fin
// de la visite : il n'est pas relu (ni pour la fusion, ni pour voir qu'il a
// changé), et la visite va à une copie.
TEST(ChangeDAilleurs, UnRegistreEnormeALaCaisseNEstPasRelu) {
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  const std::string journal = dossier.chemin() + "/journal";
  constexpr std::size_t kEnorme = 32u << 20;
  Resultat resultat;
  {
    const essai::SousStrace strace("-y -o " + journal + " -e trace=read");
    essai::Execution session(
        {.entree = std::string("2\n1\n0\n100\n100\n") + kAjoutDeDeux101 + "9\n"}, dossier.chemin());
    ASSERT_TRUE(session.attendre({essai::kQuestionCagnotte}));
    const int fd = ::open((donnee + "/client.txt").c_str(), O_WRONLY | O_APPEND);
    ASSERT_GE(fd, 0);
    const std::string blancs(1u << 20, '\n');
    for (std::size_t ecrits = 0; ecrits < kEnorme; ecrits += blancs.size()) {
      ASSERT_EQ(::write(fd, blancs.data(), blancs.size()), static_cast<ssize_t>(blancs.size()));
    }
    ::close(fd);
    session.ajouterEntree("0\n");
    session.fermerEntree();
    resultat = session.recolter();
  }
  EXPECT_EQ(resultat.statut, 0);
  // Ce que le programme a lu du registre, en tout.
  std::istringstream flux(essai::lireFichier(journal).value_or(""));
  long long lus = 0;
  for (std::string ligne; std::getline(flux, ligne);) {
    if (ligne.find("/donnee/client.txt>") == std::string::npos) continue;
    const auto egal = ligne.rfind(" = ");
    if (egal != std::string::npos) lus += std::strtoll(ligne.c_str() + egal + 3, nullptr, 10);
  }
  EXPECT_LT(lus, 1 << 20) << "octets lus du registre";
  const std::string copie = copieEnConflit(resultat.apres, "client.txt");
  ASSERT_NE(copie, "") << essai::visible(resultat.erreur);
  EXPECT_EQ(resultat.apres.at(copie), "1 13.20 0\n2 0.00 1\n");
  EXPECT_EQ(resultat.apres.at("client.txt").size(), kDonnees.at("client.txt").size() + kEnorme);
}

// Le registre qui disparaît juste avant l'échange (renameat2 y répond ENOENT)
// est un changement venu d'ailleurs : la session va à une copie et ne récrit
// plus le fichier, même en quittant.
TEST(ChangeDAilleurs, UnRegistreDisparuALEchangeEstUnChangement) {
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  Resultat resultat;
  {
    // Le premier renameat2 nomme le temporaire entier, le deuxième échange.
    const PanneInjectee panne("renameat2", "error=ENOENT:when=2");
    essai::Execution session({.entree = kAjoutDuClient4}, dossier.chemin());
    ASSERT_TRUE(session.attendre({kAuMenuApresAjoutDu4 + essai::kVousChoisissez}));
    session.ajouterEntree("12\n");
    session.fermerEntree();
    resultat = session.recolter();
  }
  EXPECT_TRUE(resultat.sortie.ends_with(kSeulsLesArticlesApresUneLigneRouge))
      << essai::visible(resultat.sortie);
  const std::string copie = copieEnConflit(resultat.apres, "client.txt");
  ASSERT_NE(copie, "") << essai::visible(resultat.erreur);
  EXPECT_EQ(resultat.apres.at(copie), avecLe4);
  EXPECT_EQ(resultat.apres.at("client.txt"), kDonnees.at("client.txt"));
  const std::string conflit =
      changeAilleurs("donnee/client.txt", "du registre des clients", "donnee/" + copie);
  EXPECT_EQ(essai::visible(resultat.erreur), essai::visible(conflit + conflit));
}

// L'ancien registre, sous le nom du temporaire après l'échange, effacé d'ailleurs
// avant d'être relu : il n'a plus rien à rendre, les octets de la session sont
// en place, et la sauvegarde se dit faite, sans copie ni reste.
TEST(ChangeDAilleurs, LAncienEffaceApresLEchangeLaisseLaSessionEnPlace) {
  const std::string avecLe4 = "1 12.40 0\n2 0.00 1\n4 0.00 0\n";
  const essai::DossierTemporaire dossier;
  essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
  const std::string donnee = dossier.chemin() + "/donnee";
  const std::string journal = dossier.chemin() + "/journal";
  Resultat resultat;
  {
    const PanneInjectee panne({{"renameat2", "delay_exit=1000000:when=2"}}, journal);
    essai::Execution session({.entree = kAjoutDuClient4, .secondes = 60}, dossier.chemin());
    ASSERT_TRUE(session.attendre({""}));
    ASSERT_TRUE(attendreDansLeJournal(journal, "RENAME_EXCHANGE", 1));
    // Échangé, pas encore revenu : l'ancien est sous le nom du temporaire.
    ::usleep(200000);
    int effaces = 0;
    for (const auto& [nom, contenu] : essai::lireDossier(donnee).fichiers) {
      if (nom.starts_with(".client.txt.sauvegarde-magasin-")) {
        EXPECT_EQ(contenu, kDonnees.at("client.txt"));
        effaces += ::unlink((donnee + "/" + nom).c_str()) == 0 ? 1 : 0;
      }
    }
    EXPECT_EQ(effaces, 1);
    ASSERT_TRUE(session.attendre({kAuMenuApresAjoutDu4}));
    session.ajouterEntree("12\n");
    session.fermerEntree();
    resultat = session.recolter();
  }
  EXPECT_EQ(resultat.erreur, "");
  EXPECT_TRUE(resultat.sortie.ends_with(kFinResponsable)) << essai::visible(resultat.sortie);
  essai::verifierFichiers(avecRegistre(avecLe4), resultat.apres);
}

// Une visite dont le registre change deux fois d'ailleurs : chaque fois sa
// ligne est encore celle qu'elle a écrite en dernier, et la fusion se fait
// (la cagnotte « chargée » avance avec chaque écriture) ; une fusion que le
// disque n'a pas confirmée est refaite à l'attente suivante.
TEST(ChangeDAilleurs, LaVisiteFusionneDeuxFoisEtRefaitUneFusionNonConfirmee) {
  const std::string menu = essai::kMenuClient + essai::kVousChoisissez;
  for (const bool confirmee : {true, false}) {
    SCOPED_TRACE(confirmee ? "fusions confirmées" : "première fusion non confirmée");
    const essai::DossierTemporaire dossier;
    essai::preparerDossier({.avant = kDonnees}, dossier.chemin());
    const std::string donnee = dossier.chemin() + "/donnee";
    const std::string journal = dossier.chemin() + "/journal";
    Resultat resultat;
    {
      // Au premier menu, rien n'est écrit : la première fusion est le premier
      // remplacement (fsync 1 à 3, le dossier en dernier).
      const essai::SousStrace strace("-y -o " + journal + " -e trace=fsync,write" +
                                     (confirmee ? "" : " -e inject=fsync:error=EIO:when=3"));
      essai::Execution session({.entree = "2\n1\n0\n100\n100\n"}, dossier.chemin());
      ASSERT_TRUE(session.attendre({.texte = menu, .contient = true}));
      ajouterA(donnee + "/client.txt", "9 1.00 0\n");
      session.ajouterEntree("3\n101\n2\n");
      ASSERT_TRUE(session.attendre({.texte = kEcranAjout + menu, .contient = true}));
      // Une attente où rien ne change : seule une fusion à refaire y écrit.
      // Sans elle, la seconde fusion suit aussitôt la première : la cagnotte
      // « chargée » doit avoir avancé avec l'écriture de la première.
      if (!confirmee) {
        session.ajouterEntree("2\n");
        ASSERT_TRUE(session.attendre({.texte = "12.50\n\n" + menu, .contient = true}));
      }
      ajouterA(donnee + "/client.txt", "8 2.00 0\n");
      session.ajouterEntree("3\n102\n1\n9\n0\n");
      session.fermerEntree();
      resultat = session.recolter();
    }
    EXPECT_EQ(resultat.statut, 0);
    EXPECT_EQ(copieEnConflit(resultat.apres, "client.txt"), "") << essai::visible(resultat.erreur);
    EXPECT_EQ(resultat.apres.at("client.txt"), "1 14.45 0\n2 0.00 1\n9 1.00 0\n8 2.00 0\n");
    // Les deux fusions (la seconde à la fin : la saisie y est tapée d'avance) ;
    // la première, non confirmée, refaite une fois de plus à l'attente suivante.
    std::istringstream trace(essai::lireFichier(journal).value_or(""));
    int ecritures = 0;
    for (std::string ligne; std::getline(trace, ligne);) {
      if (ligne.find(" write(") != std::string::npos &&
          ligne.find("/.client.txt.sauvegarde-magasin-") != std::string::npos) {
        ++ecritures;
      }
    }
    EXPECT_EQ(ecritures, confirmee ? 2 : 3);
    if (confirmee) {
      EXPECT_EQ(resultat.erreur, "");
      continue;
    }
    EXPECT_TRUE(resultat.erreur.starts_with(
        "\033[31mERREUR : donnee/client.txt est remplacé, mais le disque n'a pas confirmé "
        "l'écriture (Input/output error) : nouvel essai à la prochaine saisie.\033[0m\n"))
        << essai::visible(resultat.erreur);
  }
}

}  // namespace
}  // namespace pannes
