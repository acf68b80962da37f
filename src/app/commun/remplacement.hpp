#pragma once

// Ce qui se remplace le temps d'un objet : la sortie de la console, sa source,
// le disque des sauvegardes. Un essai y met le sien ; le programme n'a jamais
// que celui du système.

// Pendant sa vie, `remplacante` tient la place que `Place` désigne, puis
// l'ancienne revient. Place::echanger met la nouvelle en place, fait ce que
// le changement demande (vider, oublier) et rend celle d'avant.
template <typename Place>
class Remplacement {
 public:
  using Remplacee = typename Place::Remplacee;

  explicit Remplacement(Remplacee& remplacante) : ancienne_(Place::echanger(&remplacante)) {}
  ~Remplacement() { Place::echanger(ancienne_); }
  Remplacement(const Remplacement&) = delete;
  Remplacement& operator=(const Remplacement&) = delete;

 private:
  Remplacee* ancienne_;
};
