// Tué à une invite comme fini à cette invite, sur les sessions au hasard
// (support/hasard). La session d'une graine est tapée sur un terminal, une
// ligne à la fois, chacune quand le programme attend : le terminal ne rend
// qu'une ligne par lecture, le programme a donc tout lu avant chaque ligne et
// l'attend, après avoir écrit ce que la fin de l'entrée écrirait à ce point.
// Tué par SIGKILL à l'une de ces attentes, tirée de la graine, il doit laisser
// donnee/ octet pour octet comme la même saisie finie là : les lignes d'avant,
// puis la fin de l'entrée. Les réponses tapées d'avance sur une même ligne
// (« 5 106 2 ») répondent chacune à son invite sans attente : seule une ligne
// entière précède une attente, et la saisie finie là s'arrête après elle.
//
// Ce que l'écran montre à chaque attente est relevé d'abord, la même session
// menée sur un tube ; sur le terminal, chaque attente s'attend à son écran,
// puis à ce que /proc dit du programme, jamais à un silence.
//
// make test joue les 30 premières graines de chaque interface ; MAGASIN_TUEES=N
// en joue N (make hasard-client, make hasard-responsable), MAGASIN_GRAINE=N la
// seule graine N, tuée à la même invite. Comme pour les sessions entières,
// MAGASIN_HASARD_SECONDES (60 par défaut) borne le temps de chaque interface.

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "support/execution.hpp"
#include "support/hasard.hpp"
#include "support/terminal.hpp"

