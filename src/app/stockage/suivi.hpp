#pragma once

// Ce que la session sait d'un fichier de données, de son chargement à la fin :
// où il est, comment il a été lu, ce qu'il tient, et où vont ses changements
// quand un autre programme l'a changé.

#include "app/stockage/chemin.hpp"
#include "app/stockage/empreinte.hpp"

namespace stockage {

// Ce que le chargement a pu lire. Seul un fichier absent ou lu jusqu'au bout
// est réécrit : sinon la session perdrait ce qu'elle n'a pas lu.
enum class Lecture { entiere, absente, partielle };

// Les droits, le propriétaire et le groupe d'un fichier : un fichier réécrit
// et une copie les reprennent, pour n'être jamais plus lisibles que lui.
struct Attributs {
  bool connus = false;
  unsigned mode = 0;
  unsigned proprietaire = 0;
  unsigned groupe = 0;
};

struct Suivi {
  // Le nom que lui donne le programme (donnee/client.txt).
  const char* chemin = nullptr;
  // Ce qu'il désignait au chargement, liens suivis : un nom qui désigne autre
  // chose (un autre lien, un dossier, une boucle) n'est plus ce fichier. Son
  // dossier, verrouillé depuis le départ, reçoit les temporaires et la copie.
  Chemin cible;
  Lecture lecture = Lecture::absente;
  // Des derniers octets lus ou écrits : chaque écriture la fait avancer, sinon
  // la suivante prendrait la sienne pour un changement venu d'ailleurs.
  Empreinte empreinte;
  Attributs attributs;  // du fichier lu
  // Écrit sans que le disque l'ait confirmé : réécrit en entier à la prochaine
  // attente (un second fsync après un échec ne prouve rien).
  bool aRefaire = false;

  // Changé d'ailleurs : le fichier n'est plus touché de la session, et ses
  // changements vont à `copie`, la même jusqu'à la fin.
  bool enConflit = false;
  Chemin copie;
  Empreinte empreinteCopie;
  bool copieARefaire = false;

  // La version d'un autre programme qu'un échange n'a pas pu rendre au fichier.
  Chemin autre;
};

}  // namespace stockage
