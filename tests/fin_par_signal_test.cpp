// Un signal de fin pendant une attente : ce qui est lu jusque-là compte, rien
// de plus ; ce qui reste à écrire a une seconde, l'écran d'avant tombe, et une
// écriture qu'un autre bloque est coupée, jusqu'au bout de la session. Les
// retards viennent de strace (-e inject=ppoll:delay_exit), qui écrit chaque
// appel dans son journal avant de le retenir : l'essai y voit où en est le
// programme.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <cstddef>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/execution.hpp"

namespace {

using essai::Fichiers;

const Fichiers kDonnees = {
    {"articles.txt", "\t 101\t  1.20\t 2.50\t 3.99\n\t 102\t  0.50\t 0.75\t 12.50\n"},
    {"client.txt", "1 12.40 0\n"},
    {"mdp.txt", "pdjdvlq 3"},  // magasin
};

// Les données, le client 4 ajouté par le responsable.
Fichiers avecLeClient4() {
  Fichiers fichiers = kDonnees;
  fichiers["client.txt"] += "4 0.00 0\n";
  return fichiers;
}

const std::string kNouveauClient = "\t Veuillez entrer le numéro du nouveau client\n";
const std::string kMenu = essai::kMenuResponsable + essai::kVousChoisissez;
const std::string kFin = essai::kSauvegardes + essai::kAuRevoir;

// Vrai dès que `condition` l'est ; faux au bout de 20 secondes.
bool attendreQue(const std::function<bool()>& condition) {
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (!condition()) {
    if (std::chrono::steady_clock::now() >= limite) return false;
    ::usleep(1000);
  }
  return true;
}

// Les lignes du journal de strace.
std::vector<std::string> lignesDe(const std::string& journal) {
  std::vector<std::string> lignes;
  std::istringstream flux(essai::lireFichier(journal).value_or(""));
  for (std::string ligne; std::getline(flux, ligne);) lignes.push_back(ligne);
  return lignes;
}

// Les appels que strace retient, dans l'ordre, tels qu'il les a écrits à leur
// sortie (« ppoll(…) = 1 (…) (DELAYED) ») : leur issue est déjà connue.
std::vector<std::string> retenus(const std::string& journal) {
  std::vector<std::string> lignes;
  for (const std::string& ligne : lignesDe(journal)) {
    if (ligne.find("(DELAYED)") != std::string::npos) lignes.push_back(ligne);
  }
  return lignes;
}

// Un nombre coupé par la fin de l'entrée est un nombre : un signal de fin à
// l'attente de sa suite le finit de même, sans rien y ajouter.
TEST(FinParSignal, UnNombreCoupeParLeSignalResteCeQuiEtaitTape) {
  essai::verifier({.nom = "sigterm_au_milieu_d_un_numero",
                   .avant = kDonnees,
                   .entree = "1\nmagasin\n8\n4",
                   .sortie = essai::kConnexionResponsable + essai::kBienvenuePatron + kMenu +
                             kNouveauClient + kMenu + kFin,
                   .apres = avecLeClient4(),
                   .lancement = {.interrompre = essai::Interruption{SIGTERM, {kNouveauClient}}}});
}

// Une session tapée d'avance remplit le tube de la sortie de listes et de
// menus. Deux écritures y sont parties ; strace retient l'attente de la
// troisième, le temps qu'un autre prenne toute la place, et l'écriture reste
// bloquée. Le signal de fin l'interrompt (il ne la relance pas) : l'écran
// d'avant la dernière réponse lue tombe, seul ce qui en était parti reste.
// Le tube se lit de nouveau 300 ms après le signal : dans la seconde accordée
// partent, en entier, l'écran de la réponse en cours, puis la sauvegarde et
// l'au revoir.
TEST(FinParSignal, UneEcritureBloqueeLaisseLEcranDAvantEtGardeLaSuite) {
  const essai::DossierTemporaire dossier;
  const std::string entree = dossier.chemin() + "/entree";
  const std::string journal = dossier.chemin() + "/journal";
  essai::ecrireFichier(entree, "1\nmagasin\n8\n4\n" + essai::repete("1\n", 300));
  const essai::Resultat complet = essai::lancer({.fichierEntree = entree, .avant = kDonnees});
  ASSERT_TRUE(complet.sortie.ends_with(kMenu + kFin));
  // La réponse en cours au signal est l'une des listes : son écran, du titre
  // de la liste au menu qui la suit.
  const std::size_t liste = complet.sortie.rfind("\t Liste des articles\n");
  ASSERT_NE(liste, std::string::npos);
  const std::string ecran =
      complet.sortie.substr(liste, complet.sortie.size() - liste - kFin.size());

  const essai::Lancement lancement = {
      .fichierEntree = entree,
      .avant = kDonnees,
      .sortieJamaisLue = true,
      .sortieLueApresLeSignal = std::chrono::milliseconds(300),
      .strace = "-o " + journal + " -e trace=ppoll -e inject=ppoll:delay_exit=1000000:when=4"};
  essai::preparerDossier(lancement, dossier.chemin());
  essai::Execution execution(lancement, dossier.chemin());
  ASSERT_TRUE(attendreQue([&] { return !retenus(journal).empty(); }))
      << "strace n'a retenu aucune attente";
  const std::size_t pris = execution.remplirLaSortie();
  ASSERT_GT(pris, 0u);
  ASSERT_TRUE(attendreQue([&] { return execution.appelEnCours() == SYS_write; }))
      << "le programme n'est pas bloqué sur son écriture";
  execution.signaler(SIGTERM);
  execution.limiter(std::chrono::seconds(lancement.secondesPourFinir));
  const essai::Resultat r = execution.recolter();
  EXPECT_FALSE(r.tempsDepasse);
  EXPECT_EQ(r.statut, 0);
  // Ce qui était parti avant l'autre, tel quel, puis ce que l'autre a mis.
  const std::size_t parti = r.sortie.find('#');
  ASSERT_NE(parti, std::string::npos);
  ASSERT_GT(parti, 0u) << "rien n'était parti avant le blocage";
  EXPECT_EQ(essai::premierEcart(
                r.sortie, complet.sortie.substr(0, parti) + std::string(pris, '#') + ecran + kFin),
            "");
  essai::verifierDonnee(avecLeClient4(), r);
}

// La durée (strace -T) des écritures qu'un signal a interrompues, dans l'ordre.
std::vector<double> ecrituresInterrompues(const std::string& journal) {
  std::vector<double> durees;
  for (const std::string& ligne : lignesDe(journal)) {
    if (ligne.find("write(1,") == std::string::npos ||
        ligne.find("ERESTARTSYS") == std::string::npos) {
      continue;
    }
    const std::size_t debut = ligne.rfind('<');
    if (debut != std::string::npos) durees.push_back(std::stod(ligne.substr(debut + 1)));
  }
  return durees;
}

// Une écriture qu'un autre bloque encore après la seconde accordée est coupée
// aussitôt, même quand la minuterie a sonné avant elle : elle revient toutes
// les 10 ms. Au choix de l'interface, un autre remplit le tube pendant que
// strace retient l'attente qui y a vu de la place ; le signal de fin
// interrompt l'écriture bloquée. L'essai vide le tube pendant la seconde
// accordée, et le remplit de nouveau pendant que strace retient, au-delà de la
// seconde, l'attente qui a vu cette place. Que SIGALRM, celui de la minuterie,
// ait été ignoré ou bloqué au lancement n'y change rien.
TEST(FinParSignal, UneEcritureBloqueeApresLaSecondeAccordeeEstCoupeeAussitot) {
  const struct {
    const char* quoi;
    std::vector<int> ignores;
    std::vector<int> bloques;
  } cas[] = {
      {"SIGALRM à son action ordinaire", {}, {}},
      {"SIGALRM ignoré au lancement", {SIGALRM}, {}},
      {"SIGALRM ignoré et bloqué au lancement", {SIGALRM}, {SIGALRM}},
  };
  for (const auto& [quoi, ignores, bloques] : cas) {
    SCOPED_TRACE(quoi);
    const essai::DossierTemporaire dossier;
    const std::string journal = dossier.chemin() + "/journal";
    const essai::Lancement lancement = {
        .avant = kDonnees,
        .sortieJamaisLue = true,
        .ignores = ignores,
        .bloques = bloques,
        .strace = "-T -o " + journal +
                  " -e trace=ppoll,write -e inject=ppoll:delay_exit=1050000:when=2..3"};
    essai::preparerDossier(lancement, dossier.chemin());
    essai::Execution execution(lancement, dossier.chemin());
    ASSERT_TRUE(attendreQue([&] { return retenus(journal).size() == 1; }));
    const std::size_t avantLeSignal = execution.remplirLaSortie();
    ASSERT_GT(avantLeSignal, 0u);
    ASSERT_TRUE(attendreQue([&] { return execution.appelEnCours() == SYS_write; }))
        << "le programme n'est pas bloqué sur son écriture";
    execution.signaler(SIGTERM);
    execution.limiter(std::chrono::seconds(lancement.secondesPourFinir));
    // L'attente de la place, limitée désormais par la seconde accordée.
    ASSERT_TRUE(attendreQue([&] {
      return execution.appelEnCours() == SYS_ppoll && execution.argumentDeLAppel(2) != "0x0";
    }));
    EXPECT_EQ(execution.viderLaSortie(), avantLeSignal);
    ASSERT_TRUE(attendreQue([&] { return retenus(journal).size() == 2; }));
    ASSERT_NE(retenus(journal)[1].find(" = 1 "), std::string::npos)
        << "l'attente n'a pas vu la place : " << retenus(journal)[1];
    const std::size_t apresLeSignal = execution.remplirLaSortie();
    ASSERT_GT(apresLeSignal, 0u);
    const essai::Resultat r = execution.recolter();
    EXPECT_FALSE(r.tempsDepasse) << "l'écriture bloquée n'a pas été coupée";
    EXPECT_EQ(r.statut, 0);
    EXPECT_EQ(essai::premierEcart(r.sortie, std::string(avantLeSignal + apresLeSignal, '#')), "");
    const std::vector<double> durees = ecrituresInterrompues(journal);
    ASSERT_EQ(durees.size(), 2u) << "une écriture coupée par le signal, une par la minuterie";
    EXPECT_LT(durees[1], 0.3) << "la minuterie n'a coupé l'écriture qu'après " << durees[1] << " s";
  }
}

}  // namespace
