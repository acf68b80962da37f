#include "app/core_logic/responsable.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/commun/lignes.hpp"
#include "app/commun/nombres.hpp"
#include "app/console/console.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/messages.hpp"
#include "app/interface/interface_resp.hpp"
#include "app/stockage/chemins.hpp"
#include "app/stockage/enregistrements.hpp"
#include "app/stockage/lecture.hpp"

namespace {

// Shifts a letter within its own case and wraps after z: 'y' with a shift of 3 has rank 24, 24 + 3
// = 27, 27 % 26 = 1, which gives 'b'. Digits, punctuation and the bytes of accented letters come
// back unchanged.
char decalerLettre(char octet, int decalage) {
  const auto decaler = [decalage](char lettre, char base) {
    // En 64 bits : aucun décalage ne peut déborder.
    const std::int64_t rang = std::int64_t{lettre - base} + decalage;
    return static_cast<char>(base + rang % 26);
  };
  if (octet >= 'a' && octet <= 'z') return decaler(octet, 'a');
  if (octet >= 'A' && octet <= 'Z') return decaler(octet, 'A');
  return octet;
}

void decalerTexte(std::span<char> texte, int decalage) {
  for (char& octet : texte) octet = decalerLettre(octet, decalage);
}

// Mots comparés entiers, octet par octet : un zéro au milieu est un octet comme un autre.
bool egaux(std::span<const char> a, std::span<const char> b) {
  // The form with four iterators also compares the lengths, so a word that is only the beginning
  // of the other is not equal to it.
  return std::equal(a.begin(), a.end(), b.begin(), b.end());
}

// "%s %d" dans le fichier du mot de passe : un mot d'au plus TAILLE_MDP_MAX
// octets, sans zéro, puis un entier de 32 bits, sinon le fichier n'est pas
// lisible. Rend la longueur du mot, ou -1.
int lireFichierMdp(int descripteur, std::span<char> mot, int& decalage) {
  stockage::Source source(descripteur);
  nombres::sauterBlancs(source);
  std::size_t longueur = 0;
  for (int c = source.regarder(); c != nombres::kFin && !nombres::estBlanc(c);
       c = source.regarder()) {
    if (c == '\0' || longueur == static_cast<std::size_t>(TAILLE_MDP_MAX)) return -1;
    mot[longueur++] = static_cast<char>(c);
    source.avancer();
  }
  nombres::sauterBlancs(source);
  if (longueur == 0 || !nombres::lireEntier(source, decalage)) return -1;
  return static_cast<int>(longueur);
}

// Le contenu du fichier du mot de passe : le mot chiffré, un blanc, le décalage.
using ContenuMdp = std::array<char, TAILLE_SAISIE_MDP + 16>;

// Le mot de passe écrit que le disque n'a pas encore confirmé : déjà en
// vigueur, ses octets chiffrés attendent d'être réécrits en entier à chaque
// attente. Seul état gardé d'une opération à l'autre : sans lui, le fichier
// resterait à la merci d'une panne sans qu'aucun nouvel essai soit fait.
struct MotDePasseAConfirmer {
  bool enAttente = false;
  stockage::Suivi suivi;
  ContenuMdp octets;  // les `taille` premiers seuls
  std::size_t taille = 0;
  messages::DejaDit dit;
};

MotDePasseAConfirmer aConfirmer;

stockage::Bilan ecrireLeMotDePasse(stockage::Suivi& suivi, std::span<const char> octets,
                                   stockage::Moment moment) {
  stockage::Rendu rendu;
  (void)rendu.ajouter(octets);
  return stockage::sauvegarder(FICHIER_MDP, suivi, stockage::Droits::proprietaire,
                               stockage::Garde::aucune, rendu, moment);
}

}  // namespace

int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite, stockage::Suivi& suivi) {
  const stockage::Charge charge = stockage::chargerColonnes(
      FICHIER_ARTICLES, capacite, {ref, poids, volume, prix}, suivi, stockage::kSansLimite);
  messages::chargement(FICHIER_ARTICLES, charge);
  return charge.lignes;
}

