#pragma once

// L'écriture sur la sortie et l'erreur standard. Les formats sont ceux de
// printf, réduits à ce que le programme emploie : "%d", "%.2f" et "%s". Les
// nombres passent par std::to_chars, bien moins coûteux que printf pour les
// mêmes chiffres.

#include <array>
#include <span>
#include <string_view>

namespace console {

enum class Flux { sortie, erreur };

namespace detail {

struct Argument {
  enum class Sorte { entier, reel, texte } sorte;
  union {
    long long entier;
    double reel;
    const char* texte;
  };
  Argument(int v) : sorte(Sorte::entier), entier(v) {}
  Argument(float v) : sorte(Sorte::reel), reel(static_cast<double>(v)) {}
  Argument(double v) : sorte(Sorte::reel), reel(v) {}
  Argument(const char* v) : sorte(Sorte::texte), texte(v) {}
};

void ecrireFormat(Flux flux, std::string_view format, std::span<const Argument> arguments);

}  // namespace detail

// Écrit sur la sortie standard, gardée en mémoire jusqu'à ce qu'une lecture
// doive attendre, qu'un message parte sur l'erreur standard ou que le tampon
// soit plein.
template <typename... Valeurs>
void ecrire(std::string_view format, Valeurs... valeurs) {
  const std::array<detail::Argument, sizeof...(Valeurs)> arguments{detail::Argument(valeurs)...};
  detail::ecrireFormat(Flux::sortie, format, arguments);
}

// Écrit sur l'erreur standard, après avoir vidé la sortie standard.
template <typename... Valeurs>
void ecrireErreur(std::string_view format, Valeurs... valeurs) {
  const std::array<detail::Argument, sizeof...(Valeurs)> arguments{detail::Argument(valeurs)...};
  detail::ecrireFormat(Flux::erreur, format, arguments);
}

// Vrai quand "%.2f" écrirait la valeur 0.00 (ou -0.00).
bool nulADeuxDecimales(float valeur);

// Vide la sortie standard.
void vider();

// Ce qui reçoit les octets quand un tampon se vide, un envoi à la fois et dans
// l'ordre des flux. Le programme garde la sortie du système ; un essai met la
// sienne à la place, le temps d'une SortieRemplacee.
class Sortie {
 public:
  virtual void envoyer(Flux flux, std::string_view octets) = 0;

 protected:
  ~Sortie() = default;
};

// Les descripteurs 1 et 2, par write(2).
class SortieSysteme final : public Sortie {
 public:
  void envoyer(Flux flux, std::string_view octets) override;
};

// Pendant sa vie, `sortie` reçoit tout ce que la console écrit. Ce qui attendait
// dans le tampon part d'abord à la sortie d'avant ; ce qui y reste à la fin part
// à `sortie`, puis la sortie d'avant revient.
class SortieRemplacee {
 public:
  explicit SortieRemplacee(Sortie& sortie);
  ~SortieRemplacee();
  SortieRemplacee(const SortieRemplacee&) = delete;
  SortieRemplacee& operator=(const SortieRemplacee&) = delete;

 private:
  Sortie* ancienne_;
};

}  // namespace console
