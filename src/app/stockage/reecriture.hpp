#pragma once

// La réécriture d'un fichier de données : jamais un fichier tronqué, jamais ce
// qu'un autre programme y a écrit pendant la session écrasé.
//
// Ce qui tient après chaque étape, et ce qu'un arrêt brutal (SIGKILL, panne de
// courant) laisse au démarrage suivant. C : ce que la session connaît du
// fichier (lu ou écrit en dernier, ou son absence) ; N : les nouveaux octets ;
// X : ce qu'un autre programme y a mis. Le temporaire est « direct » tant
// qu'il n'est pas entier et forcé : un tel reste s'efface toujours. Avant un
// échange, il prend un nom qui porte C et N : un tel reste s'efface quand lui
// et le fichier tiennent chacun C ou N (aucune version d'un autre n'est en
// jeu), et sinon il est gardé sous un nom de copie.
//
//   étape atteinte                  fichier   temporaire   au démarrage suivant
//   temporaire écrit, forcé         C ou X    N, direct    effacé
//   nommé d'après C et N            C ou X    N            effacé si C ; gardé si X
//   échange (fichier lu en entier)  N         C ou X       effacé si C ; gardé si X
//   X vu, échange défait            X         N            gardé (le fichier tient X)
//   X vu, retour refusé             N         X → copie    la copie reste ; sinon gardé
//   ancien effacé ou renommage      N         —            rien à faire
//   confirmé                        N, durable même après une panne de courant
//
// Tant que rien n'est confirmé, une panne peut ramener l'étape d'avant, jamais
// un fichier mêlé. La confirmation force le fichier sous son nom final (sur
// FAT, la taille et le premier bloc vivent dans l'entrée du dossier, que le
// fsync du dossier ne couvre pas), puis le dossier.
//
// Dans cet ordre :
//   Reecriture r(cible, nouveau, droits, modele);  // le temporaire, direct
//   r.ecrire(octets); r.forcer();                         // sinon r.echec()
// puis une seule fin, qui rend ce qui a été fait, confirmation comprise :
//   r.creerSansEcraser()          absent au chargement : n'écrase pas un fichier apparu
//   r.echangerSiInchange(...)     lu en entier : nommé d'après C et N, relu,
//                                 échangé, l'ancien comparé
//   r.renommerSiInchange(...)     sans échange (exFAT, NFS) : relu puis renommé
//   r.remplacer()                 sans rien comparer (le mot de passe)
//   r.remplacerLaCopie(copie)     la copie de la session, remplacée
//   r.nouvelleCopie(copie)        une copie au nom nouveau, qui n'écrase rien
// Un temporaire qui n'a pris la place d'aucun fichier est effacé à la destruction.

#include <span>

#include "app/stockage/chemin.hpp"
#include "app/stockage/empreinte.hpp"
#include "app/stockage/suivi.hpp"

namespace stockage {

enum class Droits {
  conserver,     // ceux de l'ancien fichier (sans lui : 0666 moins le masque)
  proprietaire,  // lecture et écriture pour le seul propriétaire (0600)
};

// Ce qu'une réécriture a fait du fichier visé.
struct Reecrit {
  enum class Fin {
    remplace,         // les nouveaux octets sont en place
    change,           // changé depuis ce que la session connaît : laissé tel quel
    echangeNonRendu,  // en place, mais un autre programme y avait écrit et
                      // l'échange n'a pu être défait : sa version est dans `autre`
    echec,            // rien n'a changé : l'ancien fichier reste entier
  };
  Fin fin = Fin::echec;
  int erreur = 0;            // l'échec ; pour echangeNonRendu, le retour refusé
  bool aLOuverture = false;  // l'échec est la création du nouveau fichier
  int erreurDisque = 0;      // ce qui est en place : 0 quand le disque l'a confirmé
};

// Le nom d'un temporaire et son descripteur : effacé à la destruction tant
// qu'il n'a pas pris la place d'un fichier.
class Temporaire {
 public:
  Temporaire() = default;
  ~Temporaire();
  Temporaire(const Temporaire&) = delete;
  Temporaire& operator=(const Temporaire&) = delete;

  // `nom` finit par six X, tirés jusqu'à trouver un nom libre. Faux et errno.
  bool creer(const Chemin& nom);
  // Sous un autre nom (six X de la fin tirés), sans en écraser un autre. Faux et errno.
  bool renommer(Chemin nom);
  int descripteur() const { return descripteur_; }
  const char* nom() const { return nom_.c_str(); }
  // Fermé ; 0, ou l'erreur de close.
  int fermer();
  // Le nom tient maintenant autre chose que ce qu'on y a écrit, ou plus rien
  // à nous : il n'est plus à effacer.
  void laisser() { aEffacer_ = false; }
  void effacer();

 private:
  Chemin nom_;
  int descripteur_ = -1;
  bool aEffacer_ = false;
};

class Reecriture {
 public:
  // Le temporaire dans le dossier de `cible` (un chemin sans lien), qui doit
  // vivre autant que la réécriture, avec le propriétaire et le groupe de
  // `modele` quand le système le permet, et ses droits (Droits::conserver).
  Reecriture(const char* cible, const Empreinte& nouveau, Droits droits, const Attributs& modele);

  // Tous les octets, ou faux.
  bool ecrire(std::span<const char> octets);
  // Le temporaire forcé sur le disque ; faux en cas d'échec, d'une écriture
  // ratée avant comprise.
  bool forcer();
  // Ce qui a échoué jusqu'ici : rien n'a changé.
  Reecrit echec() const;

  Reecrit creerSansEcraser();
  Reecrit echangerSiInchange(Lecture lecture, const Empreinte& connue, Chemin& autre);
  Reecrit renommerSiInchange(Lecture lecture, const Empreinte& connue);
  Reecrit remplacer();
  Reecrit remplacerLaCopie(const char* copie);
  Reecrit nouvelleCopie(Chemin& copie);

 private:
  bool preparer(Droits droits, const Attributs& modele);
  Reecrit rate(int erreur);
  // Le temporaire a pris la place du fichier : forcé sous ce nom, puis le dossier.
  Reecrit confirmer(Reecrit::Fin fin);

  const char* cible_;
  Empreinte nouvelle_;
  Temporaire temporaire_;
  bool cree_ = false;
  bool ouvert_ = false;
  bool ecrit_ = true;
  int erreur_ = 0;
};

}  // namespace stockage
