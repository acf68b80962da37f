#include "app/interface/interface_resp.hpp"

#include <algorithm>
#include <array>
#include <cstddef>
#include <optional>

#include "app/commun/chiffres.hpp"
#include "app/commun/lignes.hpp"
#include "app/console/console.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/donnees.hpp"
#include "app/core_logic/messages.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/interface/menu.hpp"

namespace {

// Les plaintes de ces écrans partent sur la sortie standard, sans reposer la
// question. Chaque lecture ne rend rien à la fin de l'entrée : l'écran s'arrête
// là, sans rien écrire ni changer de plus.
std::optional<int> lireAuMoinsUn(console::Texte plainte) {
  return console::lireAccepte<int>([](int lu) { return lu >= 1; },
                                   [plainte] { console::ecrire(plainte); });
}

std::optional<int> demanderAuMoinsUn(console::Texte question, console::Texte plainte) {
  console::ecrire(question);
  return lireAuMoinsUn(plainte);
}

// Plus que 0, et aussi une fois écrit à deux décimales : 0.004 serait enregistré 0.00.
std::optional<float> demanderStrictementPositif(console::Texte question, console::Texte plainte) {
  console::ecrire(question);
  return console::lireAccepte<float>(
      [](float lu) { return lu > 0 && !chiffres::nulADeuxDecimales(lu); },
      [plainte] { console::ecrire(plainte); });
}

// Une question et la plainte qui la suit à chaque refus.
struct Question {
  console::Texte texte;
  console::Texte plainte;
};

// Le poids, le volume et le prix d'un article, dans cet ordre, jusqu'à la fin
// de l'entrée s'il le faut.
void demanderPoidsVolumePrix(const std::array<Question, 3>& questions, float& poids, float& volume,
                             float& prix) {
  const std::array<float*, 3> valeurs = {&poids, &volume, &prix};
  for (std::size_t i = 0; i < valeurs.size(); ++i) {
    const std::optional<float> lue =
        demanderStrictementPositif(questions[i].texte, questions[i].plainte);
    if (!lue) return;
    *valeurs[i] = *lue;
  }
}

// La ligne trouvée, ou -1 après avoir dit qu'il n'y en a pas.
int trouveeOuDite(int indice, console::Texte absente) {
  if (indice < 0) console::ecrire(absente);
  return indice;
}

// Le numéro demandé par les écrans de statut et de suppression, et sa ligne
// (ou -1, dite introuvable ; tue à la fin de l'entrée).
int demanderClient(std::span<const int> num, int nb, int& numero) {
  const std::optional<int> lu =
      demanderAuMoinsUn("\tEntrez le numéro du client : ", "\t Entrez une valeur valide ! \n");
  if (!lu) return -1;
  numero = *lu;
  const int indice = trouver_index_client(numero, num, nb);
  if (indice < 0) console::ecrire("\t Le client %d n'a pas été trouvé. \n", numero);
  return indice;
}

// Ici 0 veut dire oui et 1 non, comme le disent les questions
// ( Oui = 0 / Non = 1 ).
std::optional<bool> lireZeroPourOui(console::Texte plainte) {
  const std::optional<int> lu =
      console::lireAccepte<int>([](int reponse) { return reponse == 0 || reponse == 1; },
                                [plainte] { console::ecrire(plainte); });
  if (!lu) return std::nullopt;
  return *lu == 0;
}

// Après `invite`, que Ctrl-Z puis fg remontrent. Un mot ne manque qu'à la fin
// de l'entrée : il n'y a jamais lieu de redemander la saisie ici.
std::optional<std::size_t> lireMotMasque(console::Texte invite, std::span<char> mot) {
  const console::SaisieMasquee masque(invite);
  return masque.lireMot(mot);
}

void afficherLigneClient(int num, float cagnotte, int etat) {
  console::ecrire("\t %d\t\t %.2f\t\t %d\n\n", num, cagnotte, etat);
}

// --- Pilote -------------------------------------------------------------------

// Les choix du menu ; 0 n'en est pas un, mais le menu l'accepte.
enum ChoixResponsable : int {
  kRien,
  kListeArticles,
  kUnArticle,
  kUnClient,
  kListeClients,
  kAjoutArticle,
  kSuppressionArticle,
  kModificationArticle,
  kAjoutClient,
  kStatutClient,
  kSuppressionClient,
  kMotDePasse,
  kQuitter
};

void servir(int choix, TableauArticles& a, TableauClients& c) {
  switch (choix) {
    case kListeArticles:
      return affichArticles(a.ref, a.poids, a.volume, a.prix, a.nb);
    case kUnArticle:
      return affichUnArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    case kUnClient:
      return affichUnClient(c.num, c.cagnotte, c.etat, c.nb);
    case kListeClients:
      return affichClients(c.num, c.cagnotte, c.etat, c.nb);
    case kAjoutArticle:
      ajouterArticle(a.ref, a.poids, a.volume, a.prix, a.nb, TAILLE_MAX, 0, 0.0f, 0.0f, 0.0f);
      return;
    case kSuppressionArticle:
      return supprimerArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    case kModificationArticle:
      return modifierArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    case kAjoutClient:
      return ajouterClient(c.num, c.cagnotte, c.etat, c.nb, TAILLE_MAX);
    case kStatutClient:
      return affichModifClient(c.num, c.etat, c.nb);
    case kSuppressionClient:
      return suppressionClient(c.num, c.cagnotte, c.etat, c.nb);
    case kMotDePasse:
      return affichModifMDP();
    default:  // kRien
      console::ecrire("Veuillez entrer un choix valide ! \n");
  }
}

// Les tables du responsable et ce que leurs fichiers en savent, de leur
// chargement à la fin de la session.
struct Donnees {
  TableauArticles articles{};
  TableauClients clients{};
  stockage::Suivi lectureArticles;
  stockage::Suivi lectureClients;
};

stockage::Bilan sauvegarderLeCatalogue(Donnees& d, stockage::Moment moment) {
  const TableauArticles& a = d.articles;
  return sauvegardArticles(a.ref, a.poids, a.volume, a.prix, a.nb, d.lectureArticles, moment);
}

stockage::Bilan sauvegarderLeRegistre(Donnees& d, stockage::Moment moment) {
  const TableauClients& c = d.clients;
  return sauvegarde_clients(c.num, c.cagnotte, c.etat, c.nb, d.lectureClients, moment);
}

// Avant chaque attente, les fichiers reçoivent ce que la fin de l'entrée y
// mettrait à cet instant : un arrêt brutal ne perd que la réponse en cours.
class PointDeSauvegarde final : public console::AvantDAttendre {
 public:
  explicit PointDeSauvegarde(Donnees& donnees) : donnees_(donnees) {}

