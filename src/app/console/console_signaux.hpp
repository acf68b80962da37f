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

enum class Attente { prete, delaiEcoule, interrompue, echec };

// Attend que `descripteur` soit prêt pour `evenement` (POLLIN ou POLLOUT), au
// plus `delai` (nullptr : sans limite), les signaux interceptés recevables.
// `interrompue` : un signal est arrivé, à l'appelant de voir s'il finit la session.
Attente attendre(int descripteur, short evenement, const timespec* delai);

// write(2), les signaux interceptés recevables : un signal l'interrompt même
// quand la place manque.
ssize_t ecrire(int descripteur, const char* octets, std::size_t taille);

// Coupe l'écho du terminal de l'entrée jusqu'à rendreEcho. Ctrl-Z pendant ce
// temps rend le terminal tel qu'il était, arrête le programme, et la reprise
// coupe l'écho de nouveau. Faux si l'entrée n'est pas un terminal.
bool masquerEcho();
void rendreEcho();

}  // namespace console::signaux
