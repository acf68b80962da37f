#pragma once

// Tout ce qui rend compte de ce que font les fichiers de données : chargements,
// sauvegardes, attentes, verrou et ménage du démarrage. Le stockage n'affiche
// rien : il rend ce qu'il a trouvé ou fait, et c'est dit d'ici.

#include "app/stockage/enregistrements.hpp"
#include "app/stockage/sauvegarde.hpp"
#include "app/stockage/verrou.hpp"

namespace messages {

// Ce dont les changements parlent : « les changements du catalogue ».
enum class Table { catalogue, registre, motDePasse };

// La description d'une erreur, comme strerror.
const char* raison(int erreur);

// --- Démarrage -----------------------------------------------------------------

// La session refusée, faute du verrou ; rien quand il est tenu ou libre.
void verrouRefuse(const stockage::Verrou& verrou);

// Ce que le ménage du démarrage a gardé.
class VersionsGardees final : public stockage::Constat {
 public:
  void versionGardee(const char* fichier, const char* copie) override;
};

// --- Chargement ----------------------------------------------------------------

// Ce que le chargement de `chemin` a trouvé, s'il y a à le dire.
void chargement(const char* chemin, const stockage::Charge& charge);

// --- Sauvegardes ---------------------------------------------------------------

// À la fin de la session : ce que la sauvegarde a fait, s'il y a à le dire.
void finDeSession(Table table, const stockage::Bilan& bilan);

// Ce qu'une attente a déjà dit pour une table : une même raison ne se répète
// pas d'une attente à l'autre ; une sauvegarde réussie l'oublie.
struct DejaDit {
  bool dit = false;
  stockage::Fichier fichier = stockage::Fichier::ecrit;
  stockage::Copie copie = stockage::Copie::aucune;
  int erreur = 0;
  int erreurDisque = 0;
};

// À une attente : rien quand tout va bien ; une panne une seule fois par
// raison, une copie nouvelle dès qu'elle est faite.
void pointDeSauvegarde(Table table, const stockage::Bilan& bilan, DejaDit& dejaDit);

// Le changement de mot de passe, dans son dialogue : ce qui empêche de le
// garder, ou ce que le disque n'a pas confirmé (les attentes le redisent
// alors d'après `dejaDit`).
void motDePasse(const stockage::Bilan& bilan, DejaDit& dejaDit);

}  // namespace messages
