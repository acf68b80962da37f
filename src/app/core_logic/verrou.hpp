#pragma once

// Une seule session à la fois sur un dossier de données : deux sessions qui
// chargent puis réécrivent les mêmes fichiers effaceraient l'une ce que
// l'autre a enregistré.

inline constexpr const char* DOSSIER_DONNEE = "donnee";

namespace verrou {

class Session {
 public:
  // Prend un verrou exclusif (flock) sur le dossier lui-même, sans rien y
  // créer, et le garde jusqu'à la destruction. Puis, sous le verrou, efface
  // les temporaires qu'une sauvegarde tuée en chemin aurait laissés. Sans
  // dossier, il n'y a rien à garder : la session se déroule comme toujours.
  explicit Session(const char* dossier);
  ~Session();
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  // Vrai quand une autre session tient déjà le dossier.
  bool occupee() const { return occupee_; }

 private:
  int descripteur_ = -1;
  bool occupee_ = false;
};

}  // namespace verrou
