// Rien de ce qui est montré ne se perd : à chaque attente d'une saisie, avant
// que l'invite ne s'affiche, donnee/ tient déjà ce que la fin de l'entrée
// enregistrerait à ce point. Tué à une invite par SIGKILL, ou par les signaux 32
// et 33 que la bibliothèque C se réserve (aucun gestionnaire ne peut les prendre), le
// programme laisse donc donnee/ comme la fin de l'entrée au même point ; tué au
// milieu d'une écriture, il laisse chaque fichier entier, d'avant ou d'après.

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iterator>
#include <map>
#include <optional>
#include <ostream>
#include <sstream>
#include <stdexcept>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/execution.hpp"
#include "support/messages_stockage.hpp"
#include "support/terminal.hpp"

namespace {

using essai::Fichiers;
using essai::Terminal;

// Ce qu'aucun gestionnaire ne prend : SIGKILL, et les signaux 32 et 33 que la
// bibliothèque C garde pour elle (SIGRTMIN vaut 34).
constexpr int kSignauxSansGestionnaire[] = {SIGKILL, 32, 33};

const char* const kDonnees[] = {"articles.txt", "client.txt", "mdp.txt"};

// Les fichiers d'exemple/donnee, lus dans les sources : ce qu'un nouveau
// magasin reçoit.
const Fichiers& exemple() {
  static const Fichiers fichiers = [] {
    const std::filesystem::path dossier =
        std::filesystem::path(MAGASIN_SOURCES) / "exemple" / "donnee";
    Fichiers lus;
    for (const char* nom : kDonnees) {
      const std::optional<std::string> contenu = essai::lireFichier((dossier / nom).string());
      if (!contenu) throw std::runtime_error("introuvable : " + (dossier / nom).string());
      lus[nom] = *contenu;
    }
    return lus;
  }();
  return fichiers;
}

// --- Ce que montre donnee/ : noms, droits, octets ------------------------------

using Etat = essai::EtatDuDossier;
using essai::etatDe;

::testing::AssertionResult memeEtat(const Etat& attendu, const Etat& obtenu) {
  std::ostringstream ecarts;
  for (const auto& [nom, entree] : attendu) {
    const auto trouve = obtenu.find(nom);
    if (trouve == obtenu.end()) {
      ecarts << "\n  " << nom << " manque";
      continue;
    }
    if (trouve->second.nature != entree.nature) {
      ecarts << "\n  " << nom << " : " << trouve->second.nature << " au lieu de " << entree.nature;
    }
    if (trouve->second.octets != entree.octets) {
      ecarts << "\n  " << nom << " :\n"
             << essai::visible(trouve->second.octets) << "  au lieu de :\n"
             << essai::visible(entree.octets);
    }
  }
  for (const auto& [nom, entree] : obtenu) {
    if (attendu.count(nom) == 0) ecarts << "\n  " << nom << " en trop : " << entree.nature;
  }
  if (ecarts.str().empty()) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "donnee/ diffère :" << ecarts.str();
}

// Le temporaire d'un remplacement de `fichier` :
// « .client.txt.sauvegarde-magasin-<connu>-<nouveau>-Ab12Zz ».
bool estTemporaireDe(const std::string& nom, const std::string& fichier) {
  const std::string debut = "." + fichier + ".sauvegarde-magasin-";
  return nom.starts_with(debut) && nom.size() > debut.size() + 7 && nom[nom.size() - 7] == '-';
}

// --- Les sessions ---------------------------------------------------------------

struct Etape {
  std::string invite;  // ce que l'écran montre quand le programme attend
  // Tapée ensuite, suivie d'un retour à la ligne ; nullptr : la saisie finit là.
  const char* reponse;
};

struct Session {
  const char* nom;  // lettres et soulignés : il nomme les essais
  std::vector<Etape> etapes;
};

const std::string& kMenu = essai::kVousChoisissez;
const std::string kNumeroDuClient = "\tEntrez le numéro du client : ";
const std::string kOuiNon = "( Oui = 0 / Non = 1 )\n";
const char* const kInterface = "Vous choisissez l'interface n°: ";
const char* const kMotDePasse = "Entrer le mot de passe responsable : ";

// Chaque sorte de changement du responsable, à partir de l'exemple.
const Session kResponsable = {
    "responsable",
    {
        {kInterface, "1"},
        {kMotDePasse, "magasin"},
        {kMenu, "5"},  // un article ajouté
        {"\t Entrez la ref du nouveau produit\n", "106"},
        {"\t Entrez le poids du nouveau produit\n", "2"},
        {"\t Entrez le volume du nouveau produit\n", "3"},
        {"\t Entrez le prix du nouveau produit\n", "4.5"},
        {kMenu, "7"},  // un article modifié
        {"\t Quelle est la référence de l'article que vous voulez modifier ?\n", "101"},
        {"\t Quel est le nouveau poids à entrer ?\n", "1.5"},
        {"\t Quel est le nouveau volume à entrer ?\n", "2.5"},
        {"\t Quel est le nouveau prix à entrer ?\n", "4.2"},
        {kMenu, "6"},  // un article supprimé
        {"\t Quelle est la référence de l'article que vous voulez supprimer ?\n", "102"},
        {kMenu, "8"},  // un client ajouté
        {"\t Veuillez entrer le numéro du nouveau client\n", "4"},
        {kMenu, "9"},  // une carte suspendue…
        {kNumeroDuClient, "2"},
        {kOuiNon, "0"},
        {kMenu, "9"},  // … puis rétablie
        {kNumeroDuClient, "2"},
        {kOuiNon, "0"},
        {kMenu, "10"},  // un client supprimé
        {kNumeroDuClient, "3"},
        {kOuiNon, "0"},
        {kMenu, "11"},  // le mot de passe changé
        {" Si oui, entrez 0 et sinon entrez 1\n", "0"},
        {essai::kPremiereSaisieMdp, "boutique"},
        {essai::kSecondeSaisieMdp, "boutique"},
        {essai::kQuestionDecalage, "5"},
        {kMenu, "12"},
    }};

// Accueil, ajouts, une ligne re-quantifiée, une suppression, le récapitulatif,
// puis la caisse qui prend une partie de la cagnotte.
const Session kVisite = {"visite",
                         {
                             {kInterface, "2"},
                             {essai::kInviteNumeroClient, "1"},
                             {essai::kQuestionBudget, "1"},
                             {essai::kInviteBudget, "30"},
                             {essai::kInviteVolume, "100"},
                             {essai::kInviteCharge, "100"},
                             {kMenu, "3"},
                             {essai::kInviteReference, "101"},
                             {essai::kInviteQuantite, "2"},
                             {kMenu, "3"},
                             {essai::kInviteReference, "105"},
                             {essai::kInviteQuantite, "1"},
                             {kMenu, "5"},
                             {essai::kInviteReference, "101"},
                             {essai::kInviteQuantite, "4"},
                             {kMenu, "4"},
                             {"Entrez la référence de l'article à supprimer : ", "105"},
                             {kMenu, "1"},
                             {kMenu, "9"},
                             {essai::kQuestionCagnotte, "1"},
                             {"Entrez le montant à déduire de votre cagnotte : ", "5"},
                         }};

// Une visite dont la saisie finit pendant l'accueil : rien ne s'enregistre.
const Session kAccueil = {"accueil_interrompu",
                          {
                              {kInterface, "2"},
                              {essai::kInviteNumeroClient, "2"},
                              {essai::kQuestionBudget, "1"},
                              {essai::kInviteBudget, "50"},
                              {essai::kInviteVolume, "10"},
                              {essai::kInviteCharge, nullptr},
                          }};

const Session* const kSessions[] = {&kResponsable, &kVisite, &kAccueil};

// Les réponses aux `n` premières invites, tapées d'avance.
std::string reponses(const Session& session, std::size_t n) {
  std::string texte;
  for (std::size_t i = 0; i < n && session.etapes[i].reponse != nullptr; ++i) {
    texte += std::string(session.etapes[i].reponse) + "\n";
  }
  return texte;
}

// Sur un terminal, jusqu'à l'invite k (comptée de 1) : chaque réponse tapée
// dès que son invite est affichée, jamais plus tôt.
::testing::AssertionResult taperJusqua(Terminal& terminal, const Session& session, std::size_t k) {
  for (std::size_t i = 0; i < k; ++i) {
    const Etape& etape = session.etapes[i];
    if (::testing::AssertionResult vu = terminal.attendre(etape.invite, false); !vu) {
      return vu << " (invite " << i + 1 << ")";
    }
    if (i + 1 == k) break;
    if (::testing::AssertionResult tape = terminal.taper(std::string(etape.reponse) + "\n");
        !tape) {
      return tape;
    }
  }
  return ::testing::AssertionSuccess();
}

// Sur un tube qui reste ouvert, de même, la session entière : le programme
// attend à chaque invite. Rend le nombre d'invites vues, moins que toutes si
// le programme a fini avant.
std::size_t menerSurUnTube(essai::Execution& execution, const Session& session) {
  std::size_t depuis = 0;
  for (std::size_t i = 0; i < session.etapes.size(); ++i) {
    const Etape& etape = session.etapes[i];
    if (!execution.attendre({.texte = etape.invite, .contient = true, .apres = depuis})) return i;
    if (etape.reponse == nullptr) return i + 1;
    depuis = execution.vus();
    execution.ajouterEntree(std::string(etape.reponse) + "\n");
  }
  return session.etapes.size();
}

// Les invites de la session, dans l'ordre, jusqu'à la k-ième.
bool invitesDansLOrdre(const std::string& sortie, const Session& session, std::size_t k) {
  std::size_t position = 0;
  for (std::size_t i = 0; i < k; ++i) {
    position = sortie.find(session.etapes[i].invite, position);
    if (position == std::string::npos) return false;
    position += session.etapes[i].invite.size();
  }
  return true;
}

// donnee/ après la même saisie envoyée par un tube, puis finie à l'invite k.
Etat finieALInvite(const Session& session, std::size_t k) {
  const essai::DossierTemporaire dossier;
  const essai::Lancement lancement{
      .entree = reponses(session, k - 1), .avant = exemple(), .dossier = dossier.chemin()};
  essai::preparerDossier(lancement, dossier.chemin());
  const essai::Resultat resultat = essai::lancer(lancement);
  EXPECT_EQ(resultat.statut, 0) << session.nom << ", fin à l'invite " << k;
  EXPECT_TRUE(invitesDansLOrdre(resultat.sortie, session, k))
      << session.nom << ", fin à l'invite " << k << " : " << essai::visible(resultat.sortie);
  return etatDe(dossier.chemin() + "/donnee");
}

// Pour chaque invite k de 1 à n, donnee/ quand la saisie finit là (rang 0 inutilisé).
std::vector<Etat> etatsAuxInvites(const Session& session) {
  std::vector<Etat> etats(1);
  for (std::size_t k = 1; k <= session.etapes.size(); ++k) {
    etats.push_back(finieALInvite(session, k));
  }
  return etats;
}

// --- L'instrument : tué à l'invite k comme fini à l'invite k --------------------

struct Invite {
  const Session* session;
  std::size_t rang;  // de 1 au nombre d'étapes
};

void PrintTo(const Invite& invite, std::ostream* flux) {
  *flux << invite.session->nom << ", invite " << invite.rang;
}

std::vector<Invite> toutesLesInvites() {
  std::vector<Invite> invites;
  for (const Session* session : kSessions) {
    for (std::size_t k = 1; k <= session->etapes.size(); ++k) invites.push_back({session, k});
  }
  return invites;
}

std::string nomDeLInvite(const testing::TestParamInfo<Invite>& info) {
  char rang[8];
  (void)std::snprintf(rang, sizeof rang, "%02zu", info.param.rang);
  return std::string(info.param.session->nom) + "_invite_" + rang;
}

class Instrument : public testing::TestWithParam<Invite> {};

TEST_P(Instrument, TueALInviteCommeFiniALInvite) {
  const auto& [session, k] = GetParam();
  const Etat attendu = finieALInvite(*session, k);
  for (const int numero : kSignauxSansGestionnaire) {
    const std::string quoi = "signal " + std::to_string(numero) + " à l'invite " +
                             std::to_string(k) + " « " +
                             essai::visible(session->etapes[k - 1].invite) + " »";
    Terminal terminal({.avant = exemple()});
    ASSERT_TRUE(taperJusqua(terminal, *session, k)) << quoi;
    terminal.signaler(numero);
    EXPECT_EQ(terminal.attendreLaFin(), -1) << quoi;
    EXPECT_EQ(terminal.signalDeFin(), numero) << quoi;
    EXPECT_TRUE(memeEtat(attendu, etatDe(terminal.donnee()))) << quoi;
  }
}

INSTANTIATE_TEST_SUITE_P(Sessions, Instrument, testing::ValuesIn(toutesLesInvites()), nomDeLInvite);

// Les attentes n'ajoutent rien à l'écran : la session menée sur un tube qui
// attend à chaque invite montre, octet pour octet, ce qu'elle montre tapée
// d'avance (sans aucune attente), et laisse les mêmes fichiers.
TEST(Dialogue, UnPointDeSauvegardeReussiNAfficheRien) {
  for (const Session* session : kSessions) {
    const essai::DossierTemporaire dossier;
    const essai::Lancement lancement{.avant = exemple()};
    essai::preparerDossier(lancement, dossier.chemin());
    essai::Execution execution(lancement, dossier.chemin());
    EXPECT_EQ(menerSurUnTube(execution, *session), session->etapes.size()) << session->nom;
    execution.fermerEntree();
    const essai::Resultat pasAPas = execution.recolter();
    const essai::DossierTemporaire dAvance;
    const essai::Lancement toutDAvance{.entree = reponses(*session, session->etapes.size()),
                                       .avant = exemple(),
                                       .dossier = dAvance.chemin()};
    essai::preparerDossier(toutDAvance, dAvance.chemin());
    const essai::Resultat attendu = essai::lancer(toutDAvance);
    EXPECT_EQ(pasAPas.statut, 0) << session->nom;
    EXPECT_EQ(essai::visible(pasAPas.sortie), essai::visible(attendu.sortie)) << session->nom;
    EXPECT_EQ(essai::visible(pasAPas.erreur), essai::visible(attendu.erreur)) << session->nom;
    EXPECT_TRUE(
        memeEtat(etatDe(dAvance.chemin() + "/donnee"), etatDe(dossier.chemin() + "/donnee")))
        << session->nom;
  }
}

// --- Sous strace ------------------------------------------------------------------

// Un appel système tel que strace -y l'a vu.
struct Appel {
  std::string nom;    // write, fsync, rename…
  std::string objet;  // le premier argument : « 4</…/donnee> », « "donnee/.client.txt… »
  std::string issue;  // ce qui suit « = » : « 0 », « -1 EIO (Input/output error) (INJECTED) »
  int rang = 0;       // parmi les appels du même nom, compté de 1 comme when=
  int lectures = 0;   // lectures de l'entrée standard faites avant lui
  std::string ligne;
};

std::vector<Appel> lireTrace(const std::string& chemin) {
  std::vector<Appel> appels;
  std::map<std::string, int> rangs;
  int lectures = 0;
  std::istringstream flux(essai::lireFichier(chemin).value_or(""));
  for (std::string ligne; std::getline(flux, ligne);) {
    // Avec -f, chaque ligne commence par le numéro du processus.
    const std::size_t debut = ligne.find_first_not_of("0123456789 ");
    const std::size_t parenthese = ligne.find('(', debut);
    const std::size_t egal = ligne.rfind(") = ");
    if (debut == std::string::npos || parenthese == std::string::npos || egal == std::string::npos)
      continue;
    Appel appel;
    appel.nom = ligne.substr(debut, parenthese - debut);
    const std::size_t finObjet = ligne.find_first_of(",)", parenthese);
    appel.objet = ligne.substr(parenthese + 1, finObjet - parenthese - 1);
    appel.issue = ligne.substr(egal + 4);
    appel.rang = ++rangs[appel.nom];
    appel.lectures = lectures;
    appel.ligne = ligne;
    if (appel.nom == "read" && appel.objet.starts_with("0<")) ++lectures;
    appels.push_back(appel);
  }
  return appels;
}

// La session entière sur un tube ouvert, sous strace -y, dans un dossier neuf.
struct Trace {
  std::vector<Appel> appels;
  int lectures = 0;  // toutes les lectures de l'entrée
  essai::Resultat resultat;
};

Trace tracer(const Session& session, const std::string& appels, const Fichiers& avant) {
  const essai::DossierTemporaire dossier;
  const std::string chemin = dossier.chemin() + "/trace";
  essai::Lancement lancement{.avant = avant};
  essai::preparerDossier(lancement, dossier.chemin());
  Trace trace;
  {
    const essai::SousStrace strace("-y -o " + chemin + " -e trace=read," + appels);
    essai::Execution execution(lancement, dossier.chemin());
    EXPECT_EQ(menerSurUnTube(execution, session), session.etapes.size());
    execution.fermerEntree();
    trace.resultat = execution.recolter();
  }
  trace.appels = lireTrace(chemin);
  for (const Appel& appel : trace.appels) {
    if (appel.nom == "read" && appel.objet.starts_with("0<")) ++trace.lectures;
  }
  return trace;
}

// --- Un plantage dans un point de sauvegarde ---------------------------------------

const char* const kRenommages = "rename,renameat,renameat2";

// Un appel d'un point de sauvegarde, ou du changement du mot de passe qui
// écrit aussitôt : avant la dernière lecture (après elle, c'est la fin de la
// session), et pour une écriture, celle d'un temporaire.
bool dUnPointDeSauvegarde(const Appel& appel, const Trace& trace) {
  if (appel.lectures >= trace.lectures) return false;
  if (appel.nom == "write") return appel.objet.find(".sauvegarde-magasin-") != std::string::npos;
  return appel.nom == "fsync" || appel.nom.starts_with("rename");
}

struct Plantage {
  const Session* session;
  // Le début du nom des appels tués : write, fsync, ou rename (renameat…).
  const char* genre;
};

void PrintTo(const Plantage& plantage, std::ostream* flux) {
  *flux << plantage.session->nom << ", " << plantage.genre;
}

class PlantageDansUnPointDeSauvegarde : public testing::TestWithParam<Plantage> {};

// Le fichier de données dont `nom` est le temporaire, ou nullptr.
const char* temporaireDe(const std::string& nom) {
  for (const char* fichier : kDonnees) {
    if (estTemporaireDe(nom, fichier)) return fichier;
  }
  return nullptr;
}

bool estUneDonnee(const std::string& nom) {
  return std::find(std::begin(kDonnees), std::end(kDonnees), nom) != std::end(kDonnees);
}

// Chaque invite qui suit un changement d'une table la remplace avant de
// s'afficher : sans cela, aucun plantage ne tomberait dans un point de sauvegarde.
void verifierLesRemplacements(const Session& session, const std::vector<Etat>& etats,
                              const Trace& trace) {
  for (std::size_t k = 2; k < etats.size(); ++k) {
    for (const std::string nom : {"articles.txt", "client.txt"}) {
      if (etats[k].at(nom) == etats[k - 1].at(nom)) continue;
      const bool remplace =
          std::any_of(trace.appels.begin(), trace.appels.end(), [&](const Appel& appel) {
            return appel.nom.starts_with("rename") && appel.lectures == static_cast<int>(k) - 1 &&
                   appel.ligne.find("\"donnee/" + nom + "\"") != std::string::npos;
          });
      EXPECT_TRUE(remplace) << "aucun point de sauvegarde ne remplace " << nom << " à l'invite "
                            << k << " « " << essai::visible(session.etapes[k - 1].invite) << " »";
    }
  }
}

// Tué à l'entrée de `appel`, fait pendant le passage de l'invite r à r + 1
// (r lectures faites) : chaque fichier de données est celui de l'une ou de
// l'autre, entier, et le lancement suivant efface le temporaire laissé. Rend
// le nombre de temporaires laissés.
int verifierUnPlantage(const Session& session, const Appel& appel, const std::vector<Etat>& etats) {
  const std::string quoi = appel.nom + " n° " + std::to_string(appel.rang) + " : " + appel.ligne;
  const essai::DossierTemporaire dossier;
  const essai::Lancement lancement{.avant = exemple(), .dossier = dossier.chemin()};
  essai::preparerDossier(lancement, dossier.chemin());
  essai::Resultat tue;
  {
    const essai::SousStrace strace("-o /dev/null -e trace=" + appel.nom + " -e inject=" +
                                   appel.nom + ":signal=KILL:when=" + std::to_string(appel.rang));
    essai::Execution execution(lancement, dossier.chemin());
    EXPECT_EQ(menerSurUnTube(execution, session), static_cast<std::size_t>(appel.lectures)) << quoi;
    execution.fermerEntree();
    tue = execution.recolter();
  }
  EXPECT_EQ(tue.signal, SIGKILL) << quoi;
  const std::size_t r = static_cast<std::size_t>(appel.lectures);
  const Etat& avant = etats[std::max<std::size_t>(r, 1)];
  const Etat& apres = etats[r + 1];
  const std::string donnee = dossier.chemin() + "/donnee";
  const Etat laisse = etatDe(donnee);
  Etat sansTemporaire;
  int temporaires = 0;
  for (const auto& entree : laisse) {
    const std::string& nom = entree.first;
    if (estUneDonnee(nom)) {
      sansTemporaire.insert(entree);
      EXPECT_TRUE(entree.second == avant.at(nom) || entree.second == apres.at(nom))
          << quoi << "\n"
          << nom << " n'est ni celui de l'invite " << std::max<std::size_t>(r, 1)
          << " ni celui de l'invite " << r + 1 << " : " << essai::visible(entree.second.octets);
    } else if (temporaireDe(nom) != nullptr) {
      ++temporaires;
    } else {
      ADD_FAILURE() << quoi << "\n" << nom << " laissé dans donnee/";
    }
  }
  // Le lancement suivant, au verrou pris, efface le temporaire et rien d'autre.
  const essai::Resultat suivant = essai::lancer({.entree = "2\n", .dossier = dossier.chemin()});
  EXPECT_EQ(suivant.statut, 0) << quoi;
  EXPECT_TRUE(memeEtat(sansTemporaire, etatDe(donnee))) << quoi << "\naprès le lancement suivant";
  return temporaires;
}

TEST_P(PlantageDansUnPointDeSauvegarde, ChaqueFichierResteEntierEtLeTemporaireSEfface) {
  const auto& [session, genre] = GetParam();
  const std::vector<Etat> etats = etatsAuxInvites(*session);
  const Trace trace = tracer(*session, std::string("write,fsync,") + kRenommages, exemple());
  ASSERT_EQ(trace.resultat.statut, 0);
  verifierLesRemplacements(*session, etats, trace);
  int tues = 0;
  int temporaires = 0;
  for (const Appel& appel : trace.appels) {
    if (!dUnPointDeSauvegarde(appel, trace) || !appel.nom.starts_with(genre)) continue;
    ++tues;
    temporaires += verifierUnPlantage(*session, appel, etats);
  }
  EXPECT_GT(tues, 0) << "aucun " << genre << " dans un point de sauvegarde";
  EXPECT_GT(temporaires, 0) << "aucun plantage n'a laissé de temporaire à effacer";
}

std::vector<Plantage> tousLesPlantages() {
  std::vector<Plantage> plantages;
  for (const Session* session : {&kResponsable, &kVisite}) {
    for (const char* genre : {"write", "fsync", "rename"}) plantages.push_back({session, genre});
  }
  return plantages;
}

std::string nomDuPlantage(const testing::TestParamInfo<Plantage>& info) {
  return std::string(info.param.session->nom) + "_" + info.param.genre;
}

INSTANTIATE_TEST_SUITE_P(Sessions, PlantageDansUnPointDeSauvegarde,
                         testing::ValuesIn(tousLesPlantages()), nomDuPlantage);

}  // namespace

