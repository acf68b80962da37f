// Un format faux ne compile pas : chaque faute, choisie par FAUTE, doit
// arrêter la compilation en se nommant ; sans FAUTE, le même fichier compile,
// si bien qu'un échec ne vient que de la faute.

#include <string_view>

#include "app/console/console_sortie.hpp"

void ecrireUnFormat(std::string_view choisi_a_l_execution) {
  (void)choisi_a_l_execution;
#if FAUTE == 1
  console::ecrire("%x\n", 1);
#elif FAUTE == 2
  console::ecrire("%d et %d\n", 1);
#elif FAUTE == 3
  console::ecrire("%d\n", 1, 2);
#elif FAUTE == 4
  console::ecrire("%d\n", 1.5f);
#elif FAUTE == 5
  console::ecrireErreur("%s\n", 3);
#elif FAUTE == 6
  const console::Texte texte = "10 % de remise\n";
  console::ecrire(texte);
#elif FAUTE == 7
  console::ecrire(choisi_a_l_execution);
#else
  console::ecrire("%d %.2f %.2f %s\n", 1, 1.5f, 2.5, "texte");
  console::ecrireErreur("sans conversion\n");
  const console::Texte texte = "un texte\n";
  console::ecrire(texte);
#endif
}