stockage::Bilan sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                                  std::span<const float> volume, std::span<const float> prix,
                                  int nb, stockage::Suivi& suivi, stockage::Moment moment) {
  stockage::Rendu rendu;
  const int lignes = placeDansLaTable(nb, ref, poids, volume, prix);
  for (std::size_t i = 0; i < aLaLigne(lignes); ++i) {
    (void)rendu.ligne("\t %d\t  %.2f\t %.2f\t %.2f\n", ref[i], poids[i], volume[i], prix[i]);
  }
  return stockage::sauvegarder(FICHIER_ARTICLES, suivi, stockage::Droits::conserver,
                               stockage::Garde::siInchange, rendu, moment);
}

// Leaves a negative `indice` when the reference is unknown. The message is already printed by
// then, so callers only have to test the sign before indexing.
void rechercheRefArticle(std::span<const int> ref, int ref_recherche, int& indice, int n) {
  indice = trouver_index_article(ref_recherche, ref, n);
  if (indice < 0) console::ecrireErreur("\t Article non trouvé.\n");
}

void chiffrementCesar(std::span<char> texte, int decalage) { decalerTexte(texte, decalage); }

// Le même décalage vers l'avant : le mot tapé est chiffré comme l'a été le mot enregistré.
void dechiffrerCesar(std::span<char> texte, int decalage) { decalerTexte(texte, decalage); }

int decodageMDP(std::span<char> saisi) {
  int erreur = 0;
  const int descripteur = stockage::ouvrirLecture(AT_FDCWD, FICHIER_MDP, erreur);
  if (descripteur < 0) return -1;
  std::array<char, TAILLE_MDP_MAX> enregistre{};
  int decalage = 0;
  const int longueur = lireFichierMdp(descripteur, enregistre, decalage);
  (void)::close(descripteur);
  if (longueur < 0) return -1;
  dechiffrerCesar(saisi, decalage);
  return egaux(std::span(enregistre).first(static_cast<std::size_t>(longueur)), saisi) ? 0 : -2;
}

int enregistrerMotDePasse(std::span<char> mdp, int decalage) {
  // Le mot n'est chiffré en place que si le fichier le reçoit.
  ContenuMdp contenu;  // les `taille` premiers seuls
  const std::size_t longueur = std::min(mdp.size(), contenu.size() - 16);
  std::copy_n(mdp.begin(), longueur, contenu.begin());
  chiffrementCesar(std::span(contenu).first(longueur), decalage);
  const auto suite =
      std::to_chars(contenu.data() + longueur + 1, contenu.data() + contenu.size(), decalage);
  contenu[longueur] = ' ';
  const auto taille = static_cast<std::size_t>(suite.ptr - contenu.data());
  stockage::Suivi suivi;
  suivi.lecture = stockage::Lecture::entiere;
  const std::span<const char> octets = std::span(contenu).first(taille);
  // En une seule écriture, comme le reste des fichiers.
  const stockage::Bilan bilan = ecrireLeMotDePasse(suivi, octets, stockage::Moment::fin);
  aConfirmer.dit = {};
  messages::motDePasse(bilan, aConfirmer.dit);
  if (bilan.fichier != stockage::Fichier::ecrit) return -1;
  chiffrementCesar(mdp, decalage);
  aConfirmer.enAttente = bilan.erreurDisque != 0;
  if (aConfirmer.enAttente) {
    aConfirmer.suivi = suivi;
    std::copy(octets.begin(), octets.end(), aConfirmer.octets.begin());
    aConfirmer.taille = taille;
  }
  return 0;
}

void confirmerMotDePasse(stockage::Moment moment) {
  if (!aConfirmer.enAttente) return;
  const stockage::Bilan bilan = ecrireLeMotDePasse(
      aConfirmer.suivi, std::span(aConfirmer.octets).first(aConfirmer.taille), moment);
  aConfirmer.enAttente = !stockage::estEnregistre(bilan);
  if (moment == stockage::Moment::attente) {
    messages::pointDeSauvegarde(messages::Table::motDePasse, bilan, aConfirmer.dit);
  } else {
    messages::finDeSession(messages::Table::motDePasse, bilan);
  }
}