// --- Un cas chacun : l'échec, le conflit, la fusion, l'attente sans changement ----

// Tape `saisie` (d'un coup : le programme n'attend pas avant sa fin), puis
// attend `invite` venue après, où le programme attend de nouveau.
::testing::AssertionResult taperPuisAttendre(essai::Execution& execution, const std::string& saisie,
                                             const std::string& invite) {
  const std::size_t depuis = execution.vus();
  execution.ajouterEntree(saisie);
  if (execution.attendre({.texte = invite, .contient = true, .apres = depuis})) {
    return ::testing::AssertionSuccess();
  }
  return ::testing::AssertionFailure() << "pas vu « " << essai::visible(invite) << " » après « "
                                       << essai::visible(saisie) << " »";
}

// Un dossier de travail neuf, avec les données de l'exemple.
struct Magasin {
  essai::DossierTemporaire dossier;
  Magasin() { essai::preparerDossier({.avant = exemple()}, dossier.chemin()); }
  std::string donnee() const { return dossier.chemin() + "/donnee"; }
  std::string fichier(const std::string& nom) const {
    return essai::lireFichier(donnee() + "/" + nom).value_or("<absent>");
  }
};

// Un point de sauvegarde que le disque refuse le dit une fois, en rouge, puis
// chaque attente suivante réessaie, en silence ; la fin de la session parle
// comme aujourd'hui.
TEST(PointDeSauvegarde, UnEchecSeDitUneFoisPuisChaqueAttenteReessaie) {
  const struct {
    const char* quoi;
    const char* injection;   // sur les fsync du programme, le premier étant celui du temporaire
    const char* changement;  // tapé au menu
    const char* nom;
    std::string change;  // le fichier, le changement écrit
    std::string message;
    int attentesSansLeChangement;  // attentes où le fichier est encore l'ancien
  } cas[] = {
      {"le temporaire du catalogue, deux fois", "error=EIO:when=1..2", "5\n106\n2\n3\n4.5\n",
       "articles.txt", exemple().at("articles.txt") + "\t 106\t  2.00\t 3.00\t 4.50\n",
       essai::pasEcrits("du catalogue", "donnee/articles.txt"), 2},
      {"le dossier, après le registre remplacé", "error=EIO:when=2", "8\n4\n", "client.txt",
       exemple().at("client.txt") + "4 0.00 0\n", essai::pasConfirme("donnee/client.txt"), 0},
  };
  for (const auto& c : cas) {
    const Magasin magasin;
    const std::string trace = magasin.dossier.chemin() + "/trace";
    essai::Resultat fin;
    {
      const essai::SousStrace strace("-y -o " + trace +
                                     " -e trace=read,fsync -e inject=fsync:" + c.injection);
      essai::Execution execution({.entree = "1\nmagasin\n"}, magasin.dossier.chemin());
      ASSERT_TRUE(execution.attendre({kMenu})) << c.quoi;
      ASSERT_TRUE(taperPuisAttendre(execution, c.changement, kMenu)) << c.quoi;
      // Après l'invite, aussitôt ; puis l'invite de nouveau, pour que le
      // curseur attende après elle.
      ASSERT_TRUE(execution.attendre({.texte = c.message, .surErreur = true})) << c.quoi;
      ASSERT_TRUE(execution.attendre({kMenu + kMenu})) << c.quoi;
      for (int attente = 1; attente <= 3; ++attente) {
        EXPECT_EQ(magasin.fichier(c.nom),
                  attente <= c.attentesSansLeChangement ? exemple().at(c.nom) : c.change)
            << c.quoi << ", attente " << attente;
        ASSERT_TRUE(taperPuisAttendre(execution, "1\n", kMenu)) << c.quoi;
      }
      execution.ajouterEntree("12\n");
      execution.fermerEntree();
      fin = execution.recolter();
    }
    EXPECT_EQ(fin.statut, 0) << c.quoi;
    EXPECT_EQ(essai::visible(fin.erreur), essai::visible(c.message)) << c.quoi;
    EXPECT_TRUE(fin.sortie.ends_with(kMenu + essai::kSauvegardes + essai::kAuRevoir)) << c.quoi;
    Fichiers attendus = exemple();
    attendus[c.nom] = c.change;
    essai::verifierFichiers(attendus, fin.apres);
    // Le nouvel essai a eu lieu à une attente, pas à la fin : après le dernier
    // échec, le dossier a été confirmé avant la dernière lecture.
    const std::vector<Appel> appels = lireTrace(trace);
    int lectures = 0;
    for (const Appel& appel : appels) {
      if (appel.nom == "read" && appel.objet.starts_with("0<")) ++lectures;
    }
    bool echoue = false;
    bool confirme = false;
    for (const Appel& appel : appels) {
      if (appel.nom != "fsync") continue;
      if (appel.issue.find("INJECTED") != std::string::npos) {
        echoue = true;
        confirme = false;
      } else if (echoue && appel.issue == "0" && appel.objet.ends_with("/donnee>") &&
                 appel.lectures < lectures) {
        confirme = true;
      }
    }
    EXPECT_TRUE(echoue) << c.quoi << " : aucun fsync n'a échoué";
    EXPECT_TRUE(confirme) << c.quoi << " : aucune attente n'a réessayé";
  }
}

