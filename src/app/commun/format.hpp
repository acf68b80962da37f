#pragma once

// Un format de printf réduit à ce que le programme emploie, "%d", "%.2f" et
// "%s", vérifié à la compilation contre les types de ses arguments : la
// console écrit par lui, et les fichiers de données se rendent par lui.

#include <array>
#include <concepts>
#include <cstddef>
#include <string_view>
#include <type_traits>

namespace formats {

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
                  "les formats écrivent des int, des float, des double et des textes");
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

}  // namespace formats
