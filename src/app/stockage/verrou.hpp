#pragma once

// Une seule session à la fois sur un dossier de données : deux sessions qui
// chargent puis réécrivent les mêmes fichiers effaceraient l'une ce que
// l'autre a enregistré. Sous le verrou, le démarrage fait le ménage de ce
// qu'une sauvegarde tuée en chemin a laissé, sans jamais perdre une version.

#include <sys/types.h>

#include <array>
#include <climits>
#include <cstddef>
#include <span>

#include "app/stockage/chemin.hpp"

namespace stockage {

// Ce que le ménage du démarrage a gardé, pour qu'on le dise.
class Constat {
 public:
  // Un reste tenait une version de `fichier` qu'aucun fichier ne tient plus :
  // elle est gardée sous le nom `copie`.
  virtual void versionGardee(const char* fichier, const char* copie) = 0;

 protected:
  ~Constat() = default;
};

class Verrou {
 public:
  enum class Etat {
    libre,      // pas de dossier : rien à garder, la session se déroule comme toujours
    tenu,       // tous les dossiers sont verrouillés pour cette session
    occupe,     // une autre session en tient un
    impossible  // un dossier existe mais ne peut être ouvert ou verrouillé
  };

  // Au plus trois fichiers de données, dans le dossier.
  static constexpr std::size_t kFichiersMax = 3;

  // Prend un verrou exclusif (flock), sans attendre et sans rien y créer, sur
  // le dossier et sur le vrai dossier de chaque fichier de `fichiers` qui est
  // un lien symbolique, et les garde jusqu'à la destruction.
  Verrou(const char* chemin, std::span<const char* const> fichiers);
  ~Verrou();
  Verrou(const Verrou&) = delete;
  Verrou& operator=(const Verrou&) = delete;

  Etat etat() const { return etat_; }
  // Quand la session est impossible ou occupée : le dossier en cause et pourquoi.
  const char* dossierEnCause() const { return enCause_.c_str(); }
  int erreur() const { return erreur_; }

  // Dans chaque dossier tenu, les restes d'une sauvegarde interrompue : effacés
  // quand eux et leur fichier tiennent une des deux versions que leur nom
  // donne, sinon gardés sous un nom de copie, que `constat` reçoit. Rien qui
  // ne soit un fichier ordinaire de l'utilisateur n'est touché.
  void nettoyer(Constat& constat);

  // Un nom d'entrée de dossier, sans son chemin : readdir n'en rend pas de plus long.
  using Nom = std::array<char, NAME_MAX + 1>;

  // Un dossier verrouillé, et les noms des fichiers de données qu'il tient.
  struct Dossier {
    int descripteur = -1;
    dev_t peripherique = 0;
    ino_t inoeud = 0;
    Chemin chemin;
    // Ses trois noms, et ceux des cibles de liens qui y mènent.
    std::array<Nom, 2 * kFichiersMax> fichiers;  // les nbFichiers premiers seuls
    std::size_t nbFichiers = 0;

    void retenir(const char* nom);
  };

 private:
  // Le dossier donné et ceux des cibles des fichiers.
  std::array<Dossier, 1 + kFichiersMax> dossiers_;
  std::size_t nombre_ = 0;
  Etat etat_ = Etat::libre;
  Chemin enCause_;
  int erreur_ = 0;
};

}  // namespace stockage
