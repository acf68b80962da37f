#pragma once

// La grammaire des nombres, la même pour ce qui est tapé et pour les fichiers
// de donnee/ : celle de "%d", "%f" et "%lf" dans la glibc, à trois écarts près.
// Un caractère qui ne convient pas n'est jamais avalé, fût-ce un retour à la
// ligne (la glibc en mange un après un « n » ou un « inf » inachevé) ; un
// entier hors de 32 bits et un réel non fini ne sont pas des valeurs ; un
// nombre de plus de 1023 caractères non plus, pour borner la mémoire.

#include <concepts>
#include <type_traits>

namespace nombres {

inline constexpr int kFin = -1;

class Caracteres;

// Ce qu'une lecture demande à sa source : `int regarder()` (le caractère
// suivant, ou kFin) et `void avancer()` (le consomme).
template <typename Source>
concept SourceDeCaracteres =
    !std::is_same_v<std::remove_const_t<Source>, Caracteres> && requires(Source & source) {
  { source.regarder() } -> std::same_as<int>;
  source.avancer();
};

// Les caractères à lire : toute source de caractères s'y prête telle quelle,
// sans dériver de rien ni rien copier ; la lecture passe par elle.
class Caracteres {
 public:
  // Implicite : on passe la source elle-même aux lectures.
  template <SourceDeCaracteres Source>
  Caracteres(Source& source)
      : source_(&source),
        regarder_([](void* s) { return static_cast<Source*>(s)->regarder(); }),
        avancer_([](void* s) { static_cast<Source*>(s)->avancer(); }) {}

  int regarder() const { return regarder_(source_); }
  void avancer() const { avancer_(source_); }

 private:
  void* source_;
  int (*regarder_)(void*);
  void (*avancer_)(void*);
};

bool estBlanc(int c);
void sauterBlancs(Caracteres source);

// Sans sauter les blancs d'abord. Faux quand il n'y a pas de valeur : pas de
// nombre, entier hors de 32 bits, réel non fini ; rien n'est alors stocké. Le
// caractère qui arrête le nombre reste à lire.
bool lireEntier(Caracteres source, int& valeur);
bool lireReel(Caracteres source, float& valeur);
bool lireDouble(Caracteres source, double& valeur);

}  // namespace nombres