// Les copies en conflit du registre : nom -> contenu.
Fichiers copiesDuRegistre(const std::string& donnee) {
  Fichiers copies;
  for (const auto& [nom, contenu] : essai::lireDossier(donnee).fichiers) {
    if (nom.starts_with("client.txt.conflit-")) copies[nom] = contenu;
  }
  return copies;
}

// Le registre changé par un autre programme pendant que le responsable est au
// menu : le point de sauvegarde suivant le dit aussitôt, garde la version de la
// session dans UNE copie, la tient à jour aux attentes suivantes sans plus
// toucher au registre, et la fin de la session nomme la même copie.
TEST(PointDeSauvegarde, UnConflitGardeUneSeuleCopieTenueAJour) {
  const Magasin magasin;
  essai::Execution execution({.entree = "1\nmagasin\n"}, magasin.dossier.chemin());
  ASSERT_TRUE(execution.attendre({kMenu}));
  ASSERT_TRUE(taperPuisAttendre(execution, "8\n4\n", kMenu));
  const std::string avec4 = exemple().at("client.txt") + "4 0.00 0\n";
  ASSERT_EQ(magasin.fichier("client.txt"), avec4);
  const std::string dAilleurs = avec4 + "9 1.00 0\n";
  essai::ecrireFichier(magasin.donnee() + "/client.txt", dAilleurs);

  ASSERT_TRUE(taperPuisAttendre(execution, "8\n5\n", kMenu));
  ASSERT_TRUE(execution.attendre({.texte = ".\033[0m\n", .surErreur = true}));
  const Fichiers copies = copiesDuRegistre(magasin.donnee());
  ASSERT_EQ(copies.size(), 1u);
  const std::string copie = copies.begin()->first;
  EXPECT_EQ(copies.begin()->second, avec4 + "5 0.00 0\n");
  EXPECT_TRUE(
      execution.attendre({.texte = essai::registreChangeAilleurs(copie), .surErreur = true}));
  // Puis l'invite de nouveau, pour que le curseur attende après elle.
  ASSERT_TRUE(execution.attendre({kMenu + kMenu}));
  EXPECT_EQ(magasin.fichier("client.txt"), dAilleurs);

  ASSERT_TRUE(taperPuisAttendre(execution, "8\n6\n", kMenu));
  const std::string avec456 = avec4 + "5 0.00 0\n6 0.00 0\n";
  EXPECT_EQ(copiesDuRegistre(magasin.donnee()), (Fichiers{{copie, avec456}}));
  EXPECT_EQ(magasin.fichier("client.txt"), dAilleurs);

  execution.ajouterEntree("12\n");
  execution.fermerEntree();
  const essai::Resultat fin = execution.recolter();
  EXPECT_EQ(fin.statut, 0);
  EXPECT_EQ(essai::visible(fin.erreur), essai::visible(essai::registreChangeAilleurs(copie) +
                                                       essai::registreChangeAilleurs(copie)));
  EXPECT_TRUE(
      fin.sortie.ends_with(kMenu + "Sauvegarde des articles effectuée.\n" + essai::kAuRevoir))
      << essai::visible(fin.sortie);
  Fichiers attendus = exemple();
  attendus["client.txt"] = dAilleurs;
  attendus[copie] = avec456;
  essai::verifierFichiers(attendus, fin.apres);
}

