/*
 * Loads, saves and edits the catalogue, adds clients to the registry, and checks or replaces the
 * password. Tables are parallel columns in which one index is one row, so an addition or a removal
 * must touch every column together with the count `nb`. Edits stay in memory until
 * sauvegardArticles writes them, using the Chargement that chargementArticles filled. For the
 * password, verifModifMDP compares the two entries and enregistrerMotDePasse shifts the word and
 * replaces the file. decodageMDP then shifts the typed word by the stored number and compares the
 * shifted forms, so the stored word is never turned back.
 */
#include "app/core_logic/responsable.hpp"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "app/commun/lignes.hpp"
#include "app/commun/nombres.hpp"
#include "app/console/console.hpp"
#include "app/core_logic/client.hpp"
#include "app/core_logic/enregistrements.hpp"
#include "app/core_logic/fichier.hpp"
#include "app/core_logic/messages.hpp"
#include "app/interface/interface_resp.hpp"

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
int lireFichierMdp(std::FILE* flux, std::span<char> mot, int& decalage) {
  // The bytes are read one at a time through Source, which looks at the next byte without
  // consuming it: the blank that ends the word is still there for sauterBlancs.
  fichier::Source source(flux);
  nombres::sauterBlancs(source);
  std::size_t longueur = 0;
  for (int c = source.regarder(); c != nombres::kFin && !nombres::estBlanc(c);
       c = source.regarder()) {
    // Tested before the byte is stored: a word of exactly TAILLE_MDP_MAX bytes passes, and one
    // more byte refuses the file instead of writing past `mot`.
    if (c == '\0' || longueur == static_cast<std::size_t>(TAILLE_MDP_MAX)) return -1;
    mot[longueur++] = static_cast<char>(c);
    source.avancer();
  }
  nombres::sauterBlancs(source);
  if (longueur == 0 || !nombres::lireEntier(source, decalage)) return -1;
  return static_cast<int>(longueur);
}

}  // namespace

// The columns are given in the order of the file's fields, ref, poids, volume, prix, which is also
// the order sauvegardArticles writes; change both together. `chargement` must be kept for the
// session, since the save needs it.
int chargementArticles(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                       std::span<float> prix, int capacite, fichier::Chargement& chargement) {
  return enregistrements::chargerColonnes(FICHIER_ARTICLES, capacite, chargement,
                                          {ref, poids, volume, prix},
                                          enregistrements::Messages::afficher);
}

