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

enum class Attente { prete, delaiEcoule, interrompue, echec };

// Attend que `descripteur` soit prêt pour `evenement` (POLLIN ou POLLOUT), au
// plus `delai` (nullptr : sans limite), les signaux interceptés recevables.
// `interrompue` : un signal est arrivé, ou le programme a été arrêté par
// Ctrl-Z puis repris ; à l'appelant de voir ce qu'il en est.
Attente attendre(int descripteur, short evenement, const timespec* delai);

// write(2), les signaux interceptés recevables : un signal l'interrompt même
// quand la place manque.
ssize_t ecrire(int descripteur, const char* octets, std::size_t taille);

// Coupe l'écho du terminal de l'entrée jusqu'à rendreEcho. Ctrl-Z pendant ce
// temps rend le terminal tel qu'il était, arrête le programme, et la reprise
// coupe l'écho de nouveau. Faux si l'entrée n'est pas un terminal.
bool masquerEcho();
void rendreEcho();

// Vrai, une seule fois, après que le programme s'est arrêté sur Ctrl-Z pendant
// que l'écho était coupé, puis a repris (fg) : le terminal a jeté la ligne
// commencée, la saisie est à reprendre depuis son invite.
bool reprisApresUnArret();

}  // namespace console::signaux
