// L'entrée et la sortie elles-mêmes : un mot démesuré tapé d'un trait ne fait
// pas grandir la mémoire, et un tube ne reçoit jamais plus de PIPE_BUF octets
// d'une écriture.

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cstdio>
#include <regex>
#include <sstream>
#include <string>

#include "support/ecrans.hpp"
#include "support/execution.hpp"
#include "support/pannes.hpp"

namespace pannes {
namespace {

using essai::Resultat;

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

}  // namespace
}  // namespace pannes
