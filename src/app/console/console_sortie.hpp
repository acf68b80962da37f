#pragma once

// L'écriture sur la sortie et l'erreur standard. Les formats sont ceux de
// printf, réduits à ce que le programme emploie : "%d", "%.2f" et "%s", et
// vérifiés à la compilation. Les nombres s'écrivent par app/commun/chiffres,
// aux mêmes octets que printf.

#include <array>
#include <concepts>
#include <cstddef>
#include <cstring>
#include <span>
#include <string_view>
#include <type_traits>

#include "app/commun/chiffres.hpp"
#include "app/commun/format.hpp"
#include "app/commun/remplacement.hpp"

namespace console {

enum class Flux { sortie, erreur };

// Les formats vérifiés à la compilation, partagés avec ce qui rend les
// fichiers de données.
using formats::Format;
using formats::FormatPour;
using formats::Texte;

namespace detail {

void commencer(Flux flux);
void ajouter(Flux flux, std::string_view texte);
void ajouter(Flux flux, int valeur);
void ajouter(Flux flux, float valeur);
void ajouter(Flux flux, double valeur);
void ajouter(Flux flux, const char* texte);
void finir(Flux flux);

// La lecture d'une réponse commence : ce que la sortie standard garde encore
// d'avant est l'écran précédent, qu'un signal de fin laisse tomber (sauf dans
// un fichier ordinaire) ; ce qui suit répond à cette réponse.
void marquerUneLecture();

// Ce que le tampon d'un flux tient déjà : visible ici pour qu'un message s'y
// écrive en ligne, sans appel ; seul console_sortie.cpp l'envoie et le vide.
struct Remplissage {
  char* octets;
  std::size_t taille;
  std::size_t capacite;
};
extern Remplissage remplissageSortie;
extern Remplissage remplissageErreur;

inline Remplissage& remplissageDe(Flux flux) {
  return flux == Flux::sortie ? remplissageSortie : remplissageErreur;
}

// La place libre au bout du tampon de `flux` s'il lui reste au moins `taille`
// octets, nullptr sinon ; `fin` est alors la fin de ce qui y a été écrit.
inline char* placeLibre(Flux flux, std::size_t taille) {
  Remplissage& remplissage = remplissageDe(flux);
  if (remplissage.capacite - remplissage.taille < taille) return nullptr;
  return remplissage.octets + remplissage.taille;
}
inline void finirEnPlace(Flux flux, const char* fin) {
  Remplissage& remplissage = remplissageDe(flux);
  remplissage.taille = static_cast<std::size_t>(fin - remplissage.octets);
}

// Des morceaux de quelques octets, le plus souvent : copiés par mots, sans
// appel à la bibliothèque.
inline char* copier(char* vers, std::string_view texte) {
  const char* de = texte.data();
  const std::size_t n = texte.size();
  if (n >= 16) {
    for (std::size_t i = 0; i + 16 < n; i += 16) std::memcpy(vers + i, de + i, 16);
    std::memcpy(vers + n - 16, de + n - 16, 16);
  } else if (n >= 8) {
    std::memcpy(vers, de, 8);
    std::memcpy(vers + n - 8, de + n - 8, 8);
  } else if (n >= 4) {
    std::memcpy(vers, de, 4);
    std::memcpy(vers + n - 4, de + n - 4, 4);
  } else if (n > 0) {
    vers[0] = de[0];
    vers[n / 2] = de[n / 2];
    vers[n - 1] = de[n - 1];
  }
  return vers + n;
}

template <typename... Valeurs>
void remplir(Flux flux, const Format<Valeurs...>& format, Valeurs... valeurs) {
  // Sans texte, ce que le format écrira est borné : quand le tampon a la
  // place, tout s'y écrit d'un trait. Sinon, morceau par morceau, et le
  // tampon qui se remplit en chemin part plein, comme toujours.
  if constexpr (((!std::is_pointer_v<Valeurs>)&&...)) {
    char* vers = placeLibre(flux, format.taille() + (chiffres::placeDe<Valeurs>() + ... + 0));
    if (vers != nullptr) {
      std::size_t i = 0;
      ((vers = copier(vers, format.avant(i)), vers = chiffres::ecrireA(vers, valeurs), ++i), ...);
      finirEnPlace(flux, copier(vers, format.avant(i)));
      return;
    }
  }
  std::size_t i = 0;
  ((ajouter(flux, format.avant(i)), ajouter(flux, valeurs), ++i), ...);
  ajouter(flux, format.avant(i));
}

}  // namespace detail

// Écrit sur la sortie standard, gardée en mémoire jusqu'à ce qu'une lecture
// doive attendre, qu'un message parte sur l'erreur standard ou que le tampon
// soit plein.
template <typename... Valeurs>
void ecrire(FormatPour<Valeurs...> format, Valeurs... valeurs) {
  detail::remplir<Valeurs...>(Flux::sortie, format, valeurs...);
}

// Écrit sur l'erreur standard, après avoir vidé la sortie standard.
template <typename... Valeurs>
void ecrireErreur(FormatPour<Valeurs...> format, Valeurs... valeurs) {
  detail::commencer(Flux::erreur);
  detail::remplir<Valeurs...>(Flux::erreur, format, valeurs...);
  detail::finir(Flux::erreur);
}

// Comme ecrireErreur, entre `avant` et `apres`, en un seul envoi : le cadre
// que partagent plusieurs messages s'écrit une fois.
template <typename... Valeurs>
void ecrireErreurEncadree(std::string_view avant, std::string_view apres,
                          FormatPour<Valeurs...> format, Valeurs... valeurs) {
  detail::commencer(Flux::erreur);
  detail::ajouter(Flux::erreur, avant);
  detail::remplir<Valeurs...>(Flux::erreur, format, valeurs...);
  detail::ajouter(Flux::erreur, apres);
  detail::finir(Flux::erreur);
}

// Vide la sortie standard.
void vider();

// Pendant sa vie, ce qui part sur l'erreur standard (une ligne rouge d'une
// sauvegarde faite juste avant d'attendre) est suivi de l'invite que la sortie
// standard allait montrer : sa dernière ligne depuis la dernière réponse lue.
// Le curseur attend ainsi après une invite, pas au début d'une ligne vide.
// Rien ne change quand rien ne part sur l'erreur standard.
class InviteRemontree {
 public:
  InviteRemontree();
  ~InviteRemontree();
  InviteRemontree(const InviteRemontree&) = delete;
  InviteRemontree& operator=(const InviteRemontree&) = delete;

