/*
 * Builds the starting data, the expected file names and the strace options that the accident tests
 * share. The data helpers work on a copy of kDonnees, so one case can't alter another's. Names of
 * leftover temporaries are computed from their contents, while a conflict copy has to be searched
 * for by prefix.
 */
#include "support/pannes.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <string>
#include <vector>

namespace pannes {

using essai::Fichiers;

Fichiers avecRegistre(const std::string& registre) {
  Fichiers fichiers = kDonnees;
  fichiers["client.txt"] = registre;
  return fichiers;
}

Fichiers sans(std::initializer_list<const char*> noms) {
  Fichiers fichiers = kDonnees;
  for (const char* nom : noms) fichiers.erase(nom);
  return fichiers;
}

void lierLeRegistreAilleurs(const std::string& donnee) {
  EXPECT_EQ(::symlink("../ailleurs/registre.txt", (donnee + "/client.txt").c_str()), 0);
}

void ouvrirATous(const essai::DossierTemporaire& dossier) {
  ASSERT_EQ(::chmod(dossier.chemin().c_str(), 0755), 0);
}

namespace {

// L'empreinte d'un contenu dans un nom : FNV-1a 64 bits en seize chiffres
// hexadécimaux, puis la taille en hexadécimal.
std::string empreinte(const std::string& contenu) {
  std::uint64_t hachage = 14695981039346656037ULL;
  for (const char octet : contenu) {
    // Without the cast, a signed char of 0x80 or more would be sign-extended and change the high
    // bits too. The product wraps modulo 2^64, as unsigned arithmetic defines.
    hachage = (hachage ^ static_cast<unsigned char>(octet)) * 1099511628211ULL;
  }
  // Sixteen digits, at most sixteen more for the size, and the final zero make 33 characters.
  char texte[40];
  (void)std::snprintf(texte, sizeof texte, "%016llx%llx", static_cast<unsigned long long>(hachage),
                      static_cast<unsigned long long>(contenu.size()));
  return texte;
}

}  // namespace

std::string temporaire(const std::string& fichier, const std::string* connu,
                       const std::string& nouveau, const std::string& suffixe) {
  return "." + fichier + ".sauvegarde-magasin-" +
         (connu == nullptr ? "direct" : empreinte(*connu)) + "-" + empreinte(nouveau) + "-" +
         suffixe;
}

std::string copieEnConflit(const Fichiers& fichiers, const std::string& fichier) {
  std::string trouvee;
  for (const auto& [nom, contenu] : fichiers) {
    const std::string prefixe = fichier + ".conflit-";
    if (!nom.starts_with(prefixe)) continue;
    const std::string date = nom.substr(prefixe.size());
    // The size is tested first, so the indexes below stay in range: 12345678-123456 has exactly 15
    // characters, and whatever follows them is accepted.
    const bool bienFormee = date.size() >= 15 && date[8] == '-' &&
                            std::all_of(date.begin(), date.begin() + 8, ::isdigit) &&
                            std::all_of(date.begin() + 9, date.begin() + 15, ::isdigit);
    EXPECT_TRUE(bienFormee) << nom;
    // A second copy fails the test without stopping the loop; the last one met is returned.
    EXPECT_EQ(trouvee, "") << "deux copies : " << trouvee << " et " << nom;
    trouvee = nom;
  }
  return trouvee;
}

std::string PanneInjectee::options(const std::vector<Panne>& pannes, const std::string& reglages) {
  std::string appels;
  std::string injections;
  for (const Panne& panne : pannes) {
    // {"fsync", "error=EIO"} then {"link", ""} gives -e trace=fsync,link -e
    // inject=fsync:error=EIO.
    appels += (appels.empty() ? "" : ",") + panne.appels;
    if (!panne.injection.empty()) {
      injections += " -e inject=" + panne.appels + ":" + panne.injection;
    }
  }
  return reglages + " -e trace=" + appels + injections;
}

}  // namespace pannes
