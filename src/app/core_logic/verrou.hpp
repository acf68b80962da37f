#pragma once

// Une seule session à la fois sur un dossier de données : deux sessions qui
// chargent puis réécrivent les mêmes fichiers effaceraient l'une ce que
// l'autre a enregistré.

#include <array>
#include <cstddef>
#include <span>

#include "app/core_logic/fichier.hpp"

namespace verrou {

enum class Etat {
  libre,      // pas de dossier : rien à garder, la session se déroule comme toujours
  tenue,      // tous les dossiers sont verrouillés pour cette session
  occupee,    // une autre session en tient un
  impossible  // un dossier existe mais ne peut être ouvert ou verrouillé
};

class Session {
 public:
  // Au plus trois fichiers de données, dans le dossier.
  static constexpr std::size_t kFichiersMax = 3;

  // Prend un verrou exclusif (flock), sans attendre et sans rien y créer, sur
  // le dossier et sur le vrai dossier de chaque fichier de `fichiers` qui est
  // un lien symbolique, et les garde jusqu'à la destruction. Puis, sous les
  // verrous, efface dans chacun les temporaires qu'une sauvegarde tuée en
  // chemin aurait laissés.
  Session(const char* chemin, std::span<const char* const> fichiers);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  Etat etat() const { return etat_; }
  // Quand la session est impossible : le dossier en cause et pourquoi.
  const char* dossierEnCause() const { return enCause_; }
  int erreur() const { return erreur_; }

 private:
  // Le dossier donné et ceux des cibles des fichiers.
  static constexpr std::size_t kDossiersMax = 1 + kFichiersMax;
  std::array<int, kDossiersMax> descripteurs_{-1, -1, -1, -1};
  Etat etat_ = Etat::libre;
  char enCause_[fichier::kChemin] = {};
  int erreur_ = 0;
};

}  // namespace verrou
