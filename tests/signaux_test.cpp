// Un signal finit la session comme la fin de l'entrée : mêmes écrans, mêmes
// fichiers, à chaque sorte d'attente, même quand personne ne lit la sortie.
// Les signaux d'une faute du programme gardent leur action ; un signal ignoré
// au lancement le reste.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/pannes.hpp"
#include "support/table.hpp"

namespace pannes {
namespace {

using essai::Cas;
using essai::Fichiers;
using essai::Lancement;
using essai::Resultat;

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
  EXPECT_EQ(essai::premierEcart(r.sortie, coupee.sortie), "");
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
  // L'appel vu, gardé tel : retenu par strace, le programme peut se lire un
  // instant hors de lui (-1) juste après.
  long appel = -1;
  while ((appel = execution.appelEnCours()) != SYS_ppoll &&
         std::chrono::steady_clock::now() < limite) {
    ::usleep(1000);
  }
  ASSERT_EQ(appel, SYS_ppoll) << "le programme n'attend pas son entrée";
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
  EXPECT_EQ(essai::premierEcart(r.sortie, std::string(pris, '#')), "");
  EXPECT_EQ(r.erreur, "");
  essai::verifierDonnee(kDonnees, r);
}

}  // namespace
}  // namespace pannes
