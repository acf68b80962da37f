#pragma once

// Les fichiers de donnee/ au plus près du système : ouverture en lecture qui
// ne bloque jamais, lecture caractère par caractère, et remplacement d'un
// fichier sans jamais laisser de fichier tronqué (on écrit un temporaire à
// côté, on le force sur le disque, puis on le renomme par-dessus l'ancien).

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <span>

namespace fichier {

inline constexpr std::size_t kChemin = 4096;

// À côté des errno : ce qui n'est ni un fichier ordinaire ni un dossier
// (tube nommé, périphérique, socket).
inline constexpr int kPasUnFichierOrdinaire = -1;

// La description d'une erreur, comme strerror.
const char* raison(int erreur);

// Ouvre un fichier ordinaire en lecture, sans bloquer sur un tube nommé. Un
// dossier est refusé (EISDIR) au lieu de se lire comme un fichier vide, tout
// autre fichier spécial aussi (kPasUnFichierOrdinaire). nullptr et `erreur`
// en cas d'échec.
std::FILE* ouvrirLecture(const char* chemin, int& erreur);

// Suit les liens symboliques jusqu'au fichier désigné, qui peut ne pas encore
// exister. Faux (ELOOP, ENAMETOOLONG…) quand il n'y a pas de fin.
bool suivreLiens(const char* chemin, char (&cible)[kChemin], int& erreur);

// Ce que le chargement a pu lire de son fichier. La sauvegarde ne réécrit
// qu'un fichier absent ou lu jusqu'au bout : sinon elle perdrait ce qu'elle
// n'a pas lu.
enum class Lecture { entiere, absente, partielle };

// Le contenu lu, résumé : la sauvegarde relit le fichier et compare, pour ne
// pas écraser ce qu'un autre programme y a écrit pendant la session. Juger
// par le contenu et non par stat : un touch ne change rien.
struct Empreinte {
  std::uint64_t hachage = 14695981039346656037ULL;  // FNV-1a 64 bits
  std::uint64_t taille = 0;

  void ajouter(unsigned char octet) {
    hachage = (hachage ^ octet) * 1099511628211ULL;
    ++taille;
  }
  static Empreinte de(std::span<const char> octets) {
    Empreinte empreinte;
    for (const char octet : octets) empreinte.ajouter(static_cast<unsigned char>(octet));
    return empreinte;
  }
  bool operator==(const Empreinte&) const = default;
};

// Les droits, le propriétaire et le groupe du fichier lu : une copie en
// conflit faite après que le fichier a disparu les reprend, pour n'être jamais
// plus lisible que lui.
struct Attributs {
  bool connus = false;
  unsigned mode = 0;
  unsigned proprietaire = 0;
  unsigned groupe = 0;
};

// Ce que la session sait de son fichier, du chargement à la fin : comment il a
// été lu, et l'empreinte des derniers octets lus ou écrits. Chaque écriture la
// fait avancer, sinon la suivante prendrait la sienne pour une modification
// venue d'ailleurs.
struct Chargement {
  Lecture lecture = Lecture::absente;
  Empreinte empreinte;
  Attributs attributs;
  // Le fichier a changé d'ailleurs : il n'est plus touché de la session, et ses
  // changements vont à `copie`, la même jusqu'à la fin.
  bool enConflit = false;
  char copie[kChemin] = {};
  // Remplacé, mais la synchronisation du dossier a échoué : à refaire.
  bool aConfirmer = false;
};

// Ceux du fichier ouvert.
Attributs attributsDe(std::FILE* flux);

// Vrai quand le fichier n'est plus celui que le chargement a lu : présent
// alors qu'il manquait, illisible, ou d'un autre contenu. La taille est
// comparée d'abord : un énorme fichier déposé pendant la session n'est pas lu.
bool changeDepuis(const char* chemin, const Chargement& chargement);

// La synchronisation du dossier du fichier (celui de sa cible, pour un lien) :
// 0, ou l'erreur qui empêche de la confirmer.
int synchroniserDossierDe(const char* chemin);

// Vrai quand le fichier manque ou que l'utilisateur peut l'écrire. Root peut
// tout écrire : pour lui, un fichier sans aucun droit d'écriture est laissé.
bool ecriturePermise(const char* chemin);

// Les caractères d'un fichier ouvert, pour la grammaire des nombres ; compte
// les lignes (la première est la ligne 1) et résume ce qui est lu.
class Source {
 public:
  explicit Source(std::FILE* flux) : Source(flux, 1) {}
  // Pour les essais du compteur : une source qui commence à la ligne donnée.
  Source(std::FILE* flux, std::int64_t premiereLigne) : flux_(flux), ligne_(premiereLigne) {}