// Both checks come before enregistrerMotDePasse because it alters `premiere`. A refusal here
// leaves the file untouched.
int verifModifMDP(std::span<char> premiere, std::span<const char> seconde, int decalage) {
  if (!egaux(premiere, seconde)) {
    console::ecrireErreur("\tLes mot de passe ne sont pas identiques !\n");
    return -1;
  }
  // Le fichier ne saurait pas le garder : "%s" s'arrête au zéro.
  if (std::find(premiere.begin(), premiere.end(), '\0') != premiere.end()) {
    console::ecrireErreur("\tLe mot de passe ne peut pas contenir d'octet nul !\n");
    return -1;
  }
  return enregistrerMotDePasse(premiere, decalage);
}

int ajouterArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                   std::span<float> prix, int& nb, int capacite, int nouvelle_ref,
                   float nouveau_poids, float nouveau_volume, float nouveau_prix) {
  // Un catalogue qui n'a pas pu être lu compte pour vide : l'ajout va en ligne 0.
  const int lignes = std::max(nb, 0);
  affichAjoutArticle(nouvelle_ref, nouveau_poids, nouveau_volume, nouveau_prix, ref, lignes);
  // L'entrée finie en chemin, le dialogue n'a rien changé, ni l'ajout.
  if (console::entreeFinie()) return -1;
  if (lignes >= placeDansLaTable(capacite, ref, poids, volume, prix)) {
    console::ecrireErreur("Tableau plein !");
    return -2;
  }
  if (trouver_index_article(nouvelle_ref, ref, lignes) >= 0) {
    console::ecrireErreur("\t /!/ Article déjà existant. /!/ \n");
    return -1;
  }
  nb = lignes;
  ajouterLigne(nb, cellule(ref, nouvelle_ref), cellule(poids, nouveau_poids),
               cellule(volume, nouveau_volume), cellule(prix, nouveau_prix));
  return 0;
}

void supprimerArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                      std::span<float> prix, int& nb) {
  int reference = 0;
  affichSupprimerArticle(reference);
  if (console::entreeFinie()) return;
  int indice = 0;
  rechercheRefArticle(ref, reference, indice, nb);
  if (indice >= 0) retirerLigne(indice, nb, ref, poids, volume, prix);
}

void modifierArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                     std::span<float> prix, int nb) {
  int reference = 0;
  float nouveau_poids = 0;
  float nouveau_volume = 0;
  float nouveau_prix = 0;
  affichModifierArticle(reference, nouveau_poids, nouveau_volume, nouveau_prix);
  if (console::entreeFinie()) return;
  int indice = 0;
  rechercheRefArticle(ref, reference, indice, nb);
  if (indice < 0) return;
  poids[aLaLigne(indice)] = nouveau_poids;
  volume[aLaLigne(indice)] = nouveau_volume;
  prix[aLaLigne(indice)] = nouveau_prix;
}

void ajouterClient(std::span<int> num, std::span<float> cagnotte, std::span<int> etat, int& nb,
                   int capacite) {
  // Comme pour le catalogue : un registre illisible compte pour vide.
  const int lignes = std::max(nb, 0);
  int nouveau = 0;
  // -1 aussi quand l'entrée finit avant le numéro.
  if (affichAjoutClient(num, lignes, nouveau) != 0) return;
  if (lignes >= placeDansLaTable(capacite, num, cagnotte, etat)) {
    console::ecrireErreur("Tableau plein !");
    return;
  }
  nb = lignes;
  // A new client starts with an empty cagnotte and the active state. The function returns nothing,
  // so a caller can tell an addition from a refusal only by looking at the table or its count.
  ajouterLigne(nb, cellule(num, nouveau), cellule(cagnotte, 0.0f), cellule(etat, ETAT_ACTIF));
}