// Le point de sauvegarde n'a lieu qu'avant une lecture qui attendrait : la
// suite, déjà là quand le programme reprend, se lit sans lui jusqu'à la fin de
// l'entrée. Le registre, changé d'ailleurs pendant que le programme était
// arrêté (SIGSTOP), ne se voit donc qu'une fois, à la fin de la session.
TEST(PointDeSauvegarde, UneSuiteDejaLaSeLitSansPointDeSauvegarde) {
  const Magasin magasin;
  essai::Execution execution({.entree = "1\nmagasin\n"}, magasin.dossier.chemin());
  ASSERT_TRUE(execution.attendre({kMenu}));
  execution.signaler(SIGSTOP);
  const auto limite = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while (execution.etat() != 'T' && std::chrono::steady_clock::now() < limite) ::usleep(1000);
  ASSERT_EQ(execution.etat(), 'T') << "le programme ne s'arrête pas";
  const std::string dAilleurs = exemple().at("client.txt") + "9 1.00 0\n";
  essai::ecrireFichier(magasin.donnee() + "/client.txt", dAilleurs);
  // Toute la suite dans le tube, puis sa fin, avant la reprise.
  execution.ajouterEntree("8\n4\n");
  ASSERT_TRUE(execution.attendre({.texte = "", .contient = true}));
  execution.fermerEntree();
  execution.signaler(SIGCONT);
  const essai::Resultat fin = execution.recolter();
  EXPECT_EQ(fin.statut, 0);
  const Fichiers copies = copiesDuRegistre(magasin.donnee());
  ASSERT_EQ(copies.size(), 1u);
  const std::string copie = copies.begin()->first;
  EXPECT_EQ(essai::visible(fin.erreur), essai::visible(essai::registreChangeAilleurs(copie)));
  EXPECT_TRUE(
      fin.sortie.ends_with(kMenu + "Sauvegarde des articles effectuée.\n" + essai::kAuRevoir))
      << essai::visible(fin.sortie);
  Fichiers attendus = exemple();
  attendus["client.txt"] = dAilleurs;
  attendus[copie] = exemple().at("client.txt") + "4 0.00 0\n";
  essai::verifierFichiers(attendus, fin.apres);
}