  int regarder() {
    if (courant_ == kNonLu) {
      courant_ = std::getc(flux_);
      if (courant_ != EOF) empreinte_.ajouter(static_cast<unsigned char>(courant_));
    }
    return courant_ == EOF ? -1 : courant_;
  }
  void avancer() {
    if (courant_ == '\n') ++ligne_;
    courant_ = kNonLu;
  }
  std::int64_t ligne() const { return ligne_; }
  bool enErreur() const { return std::ferror(flux_) != 0; }
  const Empreinte& empreinte() const { return empreinte_; }

 private:
  static constexpr int kNonLu = -2;
  std::FILE* flux_;
  int courant_ = kNonLu;
  std::int64_t ligne_;
  Empreinte empreinte_;
};

enum class Droits {
  conserver,     // ceux de l'ancien fichier (ou ceux d'un fopen s'il n'existait pas)
  proprietaire,  // lecture et écriture pour le seul propriétaire (0600)
};

// Vrai quand `nom` est celui d'un temporaire qu'un Remplacement du fichier
// `fichier` (nom sans dossier) a pu laisser : ".client.txt.sauvegarde-magasin-Ab3xYz".
bool estTemporaireDe(const char* nom, const char* fichier);

// Un temporaire gardé exprès (voir mettreDeCote) : le nettoyage du démarrage le laisse.
bool estTemporaireGarde(unsigned mode);

// Ce que devient le nouveau contenu.
enum class Issue {
  remplace,     // en place, et le disque l'a confirmé
  echec,        // rien n'a changé : l'ancien fichier reste entier
  nonConfirme,  // en place, mais la synchronisation du dossier a échoué
  conflit,      // le fichier a changé depuis le chargement : il reste tel quel
  garde,        // aucune copie n'a pu être nommée : le temporaire reste, sous son nom
};

// Le remplacement d'un fichier sans jamais le laisser tronqué : un temporaire
// caché dans le dossier de la cible (nommé comme estTemporaireDe le reconnaît,
// pour que le démarrage suivant efface ce qu'un arrêt brutal aurait laissé),
// forcé sur le disque, puis mis à la place du fichier d'un seul renommage.
//
// Dans cet ordre :
//   Remplacement r(chemin, droits, attributs);  // crée le temporaire ; sinon erreur()
//   r.ecrire(octets);                           // autant de fois qu'il faut
//   r.terminer();                               // fsync ; faux : temporaire effacé
// puis une seule fin :
//   r.installer()               remplace sans regarder ce qui est en place ;
//   r.installerSiInchange(lu)   remplace si le fichier est encore celui que `lu`
//                               décrit, sinon rend conflit et garde le temporaire ;
//   r.mettreDeCote(copie)       après un conflit : le temporaire devient la copie
//                               des changements, sans rien écraser d'autre qu'elle.
// États : ouvert, terminé, puis installé, mis de côté ou abandonné. Un
// temporaire qui n'est ni installé ni mis de côté est effacé par le destructeur.
// erreur() dit l'errno de la dernière étape ratée (ou de la synchronisation du
// dossier, pour nonConfirme).
class Remplacement {
 public:
  // Un lien symbolique est suivi : c'est sa cible qui est remplacée, dans son
  // propre dossier, et le lien reste. L'ancien fichier donne ses droits (avec
  // Droits::conserver), son propriétaire et son groupe, quand le système le
  // permet (en root) ; s'il a disparu, `siAbsent` les donne, s'ils sont connus.
  Remplacement(const char* chemin, Droits droits, const Attributs& siAbsent);
  ~Remplacement();
  Remplacement(const Remplacement&) = delete;
  Remplacement& operator=(const Remplacement&) = delete;

  bool ouvert() const { return descripteur_ >= 0; }
  // Tous les octets, ou faux.
  bool ecrire(std::span<const char> octets);
  // Force le temporaire sur le disque et le ferme. Faux, temporaire effacé, en
  // cas d'échec (y compris d'une écriture ratée avant).
  bool terminer();
  Issue installer();
  // Échange atomique du temporaire et du fichier, puis comparaison de l'ancien
  // avec ce que `lu` décrit : rien de ce qui a été écrit avant l'échange n'est
  // perdu. Là où le système de fichiers ne sait pas échanger, relecture puis
  // renommage, comme avant.
  Issue installerSiInchange(const Chargement& lu);
  // `copie` vide : un nouveau nom, daté, qui n'écrase rien ; sinon, la copie de
  // la session, remplacée. Si aucun nom ne peut être pris, le temporaire reste
  // sous le sien (garde), marqué pour que le démarrage suivant le laisse, et
  // `copie` le reçoit.
  Issue mettreDeCote(char (&copie)[kChemin]);

  int erreur() const { return erreur_; }

 private:
  void abandonner();
  Issue synchroniser();
  Issue installerEnRelisant(const Chargement& lu);
  bool nommerNouvelleCopie(char (&copie)[kChemin]);

  char cible_[kChemin];
  char temporaire_[kChemin];
  int descripteur_ = -1;
  bool ecritOk_ = true;
  int erreur_ = 0;
};

}  // namespace fichier
