#include "app/interface/interface_resp.hpp"

#include <algorithm>
#include <array>
#include <cstddef>

#include "app/console/console.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/responsable.hpp"
#include "app/interface/menu.hpp"

namespace {

// Les plaintes de ces écrans partent sur la sortie standard, sans reposer la question.
int lireAuMoinsUn(const char* plainte) {
  return console::lireEntierAccepte([](int lu) { return lu >= 1; },
                                    [plainte] { console::ecrire(plainte); });
}

// Plus que 0, et aussi une fois écrit à deux décimales : 0.004 serait enregistré 0.00.
float lireStrictementPositif(const char* plainte) {
  return console::lireReelAccepte(
      [](float lu) { return lu > 0 && !console::nulADeuxDecimales(lu); },
      [plainte] { console::ecrire(plainte); });
}

int lireOuiNon(const char* plainte) {
  return console::lireEntierAccepte([](int lu) { return lu == 0 || lu == 1; },
                                    [plainte] { console::ecrire(plainte); });
}

std::size_t lireMotMasque(std::span<char> mot) {
  const console::SaisieMasquee masque;
  // Un mot ne manque qu'à la fin de l'entrée, qui remonte jusqu'au pilote :
  // il n'y a jamais lieu de redemander la saisie ici.
  return console::lireMot(mot);
}

void afficherLigneClient(int num, float cagnotte, int etat) {
  console::ecrire("\t %d\t\t %.2f\t\t %d\n\n", num, cagnotte, etat);
}

// Les confirmations du responsable prennent 0 pour oui et 1 pour non.
constexpr int kNon = 1;

// --- Pilote -------------------------------------------------------------------

using Operation = void (*)(TableauArticles&, TableauClients&);

// Indexée par le choix du menu ; 12 (quitter) est traité par la boucle elle-même.
constexpr std::array<Operation, 12> kOperations = {
    [](TableauArticles&, TableauClients&) {
      console::ecrire("Veuillez entrer un choix valide ! \n");
    },
    [](TableauArticles& a, TableauClients&) {
      affichArticles(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](TableauArticles& a, TableauClients&) {
      affichUnArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](TableauArticles&, TableauClients& c) { affichUnClient(c.num, c.cagnotte, c.etat, c.nb); },
    [](TableauArticles&, TableauClients& c) { affichClients(c.num, c.cagnotte, c.etat, c.nb); },
    [](TableauArticles& a, TableauClients&) {
      ajouterArticle(a.ref, a.poids, a.volume, a.prix, a.nb, TAILLE_MAX, 0, 0.0f, 0.0f, 0.0f);
    },
    [](TableauArticles& a, TableauClients&) {
      supprimerArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](TableauArticles& a, TableauClients&) {
      modifierArticle(a.ref, a.poids, a.volume, a.prix, a.nb);
    },
    [](TableauArticles&, TableauClients& c) {
      ajouterClient(c.num, c.cagnotte, c.etat, c.nb, TAILLE_MAX);
    },
    [](TableauArticles&, TableauClients& c) { affichModifClient(c.num, c.etat, c.nb); },
    [](TableauArticles&, TableauClients& c) { suppressionClient(c.num, c.cagnotte, c.etat, c.nb); },
    [](TableauArticles&, TableauClients&) { affichModifMDP(); },
};

constexpr int kQuitter = 12;

// Chaque fichier que son chargement n'a pas lu jusqu'au bout est laissé tel
// quel ; une sauvegarde ne se dit faite que si elle l'est.
void quitter(const TableauArticles& a, fichier::Lecture lectureArticles, const TableauClients& c,
             fichier::Lecture lectureClients) {
  const bool articles = sauvegardArticles(a.ref, a.poids, a.volume, a.prix, a.nb, lectureArticles);
  const bool clients = sauvegarde_clients(c.num, c.cagnotte, c.etat, c.nb, lectureClients);
  if (articles) console::ecrire("Sauvegarde des articles effectuée.\n");
  if (clients) console::ecrire("Sauvegarde des clients effectuée.\n");
  console::ecrire("Au revoir !\n");
}

}  // namespace

void affichArticles(std::span<const int> ref, std::span<const float> poids,
                    std::span<const float> volume, std::span<const float> prix, int nb) {
  console::ecrire("\t Liste des articles\n\n");
  console::ecrire("\t Ref\t Poids\t Volume\t Prix\n");
  const int lignes = std::min(nb, static_cast<int>(ref.size()));
  for (int ligne = 0; ligne < lignes; ++ligne) {
    const auto i = static_cast<std::size_t>(ligne);
    console::ecrire("\t %d\t  %.2f\t  %.2f\t  %.2f\n\n", ref[i], poids[i], volume[i], prix[i]);
  }
}

int affichageConnexion() {
  console::ecrire("Entrer le mot de passe responsable : ");
  std::array<char, TAILLE_SAISIE_MDP> saisi{};
  std::size_t longueur = 0;
  {
    const console::SaisieMasquee masque;
    longueur = console::lireMot(saisi);
  }
  switch (decodageMDP(std::span(saisi).first(longueur))) {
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
  affiche_ouverture_menu();
  console::ecrire("||\t1 : Afficher les articles\t\t\t\t||\n");
  console::ecrire("||\t2 : Afficher un article\t\t\t\t\t||\n");
  console::ecrire("||\t3 : Afficher un client\t\t\t\t\t||\n");
  console::ecrire("||\t4 : Afficher les clients\t\t\t\t||\n");
  console::ecrire("||\t5 : Ajouter un article\t\t\t\t\t||\n");
  console::ecrire("||\t6 : Supprimer un article\t\t\t\t||\n");
  console::ecrire("||\t7 : Modifier un article\t\t\t\t\t||\n");
  console::ecrire("||\t8 : Ajouter un client\t\t\t\t\t||\n");
  console::ecrire("||\t9 : Modifier le statut du client\t\t\t||\n");
  console::ecrire("||\t10 : Supprimer un client\t\t\t\t||\n");
  console::ecrire("||\t11 : Modifier le mot de passe\t\t\t\t||\n");
  console::ecrire("||\t12 : Quittez.\t\t\t\t\t\t||\n");
  affiche_fermeture_menu();
}

void menu_resp(int* choix) {
  affiche_resp();
  console::ecrire("Vous choisissez: ");
  // Après un bon choix, le reste de la ligne répond à l'invite suivante.
  *choix = console::lireEntierAccepte([](int lu) { return lu >= 0 && lu <= kQuitter; },
                                      [] {
                                        affiche_resp();
                                        console::ecrire("Veuillez entrer un choix valide : ");
                                      });
}

void global_resp() {
  TableauArticles articles{};
  TableauClients clients{};
  auto lectureArticles = fichier::Lecture::entiere;
  auto lectureClients = fichier::Lecture::entiere;
  articles.nb = chargementArticles(articles.ref, articles.poids, articles.volume, articles.prix,
                                   TAILLE_MAX, &lectureArticles);
  clients.nb =
      charger_clients(clients.num, clients.cagnotte, clients.etat, TAILLE_MAX, &lectureClients);
  try {
    int choix = 0;
    for (menu_resp(&choix); choix != kQuitter; menu_resp(&choix)) {
      kOperations[static_cast<std::size_t>(choix)](articles, clients);
    }
  } catch (const console::FinDeSaisie&) {
    // L'entrée est finie : le dialogue en cours n'a rien changé, on quitte
    // comme au choix 12.
  }
  quitter(articles, lectureArticles, clients, lectureClients);
}

// --- Articles -----------------------------------------------------------------

void affichUnArticle(std::span<const int> ref, std::span<const float> poids,
                     std::span<const float> volume, std::span<const float> prix, int nb) {
  console::ecrire("\tQuelle est la référence de l'article à rechercher ?\n");
  const int reference = lireAuMoinsUn("\tEntrez une référence valide\n");
  const int indice = trouver_index_article(reference, ref, nb);
  if (indice < 0) {
    console::ecrire("\t Article introuvable\n");
    return;
  }
  const auto i = static_cast<std::size_t>(indice);
  console::ecrire("\t Ref\t Poids\t Volume\t Prix\n");
  console::ecrire("\t %d\t %.2f\t %.2f\t  %.2f\n\n", ref[i], poids[i], volume[i], prix[i]);
}

void affichAjoutArticle(int& ref, float& poids, float& volume, float& prix,
                        std::span<const int> refs, int nb) {
  console::ecrire("\t Entrez la ref du nouveau produit\n");
  ref = lireAuMoinsUn("\t Veuillez entrer une référence valide.\n");
  // Référence déjà prise : l'ajout le signalera, inutile de demander le reste.
  if (trouver_index_article(ref, refs, nb) >= 0) return;
  console::ecrire("\t Entrez le poids du nouveau produit\n");
  poids = lireStrictementPositif("\t Veuillez entrer un poids valide.\n");
  console::ecrire("\t Entrez le volume du nouveau produit\n");
  volume = lireStrictementPositif("\t Veuillez entrer un volume valide.\n");
  console::ecrire("\t Entrez le prix du nouveau produit\n");
  prix = lireStrictementPositif("\t Veuillez entrer un prix valide.\n");
}

void affichSupprimerArticle(int& ref) {
  console::ecrire("\t Quelle est la référence de l'article que vous voulez supprimer ?\n");
  ref = lireAuMoinsUn("\t Veuillez entrer une référence valide.\n");
}

void affichModifierArticle(int& ref, float& poids, float& volume, float& prix) {
  console::ecrire("\t Quelle est la référence de l'article que vous voulez modifier ?\n");
  ref = lireAuMoinsUn("\t Veuillez entrer une référence correcte !\n");
  console::ecrire("\t Quel est le nouveau poids à entrer ?\n");
  poids = lireStrictementPositif("\t Veuillez entrer un poids correct !\n");
  console::ecrire("\t Quel est le nouveau volume à entrer ?\n");
  volume = lireStrictementPositif("\t Veuillez entrer un volume correct !\n");
  console::ecrire("\t Quel est le nouveau prix à entrer ?\n");
  prix = lireStrictementPositif("\t Veuillez entrer un prix correct !\n");
}

// --- Clients ------------------------------------------------------------------

void affichUnClient(std::span<const int> num, std::span<const float> cagnotte,
                    std::span<const int> etat, int nb) {
  console::ecrire("\tVeuillez entrer le numéro du client à rechercher\n");
  const int numero = lireAuMoinsUn("\t Veuillez entrez un numéro valide !\n");
  const int indice = trouver_index_client(numero, num, nb);
  if (indice < 0) {
    console::ecrire("\t Client introuvable\n");
    return;
  }
  const auto i = static_cast<std::size_t>(indice);
  console::ecrire("\t NumClient\t Cagnotte\t Etat\n");
  afficherLigneClient(num[i], cagnotte[i], etat[i]);
}

void affichClients(std::span<const int> num, std::span<const float> cagnotte,
                   std::span<const int> etat, int nb) {
  console::ecrire("\t Liste des clients\n");
  console::ecrire("\t NumClient\t Cagnotte\t Etat\n");
  const int lignes = std::min(nb, static_cast<int>(num.size()));
  for (int ligne = 0; ligne < lignes; ++ligne) {
    const auto i = static_cast<std::size_t>(ligne);
    afficherLigneClient(num[i], cagnotte[i], etat[i]);
  }
  console::ecrire("\t Fin de la liste !\n");
}

int affichAjoutClient(std::span<const int> num, int nb, int& nouveau) {
  console::ecrire("\t Veuillez entrer le numéro du nouveau client\n");
  nouveau = lireAuMoinsUn("Entrez un numéro valide !\n");
  if (trouver_index_client(nouveau, num, nb) < 0) return 0;
  console::ecrireErreur("\t /!/ Client déjà existant. /!/\n");
  return -1;
}

void affichModifClient(std::span<const int> num, std::span<int> etat, int nb) {
  console::ecrire("\tEntrez le numéro du client : ");
  const int numero = lireAuMoinsUn("\t Entrez une valeur valide ! \n");
  const int indice = trouver_index_client(numero, num, nb);
  if (indice < 0) {
    console::ecrire("\t Le client %d n'a pas été trouvé. \n", numero);
    return;
  }
  int& statut = etat[static_cast<std::size_t>(indice)];
  if (statut == 0) {
    console::ecrire(
        "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non = 1 )\n ");
    if (lireOuiNon("\t Veuillez entrer un choix valide ! \n") == kNon) {
      console::ecrire("\t La cagnotte n'a pas été changé. Au revoir ! \n");
      return;
    }
    statut = 1;
    console::ecrire("\t La cagnotte est maintenant suspendu\n");
    return;
  }
  // Tout état autre que 0 compte pour suspendu ; la réactivation écrit 0.
  console::ecrire(
      "\t La cagnotte du client %d est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n",
      numero);
  if (lireOuiNon("\t Veuillez entrer un choix valide ! \n") == kNon) {
    console::ecrire("\t La cagnotte n'a pas été changé. Au revoir ! \n");
    return;
  }
  statut = 0;
  console::ecrire("\t La cagnotte n'est plus suspendu\n");
}

void suppressionClient(std::span<int> num, std::span<float> cagnotte, std::span<int> etat,
                       int& nb) {
  console::ecrire("\tEntrez le numéro du client : ");
  const int numero = lireAuMoinsUn("\t Entrez une valeur valide ! \n");
  const int indice = trouver_index_client(numero, num, nb);
  if (indice < 0) {
    console::ecrire("\t Le client %d n'a pas été trouvé. \n", numero);
    return;
  }
  console::ecrire("\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n");
  if (lireOuiNon("\t Veuillez entrer un choix valide ! \n") == kNon) {
    console::ecrire("\t Le client %d n'a pas été supprimé.\n", numero);
    return;
  }
  // Les clients suivants remontent d'un cran et gardent leur ordre ; la
  // cagnotte du client supprimé part avec sa ligne.
  for (auto j = static_cast<std::size_t>(indice); j + 1 < static_cast<std::size_t>(nb); ++j) {
    num[j] = num[j + 1];
    cagnotte[j] = cagnotte[j + 1];
    etat[j] = etat[j + 1];
  }
  console::ecrire("Le client %d a été supprimé.\n", numero);
  --nb;
}

// --- Mot de passe -------------------------------------------------------------

void affichModifMDP() {
  console::ecrire("\t /!/ Vous entrez dans le menu de modification du mot de passe /!/\n");
  console::ecrire(
      "\t Êtes-vous sur de vouloir changer le mot de passe ?\n Si oui, entrez 0 et sinon entrez 1\n");
  if (lireOuiNon("/!/ Entrez une valeur valide /!/") == kNon) {
    console::ecrire("\t Vous quittez le menu de modification du mot de passe.\n");
    return;
  }
  console::ecrire(
      "Veuillez entrer le nouveau mot de passe.\n\n\tMAXIXMUM 20 CARACTERES ET SEULEMENT DES LETTRES\n\t");
  // Un octet de place en plus : un mot gardé de 21 octets était trop long.
  std::array<char, TAILLE_SAISIE_MDP> premiere{};
  const std::size_t longueur = lireMotMasque(premiere);
  if (longueur > static_cast<std::size_t>(TAILLE_MDP_MAX)) {
    console::ecrire("\t /!/ Mot de passe trop long /!/ \n");
    return;
  }
  console::ecrire("Veuillez entrer à nouveau le mot de passe.\n\t");
  // Plus long que 20 octets, le second mot diffère forcément du premier :
  // ses 21 premiers octets suffisent à la comparaison.
  std::array<char, TAILLE_SAISIE_MDP> seconde{};
  const std::size_t longueurSeconde = lireMotMasque(seconde);
  console::ecrire("\t Veuillez entrer le nouveau décalage\n");
  const int decalage =
      console::lireEntierAccepte([](int lu) { return lu >= 0; },
                                 [] { console::ecrire("\t Veuillez entrer un nombre valide : "); });
  if (verifModifMDP(std::span(premiere).first(longueur), std::span(seconde).first(longueurSeconde),
                    decalage) != 0) {
    console::ecrire("\t/!/ Erreur lors du changement de mot de passe. /!/\n");
    return;
  }
  console::ecrire("\t Mot de passe modifié !\n");
}