// Pendant une visite, un autre programme change une autre ligne du registre :
// le point de sauvegarde suivant garde son changement et le crédit de la
// visite, et les suivants ne le défont pas.
TEST(PointDeSauvegarde, LaVisiteFusionneUneAutreLigneChangeeDAilleurs) {
  const Magasin magasin;
  essai::Execution execution({.entree = "2\n1\n0\n100\n100\n"}, magasin.dossier.chemin());
  ASSERT_TRUE(execution.attendre({kMenu}));
  ASSERT_TRUE(taperPuisAttendre(execution, "3\n101\n2\n", kMenu));
  ASSERT_EQ(magasin.fichier("client.txt"), "1 13.20 0\n2 0.00 0\n3 57.25 1\n");
  essai::ecrireFichier(magasin.donnee() + "/client.txt", "1 13.20 0\n2 4.00 0\n3 57.25 1\n");
  ASSERT_TRUE(taperPuisAttendre(execution, "3\n104\n1\n", kMenu));
  EXPECT_EQ(magasin.fichier("client.txt"), "1 13.31 0\n2 4.00 0\n3 57.25 1\n");
  ASSERT_TRUE(taperPuisAttendre(execution, "3\n104\n1\n", kMenu));
  EXPECT_EQ(magasin.fichier("client.txt"), "1 13.42 0\n2 4.00 0\n3 57.25 1\n");
  execution.ajouterEntree("9\n1\n5\n");
  execution.fermerEntree();
  const essai::Resultat fin = execution.recolter();
  EXPECT_EQ(fin.statut, 0);
  EXPECT_EQ(essai::visible(fin.erreur), "");
  EXPECT_TRUE(
      fin.sortie.ends_with("Il vous reste 8.42 euros dans votre cagnotte.\n" + essai::kAuRevoir))
      << essai::visible(fin.sortie);
  Fichiers attendus = exemple();
  attendus["client.txt"] = "1 8.42 0\n2 4.00 0\n3 57.25 1\n";
  essai::verifierFichiers(attendus, fin.apres);
}

