#pragma once

// Ce que la sauvegarde demande au disque : savoir si un fichier peut être
// écrit, et le réécrire comme reecriture.hpp le garantit. Le programme a le
// disque du système ; un essai met le sien à la place, le temps d'un
// DisqueRemplace, et voit ce que la sauvegarde retient de chaque réponse.

#include <span>

#include "app/commun/remplacement.hpp"
#include "app/stockage/chemin.hpp"
#include "app/stockage/reecriture.hpp"
#include "app/stockage/suivi.hpp"

namespace stockage {

class Disque {
 public:
  // Vrai quand le fichier manque ou que l'utilisateur peut l'écrire. Root peut
  // tout écrire : pour lui, un fichier sans aucun droit d'écriture est laissé.
  virtual bool ecriturePermise(const char* chemin) = 0;
  // Met `octets` à la place du fichier de `suivi` s'il est encore ce que le
  // suivi en connaît (son nom désigne toujours la même cible, ordinaire, du
  // même contenu) ; `autre` reçoit, pour echangeNonRendu, où est la version
  // de l'autre programme.
  virtual Reecrit remplacerSiInchange(const Suivi& suivi, Droits droits,
                                      std::span<const char> octets, Chemin& autre) = 0;
  // Sans rien comparer : le mot de passe.
  virtual Reecrit remplacer(const Suivi& suivi, Droits droits, std::span<const char> octets) = 0;
  // La copie des changements de la session, dans le dossier du fichier chargé :
  // `copie` vide, sous un nom nouveau qu'elle reçoit ; sinon, remplacée.
  virtual Reecrit ecrireCopie(const Suivi& suivi, std::span<const char> octets, Chemin& copie) = 0;

 protected:
  ~Disque() = default;
};

class DisqueSysteme final : public Disque {
 public:
  bool ecriturePermise(const char* chemin) override;
  Reecrit remplacerSiInchange(const Suivi& suivi, Droits droits, std::span<const char> octets,
                              Chemin& autre) override;
  Reecrit remplacer(const Suivi& suivi, Droits droits, std::span<const char> octets) override;
  Reecrit ecrireCopie(const Suivi& suivi, std::span<const char> octets, Chemin& copie) override;
};

// Le disque des sauvegardes.
Disque& disque();

struct PlaceDuDisque {
  using Remplacee = Disque;
  static Disque* echanger(Disque* nouveau);
};

// Pendant sa vie, les sauvegardes passent par un autre disque.
using DisqueRemplace = Remplacement<PlaceDuDisque>;

}  // namespace stockage