 private:
  std::array<char, 1024> invite_;  // les `taille_` premiers seuls
  std::size_t taille_ = 0;
  unsigned envoisDErreur_;
};

// Ce qui reçoit les octets quand un tampon se vide, un envoi à la fois et dans
// l'ordre des flux. Le programme garde la sortie du système ; un essai met la
// sienne à la place, le temps d'une SortieRemplacee.
class Sortie {
 public:
  // Les `anciens` premiers octets précèdent la dernière réponse lue : c'est
  // l'écran d'avant, qu'un signal de fin laisse tomber pour que le temps qui
  // reste aille à la suite (l'écran de cette réponse, puis la sauvegarde et
  // l'au revoir).
  virtual void envoyer(Flux flux, std::string_view octets, std::size_t anciens) = 0;

 protected:
  ~Sortie() = default;
};

// Les descripteurs 1 et 2, par write(2). Un fichier ordinaire garde aussi les
// anciens octets : il prend tout sans faire attendre.
class SortieSysteme final : public Sortie {
 public:
  void envoyer(Flux flux, std::string_view octets, std::size_t anciens) override;
};

// La place de la sortie : ce qui attendait dans le tampon part d'abord à la
// sortie d'avant, et ce qui y reste à la fin à celle qu'on remplace.
struct PlaceDeLaSortie {
  using Remplacee = Sortie;
  static Sortie* echanger(Sortie* nouvelle);
};

// Pendant sa vie, une autre sortie reçoit tout ce que la console écrit.
using SortieRemplacee = Remplacement<PlaceDeLaSortie>;

}  // namespace console