  void avantDAttendre() override {
    const auto articles = sauvegarderLeCatalogue(donnees_, stockage::Moment::attente);
    const auto clients = sauvegarderLeRegistre(donnees_, stockage::Moment::attente);
    // Les deux tables faites, leurs lignes ensuite.
    messages::pointDeSauvegarde(messages::Table::catalogue, articles, ditArticles_);
    messages::pointDeSauvegarde(messages::Table::registre, clients, ditClients_);
    // Un nouveau mot de passe que le disque n'a pas confirmé.
    confirmerMotDePasse(stockage::Moment::attente);
  }

 private:
  Donnees& donnees_;
  messages::DejaDit ditArticles_;
  messages::DejaDit ditClients_;
};

// Chaque fichier que son chargement n'a pas lu jusqu'au bout est laissé tel
// quel ; une sauvegarde ne se dit faite que si elle l'est.
void quitter(Donnees& d) {
  const auto articles = sauvegarderLeCatalogue(d, stockage::Moment::fin);
  const auto clients = sauvegarderLeRegistre(d, stockage::Moment::fin);
  messages::finDeSession(messages::Table::catalogue, articles);
  messages::finDeSession(messages::Table::registre, clients);
  confirmerMotDePasse(stockage::Moment::fin);
  if (stockage::estEnregistre(articles)) {
    console::ecrire("Sauvegarde des articles effectuée.\n");
  }
  if (stockage::estEnregistre(clients)) {
    console::ecrire("Sauvegarde des clients effectuée.\n");
  }
  console::ecrire("Au revoir !\n");
}

}  // namespace

