#pragma once

// Sessions tirées au hasard : un dossier de données bancal, des droits retirés,
// une saisie absurde. Chaque graine donne toujours la même session ; les essais
// qui la jouent (sessions entières, programme tué à une invite) la
// rejouent ainsi d'une seule graine.

#include <sys/types.h>

#include <cstdint>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "support/execution.hpp"

namespace essai::hasard {

class Tirage {
 public:
  explicit Tirage(std::uint64_t graine) : moteur_(graine) {}

  int entre(int bas, int haut) { return std::uniform_int_distribution<int>(bas, haut)(moteur_); }
  bool chance(double p) { return std::bernoulli_distribution(p)(moteur_); }
  template <typename T>
  const T& parmi(const std::vector<T>& valeurs) {
    return valeurs[static_cast<std::size_t>(entre(0, static_cast<int>(valeurs.size()) - 1))];
  }

  std::string reel();
  std::string motAuHasard(int longueur);

 private:
  std::mt19937_64 moteur_;
};

struct Donnees {
  Fichiers fichiers;
  std::vector<int> refs;
  std::vector<int> nums;
  std::string motDePasse;  // en clair, vide s'il n'y en a pas de valable
};

Donnees genererDonnees(Tirage& t);

// Ce que l'utilisateur peut faire du dossier et des fichiers.
struct Droits {
  bool commePersonne = false;  // lancé comme l'utilisateur ordinaire
  mode_t dossier = 0;          // 0 : donnee/ en 0755
  std::map<std::string, mode_t> fichiers;
};

// Tirés à part, d'une graine voisine, pour que chaque graine garde ses données
// et sa saisie.
Droits genererDroits(std::uint64_t graine, const Donnees& d);

// Pose les droits tirés sur donnee/ et ses fichiers (Lancement::preparer).
void appliquerDroits(const Droits& droits, const std::string& donnee);

// Ce que tape l'utilisateur de l'interface choisie, tiré après les données.
std::string genererSaisie(Tirage& t, const Donnees& d, bool responsable);

// La session d'une graine, tirée dans l'ordre de toujours : données, saisie,
// puis droits.
struct Session {
  Donnees donnees;
  std::string saisie;
  Droits droits;
};

Session genererSession(std::uint64_t graine, bool responsable);

// La première graine que jouent les essais de l'interface : les deux suites
// ne se croisent pas.
constexpr std::uint64_t premiereGraine(bool responsable) { return responsable ? 1000000 : 0; }

// Le lancement de la session, la saisie tapée d'avance : fichiers, droits et
// utilisateur.
Lancement lancementDe(const Session& session);

// La valeur d'une variable d'environnement entière (MAGASIN_GRAINE…), absente
// si elle est vide ou non définie.
std::optional<std::uint64_t> variable(const char* nom);

}  // namespace essai::hasard