enregistrements::Bilan sauvegardArticles(std::span<const int> ref, std::span<const float> poids,
                                         std::span<const float> volume, std::span<const float> prix,
                                         int nb, fichier::Chargement& chargement,
                                         enregistrements::Moment moment) {
  // The whole text is built in memory first, and sauvegarder receives it in one piece along with
  // the state of the load. A row with 12, 0.5, 1.25 and 3 becomes the fields 12, 0.50, 1.25 and
  // 3.00.
  enregistrements::Rendu rendu;
  const int lignes = placeDansLaTable(nb, ref, poids, volume, prix);
  for (std::size_t i = 0; i < aLaLigne(lignes); ++i) {
    (void)rendu.ligne("\t %d\t  %.2f\t %.2f\t %.2f\n", ref[i], static_cast<double>(poids[i]),
                      static_cast<double>(volume[i]), static_cast<double>(prix[i]));
  }
  return enregistrements::sauvegarder(enregistrements::Table::catalogue, FICHIER_ARTICLES,
                                      chargement, fichier::Droits::conserver, rendu, moment);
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

// Returns 0 when the word matches, -1 when the file can't be opened or read as a word and a
// number, and -2 when the word is wrong. `saisi` is shifted in place, so after a readable file the
// caller no longer holds what was typed.
int decodageMDP(std::span<char> saisi) {
  int erreur = 0;
  std::FILE* flux = fichier::ouvrirLecture(FICHIER_MDP, erreur);
  if (flux == nullptr) return -1;
  std::array<char, TAILLE_MDP_MAX> enregistre{};
  int decalage = 0;
  const int longueur = lireFichierMdp(flux, enregistre, decalage);
  (void)std::fclose(flux);
  if (longueur < 0) return -1;
  dechiffrerCesar(saisi, decalage);
  // Only the first `longueur` bytes count; the rest of the array is zero filling and would make
  // the lengths differ.
  return egaux(std::span(enregistre).first(static_cast<std::size_t>(longueur)), saisi) ? 0 : -2;
}

// Returns 0 only when the new file is in place and confirmed; otherwise a message has been shown
// and the result is -1. `mdp` is overwritten with its shifted form, so any comparison with the
// typed text must come before this call.
int enregistrerMotDePasse(std::span<char> mdp, int decalage) {
  const enregistrements::Bilan refus{.table = enregistrements::Table::motDePasse,
                                     .chemin = FICHIER_MDP,
                                     .etat = enregistrements::Etat::lectureSeule};
  // Comme les deux tables : un fichier que l'utilisateur ne peut pas écrire reste tel quel.
  if (!fichier::ecriturePermise(FICHIER_MDP)) {
    messages::finDeSession(refus);
    return -1;
  }
  // Nothing here has read the old file as a load, so there are no attributes to pass on, and
  // installer() is used without comparing contents.
  fichier::Remplacement remplacement(FICHIER_MDP, fichier::Droits::proprietaire,
                                     fichier::Attributs{});
  if (!remplacement.ouvert()) {
    messages::motDePasseNonEcrit();
    return -1;
  }
  chiffrementCesar(mdp, decalage);
  // En une seule écriture, comme le reste des fichiers.
  std::array<char, TAILLE_SAISIE_MDP + 16> contenu{};
  // The last 16 bytes are reserved for the number: a space, up to 11 characters for a 32-bit
  // integer such as -2147483648, and the final zero make 13.
  const std::size_t taille = std::min(mdp.size(), contenu.size() - 16);
  std::copy_n(mdp.begin(), taille, contenu.begin());
  const int suite = std::snprintf(contenu.data() + taille, 16, " %d", decalage);
  const bool ecrit =
      suite > 0 &&
      remplacement.ecrire(std::span(contenu).first(taille + static_cast<std::size_t>(suite)));
  // The order matters: write, force to disk, then rename. If a step fails the next ones are
  // skipped, the old file stays, and the destructor of `remplacement` removes a temporary that is
  // still there.
  const fichier::Issue issue =
      ecrit && remplacement.terminer() ? remplacement.installer() : fichier::Issue::echec;
  enregistrements::Bilan bilan{.table = enregistrements::Table::motDePasse,
                               .chemin = FICHIER_MDP,
                               .erreur = remplacement.erreur()};
  switch (issue) {
    case fichier::Issue::remplace:
      return 0;
    case fichier::Issue::nonConfirme:
      // The new password already replaced the old one in this case, yet the result is -1 because
      // the disk did not confirm it.
      bilan.etat = enregistrements::Etat::nonConfirme;
      break;
    case fichier::Issue::conflit:
    case fichier::Issue::garde:
    case fichier::Issue::echec:
      bilan.etat = enregistrements::Etat::echec;
      break;
  }
  messages::finDeSession(bilan);
  return -1;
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

// Returns 0 when added, -2 when there is no room and -1 when the reference exists. Room is tested
// first, so a full catalogue answers -2 even for a reference it already has.
int ajouterArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                   std::span<float> prix, int& nb, int capacite, int nouvelle_ref,
                   float nouveau_poids, float nouveau_volume, float nouveau_prix) {
  // Un catalogue qui n'a pas pu être lu compte pour vide : l'ajout va en ligne 0.
  const int lignes = std::max(nb, 0);
  affichAjoutArticle(nouvelle_ref, nouveau_poids, nouveau_volume, nouveau_prix, ref, lignes);
  if (lignes >= placeDansLaTable(capacite, ref, poids, volume, prix)) {
    console::ecrireErreur("Tableau plein !");
    return -2;
  }
  if (trouver_index_article(nouvelle_ref, ref, lignes) >= 0) {
    console::ecrireErreur("\t /!/ Article déjà existant. /!/ \n");
    return -1;
  }
  // The count is corrected only once the addition is certain: after a refusal, a negative `nb`
  // keeps its value.
  nb = lignes;
  ajouterLigne(nb, cellule(ref, nouvelle_ref), cellule(poids, nouveau_poids),
               cellule(volume, nouveau_volume), cellule(prix, nouveau_prix));
  return 0;
}

void supprimerArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                      std::span<float> prix, int& nb) {
  int reference = 0;
  affichSupprimerArticle(reference);
  int indice = 0;
  rechercheRefArticle(ref, reference, indice, nb);
  // The four columns go through a single call with `nb`; leaving one out would shift the values of
  // the following articles against their references.
  if (indice >= 0) retirerLigne(indice, nb, ref, poids, volume, prix);
}

void modifierArticle(std::span<int> ref, std::span<float> poids, std::span<float> volume,
                     std::span<float> prix, int nb) {
  int reference = 0;
  float nouveau_poids = 0;
  float nouveau_volume = 0;
  float nouveau_prix = 0;
  // The new values are asked for before the reference is looked up, so with an unknown reference
  // they are simply dropped. The reference itself is never changed.
  affichModifierArticle(reference, nouveau_poids, nouveau_volume, nouveau_prix);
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
  // Any result other than 0 gives up the addition with `nb` and the columns untouched.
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