void affichArticles(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb) {
  console::ecrire("\t Liste des articles\n\n");
  console::ecrire("\t Ref\t Poids\t Volume\t Prix\n");
  const int lignes = placeDansLaTable(nb, ref, poids, volume, prix);
  for (int ligne = 0; ligne < lignes; ++ligne) {
    const std::size_t i = aLaLigne(ligne);
    console::ecrire("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", ref[i], poids[i], volume[i], prix[i]);
  }
}

int affichageConnexion() {
  std::array<char, TAILLE_SAISIE_MDP> saisi{};
  const std::optional<std::size_t> longueur =
      lireMotMasque("Entrer le mot de passe responsable : ", saisi);
  // Rien de tapé : pas de session, sans autre mot.
  if (!longueur) return -2;
  switch (decodageMDP(std::span(saisi).first(*longueur))) {
    case 0:
      console::ecrire("+--------------------------------------------+\n");
      console::ecrire("|| Mot de passe correct, bienvenue patron ! ||\n");
      console::ecrire("+--------------------------------------------+\n");
      return 0;
    case -1:
      console::ecrire("\t Problème ouverture fichier !\n");
      return -1;
    default:
      console::ecrire("+--------------------------------------------------+\n");
      console::ecrire("|| \tMot de passe incorrect, Au revoir ! \t||\n");
      console::ecrire("+--------------------------------------------------+\n");
      return -2;
  }
}

// --- Menu et pilote -----------------------------------------------------------

void affiche_resp() {
  affiche_menu({
      "||\t1 : Afficher les articles\t\t\t\t||\n",
      "||\t2 : Afficher un article\t\t\t\t\t||\n",
      "||\t3 : Afficher un client\t\t\t\t\t||\n",
      "||\t4 : Afficher les clients\t\t\t\t||\n",
      "||\t5 : Ajouter un article\t\t\t\t\t||\n",
      "||\t6 : Supprimer un article\t\t\t\t||\n",
      "||\t7 : Modifier un article\t\t\t\t\t||\n",
      "||\t8 : Ajouter un client\t\t\t\t\t||\n",
      "||\t9 : Modifier le statut du client\t\t\t||\n",
      "||\t10 : Supprimer un client\t\t\t\t||\n",
      "||\t11 : Modifier le mot de passe\t\t\t\t||\n",
      "||\t12 : Quittez.\t\t\t\t\t\t||\n",
  });
}

void menu_resp(int* choix) {
  affiche_resp();
  console::ecrire("Vous choisissez: ");
  // Après un bon choix, le reste de la ligne répond à l'invite suivante. La fin
  // de l'entrée vaut le choix 12.
  *choix = console::lireAccepte<int>([](int lu) { return lu >= kRien && lu <= kQuitter; },
                                     [] {
                                       affiche_resp();
                                       console::ecrire("Veuillez entrer un choix valide : ");
                                     })
               .value_or(kQuitter);
}

void global_resp() {
  Donnees donnees;
  chargerLesTables(donnees.articles, donnees.lectureArticles, donnees.clients,
                   donnees.lectureClients);
  {
    PointDeSauvegarde point(donnees);
    const console::AvantChaqueAttente avant(point);
    // L'entrée finie, le dialogue en cours n'a rien changé (au menu, elle vaut
    // le choix 12) : on quitte comme au choix 12.
    int choix = kRien;
    for (menu_resp(&choix); choix != kQuitter; menu_resp(&choix)) {
      servir(choix, donnees.articles, donnees.clients);
      if (console::entreeFinie()) break;
    }
  }
  quitter(donnees);
}

// --- Articles -----------------------------------------------------------------