// Ce qu'un fsync synchronise, dit court : « temporaire de client.txt », le
// fichier sous son nom final, « client.txt », « donnee/ ».
std::string synchronise(const Appel& appel) {
  for (const char* nom : kDonnees) {
    if (appel.objet.find("/." + std::string(nom) + ".sauvegarde-magasin-") != std::string::npos) {
      return "temporaire de " + std::string(nom);
    }
  }
  for (const char* nom : kDonnees) {
    if (appel.objet.ends_with("/donnee/" + std::string(nom) + ">")) return nom;
  }
  return appel.objet.ends_with("/donnee>") ? "donnee/" : appel.objet;
}

// Une attente n'écrit et ne synchronise que ce qui diffère de ce que le
// fichier tient : rien quand rien n'a changé depuis la précédente, rien
// pendant l'accueil d'une visite. Un fichier que la fin de la session créerait
// ou remettrait dans la forme du programme compte comme un changement.
TEST(PointDeSauvegarde, UneAttenteOuRienNAChangeNeSynchroniseRien) {
  const Session responsable = {"responsable",
                               {
                                   {kInterface, "1"},
                                   {kMotDePasse, "magasin"},
                                   {kMenu, "1"},
                                   {kMenu, "4"},
                                   {kMenu, "3"},
                                   {"\tVeuillez entrer le numéro du client à rechercher\n", "1"},
                                   {kMenu, "8"},
                                   {"\t Veuillez entrer le numéro du nouveau client\n", "4"},
                                   {kMenu, "4"},
                                   {kMenu, "1"},
                                   {kMenu, "12"},
                               }};
  const Session visite = {"visite",
                          {
                              {kInterface, "2"},
                              {essai::kInviteNumeroClient, "1"},
                              {essai::kQuestionBudget, "1"},
                              {essai::kInviteBudget, "30"},
                              {essai::kInviteVolume, "10"},
                              {essai::kInviteCharge, "10"},
                              {kMenu, "1"},
                              {kMenu, "2"},
                              {kMenu, "9"},
                              {essai::kQuestionCagnotte, "0"},
                          }};
  Fichiers sansCatalogue = exemple();
  sansCatalogue.erase("articles.txt");
  Fichiers registreALaMain = exemple();
  registreALaMain["client.txt"] = "1 12.4 0\n2 0 0\n3 57.25 1\n";
  const struct {
    const char* quoi;
    const Session& session;
    Fichiers avant;
    // Les fsync faits aux attentes : « lectures faites avant lui : ce qu'il synchronise ».
    std::vector<std::string> synchronises;
  } cas[] = {
      {"un client ajouté",
       responsable,
       exemple(),
       {"8 : temporaire de client.txt", "8 : client.txt", "8 : donnee/"}},
      {"un catalogue absent, créé au premier menu",
       responsable,
       sansCatalogue,
       {"2 : temporaire de articles.txt", "2 : articles.txt", "2 : donnee/",
        "8 : temporaire de client.txt", "8 : client.txt", "8 : donnee/"}},
      {"une visite sans achat", visite, exemple(), {}},
      {"un registre écrit à la main, remis en forme au premier menu",
       visite,
       registreALaMain,
       {"6 : temporaire de client.txt", "6 : client.txt", "6 : donnee/"}},
  };
  for (const auto& [quoi, session, avant, synchronises] : cas) {
    const Trace trace = tracer(session, "fsync", avant);
    EXPECT_EQ(trace.resultat.statut, 0) << quoi;
    EXPECT_TRUE(trace.resultat.sortie.ends_with(essai::kAuRevoir)) << quoi;
    std::vector<std::string> obtenus;
    for (const Appel& appel : trace.appels) {
      if (appel.nom == "fsync" && appel.lectures < trace.lectures) {
        obtenus.push_back(std::to_string(appel.lectures) + " : " + synchronise(appel));
      }
    }
    EXPECT_EQ(obtenus, synchronises) << quoi;
  }
}

