#pragma once

// Les attentes de la console, en entrée comme en sortie : les seuls moments où
// les signaux interceptés arrivent. Hors d'elles, ils restent bloqués : ils ne
// coupent ni un calcul ni une sauvegarde.

#include <sys/types.h>

#include <cstddef>
#include <ctime>

namespace console::signaux {

// Chaque signal qui finirait le programme, sauf ceux d'une faute du programme
// (SIGSEGV, SIGBUS…), finit la session comme la fin de l'entrée. Un signal
// ignoré au lancement le reste. Une fois, au lancement.
void intercepter();

// Vrai dès qu'un signal de fin est arrivé.
bool finDemandee();

// Une fois un signal de fin arrivé : l'instant (CLOCK_MONOTONIC) où le temps
// accordé à ce qui reste à écrire est écoulé, une seconde après le signal. Dès
// cet instant, une minuterie coupe toute écriture qui attendrait encore.
const timespec& limiteDeFin();

// Une entrée toujours prête ne fait jamais attendre : un signal de fin laissé
// en suspens n'arriverait qu'à la fin de l'entrée. Il est pris ici.
void prendreLesSignauxEnSuspens();

// `interrompue` : un signal est arrivé (finDemandee dit si c'est un signal de
// fin). `reprise` : le programme, arrêté par Ctrl-Z pendant que l'écho était
// coupé, a repris (fg) ; le terminal a jeté la ligne commencée, la saisie est
// à reprendre depuis son invite. Seule l'attente qui a vu l'arrêt le rend.
enum class Attente { prete, delaiEcoule, interrompue, reprise, echec };

// Attend que `descripteur` soit prêt pour `evenement` (POLLIN ou POLLOUT), au
// plus `delai` (nullptr : sans limite), les signaux interceptés recevables.
Attente attendre(int descripteur, short evenement, const timespec* delai);

// write(2), les signaux interceptés recevables : un signal l'interrompt même
// quand la place manque.
ssize_t ecrire(int descripteur, const char* octets, std::size_t taille);

// Coupe l'écho du terminal de l'entrée jusqu'à rendreEcho. Ctrl-Z pendant ce
// temps rend le terminal tel qu'il était, arrête le programme, et la reprise
// coupe l'écho de nouveau : l'attente où l'arrêt a eu lieu rend
// Attente::reprise. Faux si l'entrée n'est pas un terminal.
bool masquerEcho();
void rendreEcho();

}  // namespace console::signaux