void affichUnArticle(std::span<const int> ref, std::span<const float> poids,
                     std::span<const float> volume, std::span<const float> prix, int nb) {
  const std::optional<int> reference = demanderAuMoinsUn(
      "\tQuelle est la référence de l'article à rechercher ?\n", "\tEntrez une référence valide\n");
  if (!reference) return;
  const int indice =
      trouveeOuDite(trouver_index_article(*reference, ref, nb), "\t Article introuvable\n");
  if (indice < 0) return;
  const std::size_t i = aLaLigne(indice);
  console::ecrire("\t Ref\t Poids\t Volume\t Prix\n");
  console::ecrire("\t %d\t %.2f\t %.2f\t  %.2f\n\n", ref[i], poids[i], volume[i], prix[i]);
}

void affichAjoutArticle(int& ref, float& poids, float& volume, float& prix,
                        std::span<const int> refs, int nb) {
  const std::optional<int> lue = demanderAuMoinsUn("\t Entrez la ref du nouveau produit\n",
                                                   "\t Veuillez entrer une référence valide.\n");
  if (!lue) return;
  ref = *lue;
  // Référence déjà prise : l'ajout le signalera, inutile de demander le reste.
  if (trouver_index_article(ref, refs, nb) >= 0) return;
  demanderPoidsVolumePrix(
      {{{"\t Entrez le poids du nouveau produit\n", "\t Veuillez entrer un poids valide.\n"},
        {"\t Entrez le volume du nouveau produit\n", "\t Veuillez entrer un volume valide.\n"},
        {"\t Entrez le prix du nouveau produit\n", "\t Veuillez entrer un prix valide.\n"}}},
      poids, volume, prix);
}

void affichSupprimerArticle(int& ref) {
  ref = demanderAuMoinsUn("\t Quelle est la référence de l'article que vous voulez supprimer ?\n",
                          "\t Veuillez entrer une référence valide.\n")
            .value_or(ref);
}

void affichModifierArticle(int& ref, float& poids, float& volume, float& prix) {
  const std::optional<int> lue =
      demanderAuMoinsUn("\t Quelle est la référence de l'article que vous voulez modifier ?\n",
                        "\t Veuillez entrer une référence correcte !\n");
  if (!lue) return;
  ref = *lue;
  demanderPoidsVolumePrix(
      {{{"\t Quel est le nouveau poids à entrer ?\n", "\t Veuillez entrer un poids correct !\n"},
        {"\t Quel est le nouveau volume à entrer ?\n", "\t Veuillez entrer un volume correct !\n"},
        {"\t Quel est le nouveau prix à entrer ?\n", "\t Veuillez entrer un prix correct !\n"}}},
      poids, volume, prix);
}

// --- Clients ------------------------------------------------------------------

void affichUnClient(std::span<const int> num, std::span<const float> cagnotte,
                    std::span<const int> etat, int nb) {
  const std::optional<int> numero =
      demanderAuMoinsUn("\tVeuillez entrer le numéro du client à rechercher\n",
                        "\t Veuillez entrez un numéro valide !\n");
  if (!numero) return;
  const int indice =
      trouveeOuDite(trouver_index_client(*numero, num, nb), "\t Client introuvable\n");
  if (indice < 0) return;
  console::ecrire("\t NumClient\t Cagnotte\t Etat\n");
  afficherLigneClient(num[aLaLigne(indice)], cagnotte[aLaLigne(indice)], etat[aLaLigne(indice)]);
}

void affichClients(std::span<const int> num, std::span<const float> cagnotte,
                   std::span<const int> etat, int nb) {
  console::ecrire("\t Liste des clients\n");
  console::ecrire("\t NumClient\t Cagnotte\t Etat\n");
  const int lignes = placeDansLaTable(nb, num, cagnotte, etat);
  for (int ligne = 0; ligne < lignes; ++ligne) {
    afficherLigneClient(num[aLaLigne(ligne)], cagnotte[aLaLigne(ligne)], etat[aLaLigne(ligne)]);
  }
  console::ecrire("\t Fin de la liste !\n");
}