namespace {

using essai::hasard::Session;
using std::chrono::steady_clock;

// --- La saisie telle qu'un terminal la rend -------------------------------------

// Un terminal garde au plus 4095 octets d'une ligne avant son retour à la
// ligne (termios(3)) : une ligne plus longue est coupée ici comme il la couperait.
constexpr std::size_t kLigneMax = 4095;

// Les lignes entières de la saisie, chacune avec son retour à la ligne. La
// ligne sans fin d'une saisie coupée n'est pas tapée : sur un terminal, seul
// Ctrl-D la rendrait, comme une fin de l'entrée.
std::vector<std::string> lignesTapees(const std::string& saisie) {
  std::vector<std::string> lignes;
  std::size_t debut = 0;
  for (std::size_t fin; (fin = saisie.find('\n', debut)) != std::string::npos; debut = fin + 1) {
    lignes.push_back(saisie.substr(debut, std::min(fin - debut, kLigneMax)) + "\n");
  }
  return lignes;
}

// Les lignes de rang `debut` à `fin` (exclue), à la suite.
std::string lignesDe(const std::vector<std::string>& lignes, std::size_t debut, std::size_t fin) {
  std::string texte;
  for (std::size_t i = debut; i < fin; ++i) texte += lignes[i];
  return texte;
}

// --- Le relevé des attentes -----------------------------------------------------

// Le programme attend son entrée quand il est dans ppoll sans délai et qu'il
// n'a plus rien à écrire : ses écritures n'attendent la place que le temps
// d'écrire, et celle de l'entrée n'a pas de fin. Ce n'est pas un silence qu'on
// guette : l'état se lit dans /proc, aussi lentement que tourne la machine.
bool dansPpollSansDelai(pid_t pid) {
  std::istringstream appel(
      essai::lireFichier("/proc/" + std::to_string(pid) + "/syscall").value_or(""));
  std::string numero;
  std::string descripteurs;
  std::string nombre;
  std::string delai;
  appel >> numero >> descripteurs >> nombre >> delai;
  return numero == std::to_string(SYS_ppoll) && delai == "0x0";
}

// L'écran d'une session au hasard ne se connaît pas d'avance : un premier
// lancement le relève. Les deux sorties vont dans un fichier ordinaire, où le
// programme écrit sans jamais attendre, et l'entrée est un tube. Quand le tube
// est vide et le programme dans ppoll sans délai, il attend une ligne : tout
// ce qu'il avait à écrire avant est dans le fichier.
bool attendSonEntree(pid_t pid, int tube) {
  int enAttente = 0;
  // Le tube d'abord : vide, il a été lu, et le ppoll qui suit est une attente
  // nouvelle, pas celle que la ligne vient de réveiller.
  if (::ioctl(tube, FIONREAD, &enAttente) != 0 || enAttente != 0) return false;
  return dansPpollSansDelai(pid);
}

struct Releve {
  // À chaque attente, dans l'ordre : tout ce que le programme a écrit avant.
  std::vector<std::string> ecrans;
  std::string echec;  // vide quand le relevé est complet
};

// Une ligne tapée à chaque attente, tant qu'il en reste ; à l'attente qui suit
// la dernière, l'entrée se ferme.
Releve relever(const essai::Lancement& lancement, const std::vector<std::string>& lignes) {
  Releve releve;
  const essai::DossierTemporaire dossier;
  essai::preparerDossier(lancement, dossier.chemin());
  const std::string chemin = essai::programmeDuLancement(lancement, dossier.chemin());
  const std::string sortie = dossier.chemin() + "/sortie";
  const int fichier = ::open(sortie.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  int tube[2] = {-1, -1};
  if (fichier < 0 || ::pipe2(tube, O_CLOEXEC) != 0) {
    releve.echec = "fichier de la sortie ou tube impossible";
    return releve;
  }
  (void)::signal(SIGPIPE, SIG_IGN);
  const pid_t pid = ::fork();
  if (pid == 0) {
    if (::dup2(tube[0], STDIN_FILENO) < 0 || ::dup2(fichier, STDOUT_FILENO) < 0 ||
        ::dup2(fichier, STDERR_FILENO) < 0 || !essai::devenirUtilisateurOrdinaire(lancement) ||
        ::chdir(dossier.chemin().c_str()) != 0) {
      ::_exit(127);
    }
    essai::reglerSignaux(lancement);
    essai::executer(lancement, chemin);
  }
  ::close(tube[0]);
  ::close(fichier);
  int etat = 0;
  bool fini = false;
  for (std::size_t i = 0; !fini && releve.echec.empty(); ++i) {
    const auto limite = steady_clock::now() + std::chrono::seconds(lancement.secondes);
    while (!(fini = ::waitpid(pid, &etat, WNOHANG) == pid) && !attendSonEntree(pid, tube[1])) {
      if (steady_clock::now() > limite) {
        releve.echec =
            "ni attente ni fin dans le temps permis, après " + std::to_string(i) + " attentes";
        break;
      }
      ::usleep(200);
    }
    if (fini || !releve.echec.empty()) break;
    releve.ecrans.push_back(essai::lireFichier(sortie).value_or(""));
    if (i == lignes.size()) break;
    const std::string& ligne = lignes[i];
    if (::write(tube[1], ligne.data(), ligne.size()) != static_cast<ssize_t>(ligne.size())) {
      releve.echec = "la ligne " + std::to_string(i + 1) + " ne part pas";
    }
  }
  ::close(tube[1]);
  if (!fini) {
    // L'entrée finie, il a au plus le temps permis pour finir.
    const auto limite = steady_clock::now() + std::chrono::seconds(lancement.secondes);
    while (::waitpid(pid, &etat, WNOHANG) != pid) {
      if (steady_clock::now() > limite) {
        ::kill(pid, SIGKILL);
        ::waitpid(pid, &etat, 0);
        if (releve.echec.empty()) releve.echec = "le programme ne finit pas à la fin de l'entrée";
        break;
      }
      ::usleep(1000);
    }
  }
  return releve;
}

// --- Ce que laisse donnee/ ------------------------------------------------------

using Etat = essai::EtatDuDossier;
using essai::etatDe;

// La première ligne où deux textes diffèrent, telle qu'on la lit.
std::string premiereDifference(const std::string& obtenu, const std::string& attendu) {
  const auto ecart = std::mismatch(obtenu.begin(), obtenu.end(), attendu.begin(), attendu.end());
  const auto place = static_cast<std::size_t>(ecart.first - obtenu.begin());
  const std::size_t debut = place == 0 ? std::string::npos : obtenu.rfind('\n', place - 1);
  const std::size_t ligne = debut == std::string::npos ? 0 : debut + 1;
  const auto laLigne = [ligne](const std::string& texte) {
    return ligne >= texte.size()
               ? std::string("(fin du fichier)")
               : "« " + essai::visible(texte.substr(ligne, texte.find('\n', ligne) - ligne)) + " »";
  };
  const auto numero =
      std::count(obtenu.begin(), obtenu.begin() + static_cast<std::ptrdiff_t>(ligne), '\n') + 1;
  return "ligne " + std::to_string(numero) + " : " + laLigne(obtenu) + " au lieu de " +
         laLigne(attendu);
}

// Vide quand les deux sont les mêmes ; sinon, chaque nom qui diffère.
std::string ecarts(const Etat& attendu, const Etat& obtenu) {
  std::string texte;
  for (const auto& [nom, entree] : attendu) {
    const auto trouve = obtenu.find(nom);
    if (trouve == obtenu.end()) {
      texte += "\n  " + nom + " manque";
    } else if (trouve->second.nature != entree.nature) {
      texte += "\n  " + nom + " : " + trouve->second.nature + " au lieu de " + entree.nature;
    } else if (trouve->second.octets != entree.octets) {
      texte += "\n  " + nom + ", " + premiereDifference(trouve->second.octets, entree.octets);
    }
  }
  for (const auto& [nom, entree] : obtenu) {
    if (attendu.count(nom) == 0) texte += "\n  " + nom + " en trop : " + entree.nature;
  }
  return texte;
}

// Les dernières lignes tapées avant l'attente `n` (rang 0 : la première), une
// par ligne du rapport, une longue en abrégé ; la graine redonne les autres.
std::string apercu(const std::vector<std::string>& lignes, std::size_t n) {
  constexpr std::size_t kMontrees = 12;
  const std::size_t debut = n > kMontrees ? n - kMontrees : 0;
  std::string texte =
      debut > 0 ? "\n  (" + std::to_string(debut) + " premières lignes, non montrées)" : "";
  for (std::size_t i = debut; i < n; ++i) {
    const std::string ligne = lignes[i].substr(0, lignes[i].size() - 1);
    texte += "\n  " + std::to_string(i + 1) + " : " +
             (ligne.size() <= 60 ? essai::visible(ligne)
                                 : essai::visible(ligne.substr(0, 40)) + "… (" +
                                       std::to_string(ligne.size()) + " octets)");
  }
  return texte;
}

// --- Les fins de la saisie ------------------------------------------------------

// donnee/ quand la saisie finit à une attente (rang 0 : la première) : les
// lignes d'avant, tapées d'avance, puis la fin de l'entrée. Le programme
// n'attend jamais : aucune de ces fins ne doit rien aux points de sauvegarde.
// Chacune n'est jouée qu'une fois.
class Fins {
 public:
  Fins(const essai::Lancement& lancement, const std::vector<std::string>& lignes)
      : lancement_(lancement), lignes_(lignes) {}

  const Etat& a(std::size_t attente) {
    const auto connue = etats_.find(attente);
    if (connue != etats_.end()) return connue->second;
    const essai::DossierTemporaire dossier;
    essai::Lancement finie = lancement_;
    finie.entree = lignesDe(lignes_, 0, attente);
    finie.dossier = dossier.chemin();
    essai::preparerDossier(finie, dossier.chemin());
    const essai::Resultat fin = essai::lancer(finie);
    if (fin.statut != 0 && echec.empty()) {
      echec = "la saisie finie à l'attente " + std::to_string(attente + 1) + " : statut " +
              std::to_string(fin.statut);
    }
    return etats_[attente] = etatDe(dossier.chemin() + "/donnee");
  }

  std::string echec;  // la première fin qui n'a pas fini normalement

 private:
  const essai::Lancement& lancement_;
  const std::vector<std::string>& lignes_;
  std::map<std::size_t, Etat> etats_;
};

// L'attente où le programme est tué, parmi celles qui se voient : l'une de
// celles où la saisie finie change donnee/ depuis l'attente visible d'avant,
// cherchée d'un côté d'une attente tirée (avant ou après, à pile ou face) puis
// de l'autre ; la tirée quand les fins ne changent pas. La plupart des lignes
// tirées ne changent rien, et un point de sauvegarde qui n'a rien de neuf à
// écrire ne montre pas qu'il l'écrit. Avant la tirée, c'est souvent la
// première attente du menu (les fichiers y sont récrits à la forme du
// programme) ; après, le dernier changement. Trouvée par dichotomie sur les
// fins, en quelques lancements.
std::size_t choisirLAttente(essai::hasard::Tirage& tirage, const std::vector<std::size_t>& visibles,
                            Fins& fins) {
  const auto tiree =
      static_cast<std::size_t>(tirage.entre(0, static_cast<int>(visibles.size()) - 1));
  std::array<std::pair<std::size_t, std::size_t>, 2> cotes = {
      {{0, tiree}, {tiree, visibles.size() - 1}}};
  if (tirage.chance(0.5)) std::swap(cotes[0], cotes[1]);
  const auto fin = [&](std::size_t rang) -> const Etat& { return fins.a(visibles[rang]); };
  for (auto [bas, haut] : cotes) {
    if (fin(bas) == fin(haut)) continue;
    // La fin au rang bas diffère de celle au rang haut : entre les deux, une
    // attente où elle change.
    const Etat& cible = fin(haut);
    while (haut - bas > 1) {
      const std::size_t milieu = (bas + haut) / 2;
      (fin(milieu) == cible ? haut : bas) = milieu;
    }
    return visibles[haut];
  }
  return visibles[tiree];
}

// --- Une session tuée -----------------------------------------------------------

struct Tuee {
  std::size_t invite = 0;    // l'attente où le programme a été tué, comptée de 1
  std::size_t attentes = 0;  // celles que la session a eues
  // La saisie finie là change donnee/ depuis l'attente visible d'avant : le
  // point de sauvegarde de l'attente avait du neuf à écrire.
  bool apresUnChangement = false;
  std::string echec;  // vide quand la propriété tient
};

// Ce que le programme écrit entre une attente et la suivante. Une ligne qui
// ne fait rien écrire (une ligne de blancs) ne se voit pas lue à l'écran : elle
// part avec la suivante, et l'attente qu'elle aurait eue n'est pas tirée.
std::vector<std::string> morceaux(const Releve& releve) {
  std::vector<std::string> ecrits;
  std::size_t vus = 0;
  for (const std::string& ecran : releve.ecrans) {
    ecrits.push_back(ecran.substr(std::min(vus, ecran.size())));
    vus = ecran.size();
  }
  return ecrits;
}

// Sur un terminal, une ligne à chaque attente jusqu'à l'attente `invite`
// (rang 0 : la première) ; chaque attente se reconnaît à ce que le relevé y a
// vu s'écrire, puis le programme y est tué.
::testing::AssertionResult tuerALAttente(essai::Terminal& terminal,
                                         const std::vector<std::string>& lignes,
                                         const std::vector<std::string>& ecrits, std::size_t invite,
                                         std::chrono::seconds permis) {
  std::size_t tapees = 0;
  for (std::size_t i = 0; i <= invite; ++i) {
    if (i > 0 && ecrits[i].empty()) continue;
    if (i > 0) {
      if (auto tape = terminal.taper(lignesDe(lignes, tapees, i)); !tape) return tape;
      tapees = i;
    }
    if (auto vu = terminal.attendre(ecrits[i], false); !vu) {
      return vu << " (attente " << i + 1 << ")";
    }
    // L'écran ne suffit pas : une plainte sur l'erreur standard (celles du
    // client) part aussitôt écrite, avant le point de sauvegarde, qui ne vient
    // qu'une fois le programme sûr d'attendre.
    const auto limite = steady_clock::now() + permis;
    while (!dansPpollSansDelai(terminal.processus())) {
      if (steady_clock::now() > limite) {
        return ::testing::AssertionFailure()
               << "l'écran de l'attente " << i + 1 << " est là, mais le programme n'attend pas";
      }
      ::usleep(200);
    }
  }
  terminal.signaler(SIGKILL);
  if (terminal.attendreLaFin() != -1 || terminal.signalDeFin() != SIGKILL) {
    return ::testing::AssertionFailure()
           << "pas fini par SIGKILL (signal " << terminal.signalDeFin() << ")";
  }
  return ::testing::AssertionSuccess();
}

// L'invite d'une attente : ce que l'écran montre après son dernier retour à la ligne.
std::string inviteDe(const std::string& ecran) {
  const std::size_t ligne = ecran.rfind('\n');
  return essai::visible(ecran.substr(ligne == std::string::npos ? 0 : ligne + 1));
}

Tuee tuerUneSession(std::uint64_t graine, bool responsable) {
  Tuee tuee;
  const Session session = essai::hasard::genererSession(graine, responsable);
  const essai::Lancement lancement = essai::hasard::lancementDe(session);
  const std::vector<std::string> lignes = lignesTapees(session.saisie);
  const Releve releve = relever(lancement, lignes);
  if (!releve.echec.empty()) {
    tuee.echec = "relevé des attentes : " + releve.echec;
    return tuee;
  }
  const std::vector<std::string> ecrits = morceaux(releve);
  tuee.attentes = ecrits.size();
  std::vector<std::size_t> visibles;
  for (std::size_t i = 0; i < ecrits.size(); ++i) {
    if (i == 0 || !ecrits[i].empty()) visibles.push_back(i);
  }
  if (visibles.empty()) {
    tuee.echec = "le programme n'a jamais attendu son entrée";
    return tuee;
  }
  Fins fins(lancement, lignes);
  essai::hasard::Tirage tirage(graine ^ 0x7ee5U);
  const std::size_t invite = choisirLAttente(tirage, visibles, fins);
  tuee.invite = invite + 1;
  essai::Terminal terminal(lancement);
  if (auto tue =
          tuerALAttente(terminal, lignes, ecrits, invite, std::chrono::seconds(lancement.secondes));
      !tue) {
    tuee.echec = tue.message();
    return tuee;
  }
  const Etat laisse = etatDe(terminal.donnee());
  const Etat& attendu = fins.a(invite);
  const auto rang = std::find(visibles.begin(), visibles.end(), invite) - visibles.begin();
  tuee.apresUnChangement =
      rang > 0 && fins.a(visibles[static_cast<std::size_t>(rang) - 1]) != attendu;
  if (!fins.echec.empty()) {
    tuee.echec = fins.echec;
    return tuee;
  }
  if (const std::string ecart = ecarts(attendu, laisse); !ecart.empty()) {
    tuee.echec = "donnee/ n'est pas celui de la saisie finie là :" + ecart + "\ninvite : « " +
                 inviteDe(releve.ecrans[invite]) +
                 " »\nlignes tapées avant :" + apercu(lignes, invite);
  }
  return tuee;
}

// Graines jouées par make test, pour chaque interface : les premières des
// sessions au hasard, en quelques secondes même sous les sanitizers.
constexpr std::uint64_t kTueesParDefaut = 30;

void tuerDesSessions(bool responsable) {
  using essai::hasard::variable;
  const auto rejouee = variable("MAGASIN_GRAINE");
  const std::uint64_t premiere = rejouee.value_or(essai::hasard::premiereGraine(responsable));
  const std::uint64_t sessions = rejouee ? 1 : variable("MAGASIN_TUEES").value_or(kTueesParDefaut);
  const auto budget = std::chrono::seconds(variable("MAGASIN_HASARD_SECONDES").value_or(60));
  const auto debut = steady_clock::now();
  const char* const cible = responsable ? "hasard-responsable" : "hasard-client";
  std::uint64_t changees = 0;
  std::size_t attentes = 0;
  Tuee tuee;
  for (std::uint64_t i = 0; i < sessions; ++i) {
    if (steady_clock::now() - debut > budget) {
      FAIL() << "seulement " << i << " sessions sur " << sessions << " jouées en " << budget.count()
             << " s (MAGASIN_HASARD_SECONDES)";
    }
    const std::uint64_t graine = premiere + i;
    tuee = tuerUneSession(graine, responsable);
    ASSERT_TRUE(tuee.echec.empty())
        << "graine " << graine << ", tué à l'invite " << tuee.invite << " sur " << tuee.attentes
        << " (make " << cible << " GRAINE=" << graine << " la rejoue) : " << tuee.echec;
    if (tuee.apresUnChangement) ++changees;
    attentes += tuee.attentes;
  }
  if (rejouee) {
    std::printf(
        "1 session (tuée à l'invite %zu sur %zu, %s), graine %llu\n", tuee.invite, tuee.attentes,
        tuee.apresUnChangement ? "juste après un changement" : "sans changement juste avant",
        static_cast<unsigned long long>(premiere));
    return;
  }
  std::printf(
      "%llu sessions (chacune tuée à une invite tirée parmi %zu attentes en tout, %llu juste "
      "après un changement de donnee/), graines %llu à %llu\n",
      static_cast<unsigned long long>(sessions), attentes,
      static_cast<unsigned long long>(changees), static_cast<unsigned long long>(premiere),
      static_cast<unsigned long long>(premiere + sessions - 1));
  // Tué où rien n'a changé, le programme n'a rien de neuf à y avoir écrit.
  EXPECT_GT(changees, 0U) << "aucune session tuée juste après un changement de donnee/";
}

}  // namespace

TEST(TueeAUneInvite, CommeFinieLaDuClient) { tuerDesSessions(false); }

TEST(TueeAUneInvite, CommeFinieLaDuResponsable) { tuerDesSessions(true); }