// --- Un plantage dans un point de sauvegarde qui trouve un conflit ---------------

// Le responsable ajoute le client 4, écrit au menu ; un autre programme
// ajoute le client 9 au registre ; le responsable ajoute le client 5, et le
// point de sauvegarde qui suit trouve le registre changé. Rend la fin de la
// session (tuée peut-être en chemin) ; le registre d'ailleurs est `dAilleurs`.
essai::Resultat sessionEnConflit(const Magasin& magasin, const std::string& options,
                                 const std::string& dAilleurs) {
  const essai::SousStrace strace(options);
  essai::Execution execution({.entree = "1\nmagasin\n"}, magasin.dossier.chemin());
  if (execution.attendre({kMenu}) && taperPuisAttendre(execution, "8\n4\n", kMenu)) {
    essai::ecrireFichier(magasin.donnee() + "/client.txt", dAilleurs);
    if (taperPuisAttendre(execution, "8\n5\n", kMenu)) execution.ajouterEntree("12\n");
  }
  execution.fermerEntree();
  return execution.recolter();
}

// Tué à chaque write, fsync et renommage du point de sauvegarde en conflit :
// le registre changé d'ailleurs reste tel quel, jamais remplacé même un
// instant, et le lancement suivant ne laisse que lui et, si elle a été faite,
// la copie entière de la session.
TEST(PlantageEnConflit, LeRegistreChangeDAilleursResteTelQuel) {
  const std::string avec4 = exemple().at("client.txt") + "4 0.00 0\n";
  const std::string dAilleurs = avec4 + "9 1.00 0\n";
  Trace trace;
  {
    const Magasin magasin;
    const std::string chemin = magasin.dossier.chemin() + "/trace";
    trace.resultat = sessionEnConflit(
        magasin, "-y -o " + chemin + " -e trace=read,write,fsync," + kRenommages, dAilleurs);
    trace.appels = lireTrace(chemin);
    for (const Appel& appel : trace.appels) {
      if (appel.nom == "read" && appel.objet.starts_with("0<")) ++trace.lectures;
    }
    ASSERT_EQ(trace.resultat.statut, 0);
    ASSERT_EQ(magasin.fichier("client.txt"), dAilleurs);
  }
  int tues = 0;
  for (const Appel& appel : trace.appels) {
    // Le point de sauvegarde en conflit : entre la lecture de « 8 5 » et celle de « 12 ».
    if (appel.lectures != trace.lectures - 1 || !dUnPointDeSauvegarde(appel, trace)) continue;
    ++tues;
    const std::string quoi = appel.nom + " n° " + std::to_string(appel.rang) + " : " + appel.ligne;
    const Magasin magasin;
    const essai::Resultat tue =
        sessionEnConflit(magasin,
                         "-o /dev/null -e trace=" + appel.nom + " -e inject=" + appel.nom +
                             ":signal=KILL:when=" + std::to_string(appel.rang),
                         dAilleurs);
    EXPECT_EQ(tue.signal, SIGKILL) << quoi;
    EXPECT_EQ(magasin.fichier("client.txt"), dAilleurs) << quoi << "\njuste après le plantage";
    const essai::Resultat suivant =
        essai::lancer({.entree = "2\n", .dossier = magasin.dossier.chemin()});
    EXPECT_EQ(suivant.statut, 0) << quoi;
    Fichiers attendus = exemple();
    attendus["client.txt"] = dAilleurs;
    for (const auto& [nom, contenu] : copiesDuRegistre(magasin.donnee())) {
      attendus[nom] = avec4 + "5 0.00 0\n";
    }
    SCOPED_TRACE(quoi + "\naprès le lancement suivant");
    essai::verifierFichiers(attendus, essai::lireDossier(magasin.donnee()).fichiers);
  }
  EXPECT_GT(tues, 0) << "aucun appel dans le point de sauvegarde en conflit";
}
