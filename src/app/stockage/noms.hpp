#pragma once

// Les noms que le stockage donne et reconnaît : dossier et nom d'un chemin,
// cible d'un lien, temporaire d'une réécriture, copie des changements.
//
// Un temporaire est caché à côté de la cible et porte dans son nom les
// empreintes de ce que la session connaissait du fichier et de ce qu'elle y
// écrit : ".client.txt.sauvegarde-magasin-<connu>-<nouveau>-Ab3xYz", ou
// « direct » à la place de <connu> quand il prend la place d'un fichier par un
// simple renommage, sans échange (rien d'un autre programme ne peut alors
// arriver sous son nom). Le nettoyage du démarrage en tire si un reste peut
// être effacé sans rien perdre.
// Une copie est visible et datée : "client.txt.conflit-20270102-093000-Ab3xYz" ;
// aucun nom de copie ne peut passer pour un temporaire.

#include <sys/types.h>

#include <cstddef>

#include "app/stockage/chemin.hpp"
#include "app/stockage/empreinte.hpp"

namespace stockage {

// Longueur de la partie dossier de `chemin`, barre finale comprise (0 sans dossier).
std::size_t longueurDossier(const char* chemin);
const char* nomSansDossier(const char* chemin);
// Le dossier de `chemin`, barre finale comprise, ou "." sans dossier. Faux si
// la place manque.
bool dossierDe(const char* chemin, Chemin& dossier);

// Suit les liens symboliques jusqu'au fichier désigné, qui peut ne pas encore
// exister. Faux (ELOOP, ENAMETOOLONG…) quand il n'y a pas de fin.
bool suivreLiens(const char* chemin, Chemin& cible, int& erreur);
// Ce que `chemin` désigne, liens suivis ; le nom même quand il n'a pas de fin
// (une boucle) : il ne s'ouvrira pas, et une copie ira à côté de lui.
void retenirCible(const char* chemin, Chemin& cible);

// Le nom d'un temporaire de `cible`, à côté d'elle, ses six X de la fin encore
// à tirer. `connu` nul : un temporaire direct. Faux si le nom est trop long.
bool nommerTemporaire(const char* cible, const Empreinte* connu, const Empreinte& nouveau,
                      Chemin& nom);

// Le nom d'une copie de `cible`, daté en temps universel (compté ici : l'heure
// locale de la bibliothèque C lirait TZ), ses six X encore à tirer.
bool nommerCopie(const char* cible, Chemin& nom);

// Remplace les six X de la fin par des lettres et des chiffres au hasard.
void tirerSuffixe(Chemin& nom);

// Crée, sans jamais en écraser un autre, le fichier `nom` (relatif à `dossier`,
// AT_FDCWD ou un descripteur), ses six X tirés jusqu'à trouver un nom libre.
// Le descripteur, ou -1 et errno.
int creerAuNomLibre(int dossier, Chemin& nom, int options, mode_t mode);

// Donne à `de` (relatif à `dossier`) un nom de copie de `cible` (relatif à
// `dossier` lui aussi), sans rien écraser : un renommage qui refuse d'écraser ;
// là où il n'est pas connu, le nom réservé d'abord (O_EXCL), que le renommage
// remplace. `copie` reçoit le nom ; faux et `erreur` sinon.
bool renommerEnCopie(int dossier, const char* de, const char* cible, Chemin& copie, int& erreur);

// Ce que le nom d'un temporaire dit des versions en jeu.
struct Versions {
  bool nommees = false;  // faux : un nom d'avant les empreintes, qui n'en dit rien
  bool direct = false;   // sans échange : il ne tient que les nouveaux octets, entiers ou non
  Empreinte connu;
  Empreinte nouveau;
};

// Vrai quand `nom` (sans dossier) est celui d'un temporaire du fichier
// `fichier` (sans dossier) ; `versions` reçoit ce que le nom en dit.
bool estTemporaireDe(const char* nom, const char* fichier, Versions& versions);

}  // namespace stockage