int affichAjoutClient(std::span<const int> num, int nb, int& nouveau) {
  const std::optional<int> lu = demanderAuMoinsUn(
      "\t Veuillez entrer le numéro du nouveau client\n", "Entrez un numéro valide !\n");
  if (!lu) return -1;
  nouveau = *lu;
  if (trouver_index_client(nouveau, num, nb) < 0) return 0;
  console::ecrireErreur("\t /!/ Client déjà existant. /!/\n");
  return -1;
}

void affichModifClient(std::span<const int> num, std::span<int> etat, int nb) {
  int numero = 0;
  const int indice = demanderClient(num, nb, numero);
  if (indice < 0) return;
  int& statut = etat[aLaLigne(indice)];
  // Tout état autre que 0 compte pour suspendu ; la réactivation écrit 0.
  const bool actif = estActif(statut);
  if (actif) {
    console::ecrire(
        "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non = 1 )\n ");
  } else {
    console::ecrire(
        "\t La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n",
        numero);
  }
  const std::optional<bool> oui = lireZeroPourOui("\t Veuillez entrer un choix valide ! \n");
  if (!oui) return;
  if (!*oui) {
    console::ecrire("\t La cagnotte n'a pas été changé. Au revoir ! \n");
    return;
  }
  statut = actif ? ETAT_SUSPENDU : ETAT_ACTIF;
  if (actif) {
    console::ecrire("\t La cagnotte est maintenant suspendu\n");
  } else {
    console::ecrire("\t La cagnotte n'est plus suspendu\n");
  }
}

void suppressionClient(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                       int& nb) {
  int numero = 0;
  const int indice = demanderClient(num, nb, numero);
  if (indice < 0) return;
  console::ecrire("\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n");
  const std::optional<bool> oui = lireZeroPourOui("\t Veuillez entrer un choix valide ! \n");
  if (!oui) return;
  if (!*oui) {
    console::ecrire("\t Le client %d n'a pas été supprimé.\n", numero);
    return;
  }
  // La cagnotte du client supprimé part avec sa ligne.
  retirerLigne(indice, nb, num, cagnotte, etat);
  console::ecrire("Le client %d a été supprimé.\n", numero);
}

// --- Mot de passe -------------------------------------------------------------

void affichModifMDP() {
  console::ecrire("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n");
  console::ecrire(
      "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n");
  const std::optional<bool> oui = lireZeroPourOui("/!/ Entrez une valeur valide /!/");
  if (!oui) return;
  if (!*oui) {
    console::ecrire("\t Vous quittez le menu de modification du mot de passe.\n");
    return;
  }
  // Un octet de place en plus : un mot gardé de 21 octets était trop long.
  std::array<char, TAILLE_SAISIE_MDP> premiere{};
  const std::optional<std::size_t> longueur = lireMotMasque(
      "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t",
      premiere);
  if (!longueur) return;
  if (*longueur > static_cast<std::size_t>(TAILLE_MDP_MAX)) {
    console::ecrire("\t /!/ Mot de passe trop long /!/ \n");
    return;
  }
  // Plus long que 20 octets, le second mot diffère forcément du premier :
  // ses 21 premiers octets suffisent à la comparaison.
  std::array<char, TAILLE_SAISIE_MDP> seconde{};
  const std::optional<std::size_t> longueurSeconde =
      lireMotMasque("Veuillez entrer à nouveau le mot de passe.\n\t", seconde);
  if (!longueurSeconde) return;
  console::ecrire("\t Veuillez entrer le nouveau décalage\n");
  const std::optional<int> decalage =
      console::lireAccepte<int>([](int lu) { return lu >= 0; },
                                [] { console::ecrire("\t Veuillez entrer un nombre valide : "); });
  if (!decalage) return;
  if (verifModifMDP(std::span(premiere).first(*longueur),
                    std::span(seconde).first(*longueurSeconde), *decalage) != 0) {
    console::ecrire("\t/!/ Erreur lors du changement de mot de passe. /!/\n");
    return;
  }
  console::ecrire("\t Mot de passe modifié !\n");
}
