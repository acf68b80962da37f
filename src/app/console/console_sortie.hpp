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
#include "app/commun/remplacement.hpp"

namespace console {

enum class Flux { sortie, erreur };

namespace detail {

// Les fautes qu'un format peut avoir. Aucune n'est constexpr : appelée pendant
// la vérification d'un format à la compilation, elle l'arrête, et le message
// du compilateur la nomme.
void conversion_inconnue_dans_le_format();
void moins_d_arguments_que_de_conversions();
void plus_d_arguments_que_de_conversions();
void argument_d_un_autre_type_que_sa_conversion();

enum class Conversion { entier, reel, texte };

// La conversion que demande chaque type d'argument : "%d" un int, "%.2f" un
// float ou un double, "%s" un texte terminé par un zéro.
template <typename Valeur>
consteval Conversion conversionDe() {
  if constexpr (std::is_same_v<Valeur, int>) {
    return Conversion::entier;
  } else if constexpr (std::is_same_v<Valeur, float> || std::is_same_v<Valeur, double>) {
    return Conversion::reel;
  } else {
    static_assert(std::is_same_v<Valeur, const char*> || std::is_same_v<Valeur, char*>,
                  "la console écrit des int, des float, des double et des textes");
    return Conversion::texte;
  }
}

constexpr std::string_view kConversions[] = {"%d", "%.2f", "%s"};

constexpr std::string_view ecritureDe(Conversion conversion) {
  return kConversions[static_cast<std::size_t>(conversion)];
}

}  // namespace detail

// Un format de printf réduit à "%d", "%.2f" et "%s", pour les arguments
// `Valeurs`, vérifié à la compilation : il ne se construit que d'un texte
// connu du compilateur, et une conversion inconnue, un argument en trop, en
// moins ou d'un autre type l'empêche de compiler. Les places des conversions
// sont trouvées là aussi : l'écriture n'a plus qu'à recopier.
template <typename... Valeurs>
class Format {
 public:
  static constexpr std::size_t kArguments = sizeof...(Valeurs);

  // Implicite, comme pour std::format : l'appel s'écrit avec le littéral seul.
  template <std::convertible_to<std::string_view> Litteral>
  consteval Format(const Litteral& texte) : texte_(texte) {
    constexpr std::array<detail::Conversion, kArguments> attendues{
        detail::conversionDe<Valeurs>()...};
    std::size_t trouvees = 0;
    for (std::size_t i = 0; i < texte_.size(); ++i) {
      if (texte_[i] != '%') continue;
      const std::string_view reste = texte_.substr(i);
      std::size_t longueur = 0;
      for (const std::string_view conversion : detail::kConversions) {
        if (reste.starts_with(conversion)) longueur = conversion.size();
      }
      if (longueur == 0) detail::conversion_inconnue_dans_le_format();
      if (trouvees == kArguments) detail::moins_d_arguments_que_de_conversions();
      if (!reste.starts_with(detail::ecritureDe(attendues[trouvees]))) {
        detail::argument_d_un_autre_type_que_sa_conversion();
      }
      debuts_[trouvees] = i;
      fins_[trouvees] = i + longueur;
      ++trouvees;
      i += longueur - 1;
    }
    if (trouvees != kArguments) detail::plus_d_arguments_que_de_conversions();
  }

  // Le texte qui précède la conversion i (i == kArguments : la fin du format).
  constexpr std::string_view avant(std::size_t i) const {
    const std::size_t debut = i == 0 ? 0 : fins_[i - 1];
    const std::size_t fin = i == kArguments ? texte_.size() : debuts_[i];
    return {texte_.data() + debut, fin - debut};
  }

  // La longueur du format, conversions comprises : une borne de ce qu'il
  // écrit hors des valeurs.
  constexpr std::size_t taille() const { return texte_.size(); }

 private:
  std::string_view texte_;
  std::array<std::size_t, kArguments> debuts_{};
  std::array<std::size_t, kArguments> fins_{};
};

// Un texte sans conversion, vérifié comme un format : ce que reçoivent les
// fonctions qui écrivent une question ou une plainte choisie par l'appelant.
using Texte = Format<>;

// Le format qui convient aux arguments donnés : le type des arguments se
// déduit d'eux seuls, le format n'est que vérifié contre eux.
template <typename... Valeurs>
using FormatPour = Format<std::type_identity_t<Valeurs>...>;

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

template <typename Valeur>
constexpr std::size_t placeDe() {
  if constexpr (std::is_same_v<Valeur, int>) {
    return chiffres::kPlaceEntier;
  } else if constexpr (std::is_same_v<Valeur, float>) {
    return chiffres::kPlaceReel;
  } else {
    return chiffres::kPlaceDouble;
  }
}

inline char* ecrireValeur(char* vers, int valeur) {
  return vers + chiffres::ecrireEntier(
                    std::span<char, chiffres::kPlaceEntier>(vers, chiffres::kPlaceEntier), valeur);
}
inline char* ecrireValeur(char* vers, float valeur) {
  return vers + chiffres::ecrireReel(
                    std::span<char, chiffres::kPlaceReel>(vers, chiffres::kPlaceReel), valeur);
}
inline char* ecrireValeur(char* vers, double valeur) {
  return vers + chiffres::ecrireDouble(
                    std::span<char, chiffres::kPlaceDouble>(vers, chiffres::kPlaceDouble), valeur);
}

template <typename... Valeurs>
void remplir(Flux flux, const Format<Valeurs...>& format, Valeurs... valeurs) {
  // Sans texte, ce que le format écrira est borné : quand le tampon a la
  // place, tout s'y écrit d'un trait. Sinon, morceau par morceau, et le
  // tampon qui se remplit en chemin part plein, comme toujours.
  if constexpr (((!std::is_pointer_v<Valeurs>)&&...)) {
    char* vers = placeLibre(flux, format.taille() + (placeDe<Valeurs>() + ... + 0));
    if (vers != nullptr) {
      std::size_t i = 0;
      ((vers = copier(vers, format.avant(i)), vers = ecrireValeur(vers, valeurs), ++i), ...);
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
