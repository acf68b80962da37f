// Essais de l'interface du responsable, pilotés par le vrai programme : chaque
// cas part de fichiers donnés, tape une saisie d'avance et compare les deux
// flux et donnee/ après coup, octet pour octet.

#include <gtest/gtest.h>

#include <initializer_list>
#include <string>
#include <vector>

#include "support/cas.hpp"
#include "support/ecrans.hpp"
#include "support/messages_stockage.hpp"
#include "support/table.hpp"

namespace {

using essai::Cas;
using essai::Fichiers;
using namespace std::string_literals;

// --- Morceaux de sortie --------------------------------------------------------

const std::string& kConnexion = essai::kConnexionResponsable;
// The names up to kVousChoisissez are references to strings shared through essai, so a wording
// change there reaches the tables here without a copy to keep in step.
const std::string& kBienvenue = essai::kBienvenuePatron;
// A refused login is expected as kConnexion followed by this text and nothing else: no menu, no
// save messages and no goodbye, whatever lines were typed after the wrong password.
const std::string& kRefusConnexion = essai::kRefusConnexion;
const std::string& kMenu = essai::kMenuResponsable;
const std::string& kVousChoisissez = essai::kVousChoisissez;
// A refusal shows the whole menu again with a different prompt behind it. It therefore goes after
// the kVousChoisissez that session() has already placed, and the screen of the next valid choice
// follows it directly.
const std::string kMenuRefuse = kMenu + "Veuillez entrer un choix valide : ";
// Used as the default closing in session(), which the case tables call while they are being
// initialised. Objects in one file are initialised from top to bottom, so this string and the
// pieces it needs must stay above the first table.
const std::string kFin = essai::kSauvegardes + essai::kAuRevoir;

// Connexion réussie, puis pour chaque écran le menu et ce que l'écran
// affiche, puis le menu et la fermeture. `avantFin` est ce qui paraît entre la
// dernière invite du menu et la fermeture : un refus du menu, ou un dialogue
// que la fin de l'entrée a interrompu.
// `fin` est la fermeture, quand une sauvegarde n'a pas pu se faire.
std::string session(std::initializer_list<std::string> ecrans, const std::string& avantFin = "",
                    const std::string& fin = kFin) {
  // The result has the login once, then one menu per screen, then one last menu. session({})
  // therefore means a login followed directly by leaving, with a single menu shown.
  std::string texte = kConnexion + kBienvenue;
  // The menu and its prompt come before the screen, so an entry holds only what a choice prints
  // after being typed. A choice that prints nothing would still need an empty string here, or one
  // menu would be missing.
  for (const std::string& ecran : ecrans) texte += kMenu + kVousChoisissez + ecran;
  // The last menu is the one at which 12 is typed or the input ends. With kMenuRefuse as avantFin,
  // the text reads menu, prompt, menu again, refusal prompt, then closing.
  return texte + kMenu + kVousChoisissez + avantFin + fin;
}

// Ce que tape le responsable après le mot de passe "magasin".
std::string tape(const std::string& suite) { return "1\nmagasin\n" + suite; }

using essai::repete;

// --- Données -------------------------------------------------------------------

std::string enregistrementArticle(int ref, const char* poids, const char* volume,
                                  const char* prix) {
  // The decimals arrive as text, so each case states the rounding it expects instead of having it
  // computed the same way twice. The weight has two spaces before it and the other columns one, as
  // in "\t 8\t  1.50\t 0.25\t 10.00\n"; files are compared byte for byte, so this spacing matters.
  return "\t " + std::to_string(ref) + "\t  " + poids + "\t " + volume + "\t " + prix + "\n";
}

// The on-screen row of the full list, kept apart from the file record because the two layouts
// differ.
std::string ligneListeArticles(int ref, const char* poids, const char* volume, const char* prix) {
  // Here volume and price also take two spaces, and a blank line follows each row. Using the file
  // record in its place would make every list case fail on spacing alone.
  return "\t " + std::to_string(ref) + "\t  " + poids + "\t  " + volume + "\t  " + prix + "\n\n";
}

// cagnotte is text for the same reason as the article decimals, while etat is the stored number: 0
// for an active cagnotte, and 1 or 2 in the cases where it counts as suspended.
std::string enregistrementClient(int num, const char* cagnotte, int etat) {
  // Single spaces and no leading tab, unlike an article: client 2 is written "2 5.50 1\n".
  return std::to_string(num) + " " + cagnotte + " " + std::to_string(etat) + "\n";
}

// The row shown on screen both for one client that was looked up and for each line of the full
// list, so the two kinds of case share it.
std::string ligneClient(int num, const char* cagnotte, int etat) {
  return "\t " + std::to_string(num) + "\t\t " + cagnotte + "\t\t " + std::to_string(etat) + "\n\n";
}

// The file holds the shifted word, a space, then the shift. Each letter of the word that tape()
// types is moved 3 places forward: m gives p, a gives d, g gives j. Changing the word in tape()
// means changing this text as well.
const std::string kMdpMagasin = "pdjdvlq 3";

// The base records are already in the form the program writes, with two decimals and its own
// spacing. Reading and saving them again gives the same bytes, so a case that changes nothing
// needs no .apres.
const std::string kArticle8 = enregistrementArticle(8, "1.50", "0.25", "10.00");
// The middle record. Deleting it shows that the records on both sides keep their order, and its
// price of 4.99 is the one the single-article screen is checked with.
const std::string kArticle20 = enregistrementArticle(20, "2.00", "1.00", "4.99");
const std::string kArticle35 = enregistrementArticle(35, "0.50", "0.75", "1.20");
// The references 8, 20 and 35 leave gaps, so a case can add 40 or look for 99 without meeting an
// existing one, and a reference cannot be mistaken for a row position.
const std::string kCatalogue = kArticle8 + kArticle20 + kArticle35;

// An active client with an empty cagnotte, on the first row. Cases suspend it, delete it and try
// to add its number again.
const std::string kClient1 = enregistrementClient(1, "0.00", 0);
// The only base client whose etat is 1. The cases that reactivate a cagnotte, or leave it
// suspended, depend on it.
const std::string kClient2 = enregistrementClient(2, "5.50", 1);
// Active with 12.25 left, so deleting it shows that a remaining cagnotte does not prevent the
// deletion.
const std::string kClient3 = enregistrementClient(3, "12.25", 0);
const std::string kRegistre = kClient1 + kClient2 + kClient3;

// The password file is the last argument and has a default, because only the login and password
// cases need another one. A case where a file must be absent writes its list by hand, since this
// function supplies all three.
Fichiers donnees(const std::string& articles, const std::string& clients,
                 const std::string& mdp = kMdpMagasin) {
  // An empty string still creates the file, with no content. That is a different situation from a
  // file that is not there, for which the cases also expect a fopen message.
  return {{"articles.txt", articles}, {"client.txt", clients}, {"mdp.txt", mdp}};
}

// The starting point of most cases. It is const and shared, so a case that needs other data builds
// its own set with donnees() or with one of the helpers based on it.
const Fichiers kBase = donnees(kCatalogue, kRegistre);

// Les articles 1 à `nombre`, tous pareils.
std::string articlesNumerotes(int nombre) {
  // Starts empty, so 0 articles gives an empty catalogue.
  std::string texte;
  for (int ref = 1; ref <= nombre; ++ref) {
    // The case that adds the hundredth article types 1, 2 and 3 as weight, volume and price and
    // expects exactly articlesNumerotes(100). If these three values change, what that case types
    // must change too.
    texte += enregistrementArticle(ref, "1.00", "2.00", "3.00");
  }
  return texte;
}

// A catalogue with every row taken: one more article must be refused on adding, and a file with
// one more record does not load completely.
std::string centArticles() { return articlesNumerotes(100); }

// Les clients 1 à `nombre`, tous pareils.
std::string clientsNumerotes(int nombre) {
  std::string texte;
  // The cagnotte is 1.00 here, whereas a client added through the menu starts at 0.00. The case
  // that adds the hundredth client therefore expects 99 of these records plus "100 0.00 0", not
  // clientsNumerotes(100).
  for (int num = 1; num <= nombre; ++num) texte += enregistrementClient(num, "1.00", 0);
  return texte;
}

// The registry counterpart of centArticles(), used for adding to a full table and for deleting its
// last and first rows.
std::string centClients() { return clientsNumerotes(100); }

// The text after the colon is the system's own wording for a missing file. This is a plain
// pointer, so two of them cannot be joined with +: the case that expects the message twice turns
// the first one into a std::string.
const char* const kFopenAbsent = "fopen: No such file or directory\n";

// Each TABLE_DANS_LA_SUITE line below names this suite, so this declaration has to come before
// them.
SUITE_DE_CAS(Responsable)

// --- Connexion -----------------------------------------------------------------

const std::vector<Cas> kConnexions = {
    {.nom = "bon_mot_de_passe_ouvre_le_menu",
     .avant = kBase,
     .entree = tape("12\n"),
     .sortie = session({})},
    {.nom = "mauvais_mot_de_passe_sans_second_essai",
     .avant = kBase,
     .entree = "1\nmagazin\nmagasin\n12\n",
     .sortie = kConnexion + kRefusConnexion},
    {.nom = "casse_d_une_lettre_refusee",
     .avant = kBase,
     .entree = "1\nMagasin\n12\n",
     .sortie = kConnexion + kRefusConnexion},
    {.nom = "fichier_du_mot_de_passe_absent",
     .avant = {{"articles.txt", kCatalogue}, {"client.txt", kRegistre}},
     .entree = "1\nmagasin\n12\n",
     .sortie = kConnexion + "\t Problème ouverture fichier !\n"},
    {.nom = "lettres_decalees_au_dela_de_z",
     .avant = donnees(kCatalogue, kRegistre, "Cba 3"),
     .entree = "1\nZyx\n12\n",
     .sortie = session({})},
    {.nom = "chiffres_non_decales",
     .avant = donnees(kCatalogue, kRegistre, "bc12 1"),
     .entree = "1\nab12\n12\n",
     .sortie = session({})},
    {.nom = "chiffres_decales_refuses",
     .avant = donnees(kCatalogue, kRegistre, "bc12 1"),
     .entree = "1\nab01\n12\n",
     .sortie = kConnexion + kRefusConnexion},
    {.nom = "decalage_26_garde_le_mot_en_clair",
     .avant = donnees(kCatalogue, kRegistre, "magasin 26\n"),
     .entree = "1\nmagasin\n12\n",
     .sortie = session({})},
    {.nom = "mot_de_vingt_octets_accepte",
     .avant = donnees(kCatalogue, kRegistre, "bcdefghijklmnopqrstu 1"),
     .entree = "1\nabcdefghijklmnopqrst\n12\n",
     .sortie = session({})},
    {.nom = "mot_de_vingt_et_un_octets_jamais_egal",
     .avant = donnees(kCatalogue, kRegistre, "bcdefghijklmnopqrstu 1"),
     .entree = "1\nabcdefghijklmnopqrstu\n12\n",
     .sortie = kConnexion + kRefusConnexion},
    {.nom = "mot_tres_long_jamais_egal",
     .avant = donnees(kCatalogue, kRegistre, "bcdefghijklmnopqrstu 1"),
     .entree = "1\n" + repete("abcdefghijklmnopqrst", 20) + "\n12\n",
     .sortie = kConnexion + kRefusConnexion},
    // Le mot tapé est comparé entier : rien n'est ignoré après un octet nul.
    {.nom = "octet_nul_dans_le_mot_tape_refuse",
     .avant = donnees(kCatalogue, kRegistre, "bc 1"),
     .entree = "1\nab\0anything\n12\n"s,
     .sortie = kConnexion + kRefusConnexion},
    {.nom = "mot_sans_octet_nul_accepte",
     .avant = donnees(kCatalogue, kRegistre, "bc 1"),
     .entree = "1\nab\n12\n",
     .sortie = session({})},
    {.nom = "choix_un_virgule_cinq_donne_le_mot_de_passe_point_cinq",
     .avant = donnees(kCatalogue, kRegistre, ".5 0"),
     .entree = "1.5\n12\n",
     .sortie = session({})},
    {.nom = "choix_tape_derriere_le_mot_de_passe",
     .avant = kBase,
     .entree = "1\nmagasin 4\n12\n",
     .sortie = session({"\t Liste des clients\n\t NumClient\t Cagnotte\t Etat\n" +
                        ligneClient(1, "0.00", 0) + ligneClient(2, "5.50", 1) +
                        ligneClient(3, "12.25", 0) + "\t Fin de la liste !\n"})},
};

// Some values of this table, traced: "Cba 3" accepts Zyx because Z, y and x wrap past the end of
// the alphabet to C, b and a, each keeping its case. "bc12 1" accepts ab12 but not ab01, as digits
// are not shifted. Choice "1.5" is read as 1, and the ".5" left on the line becomes the password.
TABLE_DANS_LA_SUITE(Connexion, Responsable, kConnexions);

// --- Menu, fermeture et fin de saisie ------------------------------------------

const std::string kEnteteListeArticles =
    "\t Liste des articles\n\n\t Ref\t Poids\t Volume\t Prix\n";
// The article list has no closing line, so a case that adds an article can append one more row to
// this string. The rows must stay in the order of kCatalogue.
const std::string kListeArticles =
    kEnteteListeArticles + ligneListeArticles(8, "1.50", "0.25", "10.00") +
    ligneListeArticles(20, "2.00", "1.00", "4.99") + ligneListeArticles(35, "0.50", "0.75", "1.20");
// Shared by the full client list and by the screen of a single client, which is why it stands
// apart from the title.
const std::string kEnteteClients = "\t NumClient\t Cagnotte\t Etat\n";
// The client list ends with its own closing line, so a row cannot simply be appended as with the
// articles. Cases that expect other rows go through listeClients().
const std::string kListeClients = "\t Liste des clients\n" + kEnteteClients +
                                  ligneClient(1, "0.00", 0) + ligneClient(2, "5.50", 1) +
                                  ligneClient(3, "12.25", 0) + "\t Fin de la liste !\n";
// Kept apart from the other three questions because refusal messages appear between them, and such
// cases have to join the pieces one by one.
const std::string kRefModifier =
    "\t Quelle est la référence de l'article que vous voulez modifier ?\n";
const std::string kPoidsModifier = "\t Quel est le nouveau poids à entrer ?\n";
const std::string kVolumeModifier = "\t Quel est le nouveau volume à entrer ?\n";
const std::string kPrixModifier = "\t Quel est le nouveau prix à entrer ?\n";
// All four questions with no refusal in between. The output is the same for a reference that does
// not exist, since the search comes after the last answer, and for an input that ends while the
// price is awaited.
const std::string kQuestionsModifier =
    kRefModifier + kPoidsModifier + kVolumeModifier + kPrixModifier;

// 4294967308 is 2^32 + 12: cut down to 32 bits it would be 12 and leave the program, so the
// refusal shows that the whole number is checked. In "13 12" the 12 is thrown away with the
// refused line, and the 4 on the next line is the next choice. In "7 8" nothing was refused, so
// the 8 stays available and answers the reference question.
const std::vector<Cas> kMenus = {
    {.nom = "treize_moins_un_et_mot_redonnent_tout_le_menu",
     .avant = kBase,
     .entree = tape("13\n-1\nabc\n1\n12\n"),
     .sortie = session({repete(kMenuRefuse, 3) + kListeArticles})},
    {.nom = "reste_de_la_ligne_jete_apres_un_refus",
     .avant = kBase,
     .entree = tape("13 12\n4\n12\n"),
     .sortie = session({kMenuRefuse + kListeClients})},
    {.nom = "hors_32_bits_refuse_meme_si_egal_a_12_modulo",
     .avant = kBase,
     .entree = tape("4294967308\n12\n"),
     .sortie = session({}, kMenuRefuse)},
    {.nom = "zero_accepte_puis_menu_de_nouveau",
     .avant = kBase,
     .entree = tape("0\n12\n"),
     .sortie = session({"Veuillez entrer un choix valide ! \n"})},
    {.nom = "liste_des_articles",
     .avant = kBase,
     .entree = tape("1\n12\n"),
     .sortie = session({kListeArticles})},
    {.nom = "sept_et_huit_sur_une_ligne",
     .avant = kBase,
     .entree = tape("7 8\n3\n2\n1\n1\n12\n"),
     .sortie = session({kQuestionsModifier, kEnteteListeArticles +
                                                ligneListeArticles(8, "3.00", "2.00", "1.00") +
                                                ligneListeArticles(20, "2.00", "1.00", "4.99") +
                                                ligneListeArticles(35, "0.50", "0.75", "1.20")}),
     .apres = donnees(enregistrementArticle(8, "3.00", "2.00", "1.00") + kArticle20 + kArticle35,
                      kRegistre)},
    {.nom = "quitter_au_premier_menu_recrit_les_tables_lues",
     .avant = donnees("7 1.5 0.25 10\n3\n3.456\n1 2  -4 -1 -2 -3", "12 3.5 0 4 3.456 2\n"),
     .entree = tape("12\n"),
     .sortie = session({}),
     .apres = donnees(enregistrementArticle(7, "1.50", "0.25", "10.00") +
                          enregistrementArticle(3, "3.46", "1.00", "2.00") +
                          enregistrementArticle(-4, "-1.00", "-2.00", "-3.00"),
                      "12 3.50 0\n4 3.46 2\n")},
    {.nom = "fichiers_absents_listes_vides_et_ecrits_vides_en_quittant",
     .avant = {{"mdp.txt", kMdpMagasin}},
     .entree = tape("1\n4\n2\n8\n3\n1\n12\n"),
     .sortie = session({kEnteteListeArticles,
                        "\t Liste des clients\n" + kEnteteClients + "\t Fin de la liste !\n",
                        "\tQuelle est la référence de l'article à rechercher ?\n"
                        "\t Article introuvable\n",
                        "\tVeuillez entrer le numéro du client à rechercher\n"
                        "\t Client introuvable\n"}),
     .erreur = std::string(kFopenAbsent) + kFopenAbsent,
     .apres = donnees("", "")},
    {.nom = "fin_de_saisie_au_menu_sauvegarde_et_quitte",
     .avant = donnees(kCatalogue, "1 2.345 0\n"),
     .entree = tape(""),
     .sortie = session({}),
     .apres = donnees(kCatalogue, "1 2.35 0\n")},
    {.nom = "fin_de_saisie_apres_un_refus_du_menu",
     .avant = kBase,
     .entree = tape("abc"),
     .sortie = session({}, kMenuRefuse)},
};

// Records are read as a run of values, whatever the line breaks: "3\n3.456\n1 2" is one article,
// saved on one line with 3.46 as weight. Leaving rewrites both tables even when nothing was
// edited, so values loaded with more decimals come back with two, and files that did not exist are
// created empty.
TABLE_DANS_LA_SUITE(Menu, Responsable, kMenus);

// --- Articles ------------------------------------------------------------------

const std::string kChercheArticle = "\tQuelle est la référence de l'article à rechercher ?\n";
// The row of a single article has its own spacing, with two spaces before the price only, so the
// cases write that row out instead of calling ligneListeArticles().
const std::string kEnteteArticle = "\t Ref\t Poids\t Volume\t Prix\n";
// Separate because adding stops right after this question when the reference is taken: the
// expected output then holds this line alone, and the reason goes to the error stream.
const std::string kRefAjout = "\t Entrez la ref du nouveau produit\n";
const std::string kPoidsAjout = "\t Entrez le poids du nouveau produit\n";
const std::string kVolumeAjout = "\t Entrez le volume du nouveau produit\n";
const std::string kPrixAjout = "\t Entrez le prix du nouveau produit\n";
// What a complete addition prints. A successful one says nothing more, so its effect is checked
// through a later list or through the saved file.
const std::string kQuestionsAjout = kRefAjout + kPoidsAjout + kVolumeAjout + kPrixAjout;
// The only question of a deletion. No confirmation is asked, unlike for clients, and a successful
// deletion prints nothing.
const std::string kQuestionSuppression =
    "\t Quelle est la référence de l'article que vous voulez supprimer ?\n";
// Expected on the error stream, so it goes in .erreur and not among the screens.
const char* const kArticleExistant = "\t /!/ Article déjà existant. /!/ \n";
// Shared by deletion and modification. The lookup screen has another text for a missing article,
// "Article introuvable", and prints it on the standard output.
const char* const kArticleNonTrouve = "\t Article non trouvé.\n";

// Ce catalogue avec le registre et le mot de passe de base.
Fichiers catalogueDe(const std::string& articles) { return donnees(articles, kRegistre); }

// In the case that refuses every answer, "0 9" is one refusal and its 9 is dropped with the line.
// "0,5" is read as 0 up to the comma, hence refused as a zero price. "1e1" is a valid number and
// is saved as 10.00. Each refusal repeats the message without repeating the question.
const std::vector<Cas> kArticles = {
    {.nom = "afficher_un_article",
     .avant = kBase,
     .entree = tape("2\n20\n12\n"),
     .sortie = session({kChercheArticle + kEnteteArticle + "\t 20\t 2.00\t 1.00\t  4.99\n\n"})},
    {.nom = "afficher_un_article_refus_puis_introuvable",
     .avant = kBase,
     .entree = tape("2\n0\n-5 8\nabc\n99\n12\n"),
     .sortie = session({kChercheArticle + repete("\tEntrez une référence valide\n", 3) +
                        "\t Article introuvable\n"})},
    {.nom = "ajouter_un_article_sans_message",
     .avant = kBase,
     .entree = tape("5\n40\n1.5\n0.25\n7\n1\n12\n"),
     .sortie = session(
         {kQuestionsAjout, kListeArticles + ligneListeArticles(40, "1.50", "0.25", "7.00")}),
     .apres = catalogueDe(kCatalogue + enregistrementArticle(40, "1.50", "0.25", "7.00"))},
    {.nom = "ajouter_un_article_tape_d_avance",
     .avant = kBase,
     .entree = tape("5 40 1.5 0.25 7 12\n"),
     .sortie = session({kQuestionsAjout}),
     .apres = catalogueDe(kCatalogue + enregistrementArticle(40, "1.50", "0.25", "7.00"))},
    {.nom = "ajouter_un_article_refus_de_chaque_reponse",
     .avant = kBase,
     .entree = tape("5\n0\n-1\nabc\n41\n0\n-2\nx\n0.01\n0 9\n-0.5\n3.456\n0,5\n1e1\n12\n"),
     .sortie = session({kRefAjout + repete("\t Veuillez entrer une référence valide.\n", 3) +
                        kPoidsAjout + repete("\t Veuillez entrer un poids valide.\n", 3) +
                        kVolumeAjout + repete("\t Veuillez entrer un volume valide.\n", 2) +
                        kPrixAjout + "\t Veuillez entrer un prix valide.\n"}),
     .apres = catalogueDe(kCatalogue + enregistrementArticle(41, "0.01", "3.46", "10.00"))},
    // Ce qui s'écrirait 0.00 (0.004, et 0.005 qui vaut un peu moins en simple
    // précision) est refusé comme 0.
    {.nom = "ajouter_refuse_ce_qui_s_ecrirait_zero",
     .avant = kBase,
     .entree = tape("5\n41\n0.004\n0.005\n0.0051\n0.004\n1\n-0.004\n0.004\n2\n12\n"),
     .sortie =
         session({kRefAjout + kPoidsAjout + repete("\t Veuillez entrer un poids valide.\n", 2) +
                  kVolumeAjout + "\t Veuillez entrer un volume valide.\n" + kPrixAjout +
                  repete("\t Veuillez entrer un prix valide.\n", 2)}),
     .apres = catalogueDe(kCatalogue + enregistrementArticle(41, "0.01", "1.00", "2.00"))},
    {.nom = "ajouter_une_reference_prise_ne_demande_rien_de_plus",
     .avant = kBase,
     .entree = tape("5\n20\n12\n"),
     .sortie = session({kRefAjout}),
     .erreur = kArticleExistant},
    // La référence de la première ligne est prise, comme les autres.
    {.nom = "ajouter_la_reference_de_la_premiere_ligne",
     .avant = kBase,
     .entree = tape("5\n8\n1\n12\n"),
     .sortie = session({kRefAjout, kListeArticles}),
     .erreur = kArticleExistant},
    // Le catalogue a place pour 100 lignes : la centième s'ajoute.
    {.nom = "ajouter_a_quatre_vingt_dix_neuf_articles_fait_la_centieme",
     .avant = donnees(articlesNumerotes(99), kRegistre),
     .entree = tape("5\n100\n1\n2\n3\n12\n"),
     .sortie = session({kQuestionsAjout}),
     .apres = catalogueDe(centArticles())},
    {.nom = "ajouter_a_cent_articles_demande_tout_puis_plein",
     .avant = donnees(centArticles(), kRegistre),
     .entree = tape("5\n500\n1\n1\n1\n12\n"),
     .sortie = session({kQuestionsAjout}),
     .erreur = "Tableau plein !"},
    {.nom = "ajouter_une_reference_prise_a_cent_articles_dit_plein",
     .avant = donnees(centArticles(), kRegistre),
     .entree = tape("5\n7\n12\n"),
     .sortie = session({kRefAjout}),
     .erreur = "Tableau plein !"},
    {.nom = "ajouter_a_un_catalogue_illisible_va_en_ligne_zero",
     .avant = {{"client.txt", kRegistre}, {"mdp.txt", kMdpMagasin}},
     .entree = tape("5\n40\n1\n2\n3\n1\n12\n"),
     .sortie = session(
         {kQuestionsAjout, kEnteteListeArticles + ligneListeArticles(40, "1.00", "2.00", "3.00")}),
     .erreur = kFopenAbsent,
     .apres = catalogueDe(enregistrementArticle(40, "1.00", "2.00", "3.00"))},
    {.nom = "supprimer_le_premier_article",
     .avant = kBase,
     .entree = tape("6\n8\n12\n"),
     .sortie = session({kQuestionSuppression}),
     .apres = catalogueDe(kArticle20 + kArticle35)},
    {.nom = "supprimer_l_article_du_milieu_garde_l_ordre",
     .avant = kBase,
     .entree = tape("6\n20\n1\n12\n"),
     .sortie = session({kQuestionSuppression, kEnteteListeArticles +
                                                  ligneListeArticles(8, "1.50", "0.25", "10.00") +
                                                  ligneListeArticles(35, "0.50", "0.75", "1.20")}),
     .apres = catalogueDe(kArticle8 + kArticle35)},
    {.nom = "supprimer_le_dernier_article",
     .avant = kBase,
     .entree = tape("6\n35\n12\n"),
     .sortie = session({kQuestionSuppression}),
     .apres = catalogueDe(kArticle8 + kArticle20)},
    // Une table pleine : la première et la dernière des 100 lignes partent,
    // sans que le retrait ne lise après la dernière case.
    {.nom = "supprimer_le_premier_puis_le_dernier_de_cent_articles",
     .avant = donnees(centArticles(), kRegistre),
     .entree = tape("6\n1\n6\n100\n12\n"),
     .sortie = session({kQuestionSuppression, kQuestionSuppression}),
     .apres = catalogueDe(
         articlesNumerotes(99).substr(enregistrementArticle(1, "1.00", "2.00", "3.00").size()))},
    {.nom = "supprimer_le_seul_article",
     .avant = donnees(kArticle20, kRegistre),
     .entree = tape("6\n20\n1\n12\n"),
     .sortie = session({kQuestionSuppression, kEnteteListeArticles}),
     .apres = catalogueDe("")},
    {.nom = "supprimer_refus_puis_reference_inconnue",
     .avant = kBase,
     .entree = tape("6\n0\nabc\n99\n12\n"),
     .sortie =
         session({kQuestionSuppression + repete("\t Veuillez entrer une référence valide.\n", 2)}),
     .erreur = kArticleNonTrouve},
    {.nom = "modifier_refus_de_chaque_reponse",
     .avant = kBase,
     .entree = tape("7\n0\nabc\n35\n0\n-1\n2\n0\n3\nx\n0\n4\n12\n"),
     .sortie = session({"\t Quelle est la référence de l'article que vous voulez modifier ?\n" +
                        repete("\t Veuillez entrer une référence correcte !\n", 2) +
                        "\t Quel est le nouveau poids à entrer ?\n" +
                        repete("\t Veuillez entrer un poids correct !\n", 2) +
                        "\t Quel est le nouveau volume à entrer ?\n" +
                        "\t Veuillez entrer un volume correct !\n" +
                        "\t Quel est le nouveau prix à entrer ?\n" +
                        repete("\t Veuillez entrer un prix correct !\n", 2)}),
     .apres =
         catalogueDe(kArticle8 + kArticle20 + enregistrementArticle(35, "2.00", "3.00", "4.00"))},
    {.nom = "modifier_une_reference_inconnue_demande_tout_puis_echoue",
     .avant = kBase,
     .entree = tape("7\n99\n1\n1\n1\n12\n"),
     .sortie = session({kQuestionsModifier}),
     .erreur = kArticleNonTrouve},
    // 0.004 et 0.005 (en simple précision, un peu moins) s'écriraient 0.00 : refusés comme 0.
    {.nom = "modifier_garde_la_valeur_lue_montree_a_deux_decimales",
     .avant = kBase,
     .entree = tape("7\n20\n3.456\n0.004\n0.006\n0.005\n0.0051\n2\n20\n12\n"),
     .sortie = session({kRefModifier + kPoidsModifier + kVolumeModifier +
                            "\t Veuillez entrer un volume correct !\n" + kPrixModifier +
                            "\t Veuillez entrer un prix correct !\n",
                        kChercheArticle + kEnteteArticle + "\t 20\t 3.46\t 0.01\t  0.01\n\n"}),
     .apres =
         catalogueDe(kArticle8 + enregistrementArticle(20, "3.46", "0.01", "0.01") + kArticle35)},
    {.nom = "reference_en_double_seule_la_premiere_montree",
     .avant = donnees(kArticle8 + enregistrementArticle(8, "9.00", "9.00", "9.00"), kRegistre),
     .entree = tape("2\n8\n12\n"),
     .sortie = session({kChercheArticle + kEnteteArticle + "\t 8\t 1.50\t 0.25\t  10.00\n\n"})},
    {.nom = "reference_en_double_seule_la_premiere_supprimee",
     .avant = donnees(kArticle8 + kArticle20 + enregistrementArticle(8, "9.00", "9.00", "9.00"),
                      kRegistre),
     .entree = tape("6\n8\n12\n"),
     .sortie = session({kQuestionSuppression}),
     .apres = catalogueDe(kArticle20 + enregistrementArticle(8, "9.00", "9.00", "9.00"))},
    {.nom = "reference_en_double_seule_la_premiere_modifiee",
     .avant = donnees(kArticle8 + enregistrementArticle(8, "9.00", "9.00", "9.00"), kRegistre),
     .entree = tape("7\n8\n1\n1\n1\n12\n"),
     .sortie = session({kQuestionsModifier}),
     .apres = catalogueDe(enregistrementArticle(8, "1.00", "1.00", "1.00") +
                          enregistrementArticle(8, "9.00", "9.00", "9.00"))},
};

// On a full catalogue a new reference gets all four questions before "Tableau plein !", while a
// taken one gets the same message right after the first question. After deleting rows 1 and 100,
// the expected file is articlesNumerotes(99) without its first record, cut off by that record's
// length: references 2 to 99. With duplicate references, only the first row is shown, changed or
// removed.
TABLE_DANS_LA_SUITE(Articles, Responsable, kArticles);

// --- Clients -------------------------------------------------------------------

const std::string kChercheClient = "\tVeuillez entrer le numéro du client à rechercher\n";
// The only question when adding a client: the cagnotte and the etat are not asked and start at
// 0.00 and 0.
const std::string kNouveauClient = "\t Veuillez entrer le numéro du nouveau client\n";
// Shared by the change of status and the deletion. It has no line end, so the next message, a
// refusal or a question, follows on the same line.
const std::string kNumeroClient = "\tEntrez le numéro du client : ";
// Refusal of the client number in those two dialogues. The lookup and the addition each have a
// wording of their own.
const std::string kValeurInvalide = "\t Entrez une valeur valide ! \n";
// Refusal of the yes or no answer, where only 0 and 1 are accepted. It differs from the refusal of
// the number, which shows at which question the dialogue stands.
const std::string kChoixInvalide = "\t Veuillez entrer un choix valide ! \n";
// Here 0 means yes and 1 means no, the reverse of the usual truth values. The same convention
// holds for reactivating, deleting and changing the password.
const std::string kSuspendre =
    "\t La cagnotte du client n'est pas suspendu, voulez-vous le suspendre ?\n ( Oui = 0 / Non = 1 )\n ";
const std::string kSuspendue = "\t La cagnotte est maintenant suspendu\n";
const std::string kReactivee = "\t La cagnotte n'est plus suspendu\n";
// Printed when the answer is no, whether the cagnotte was active or suspended.
const std::string kInchangee = "\t La cagnotte n'a pas été changé. Au revoir ! \n";
// Asked only once the client has been found: with an unknown number the dialogue ends on the
// not-found line without this question.
const std::string kConfirmeSuppression =
    "\tÊtes-vous sur de vouloir supprimer ce client ? ( Oui = 0 / Non = 1 )\n";
// Goes to the error stream, like its article counterpart, whereas an unknown client number is
// reported on the standard output.
const char* const kClientExistant = "\t /!/ Client déjà existant. /!/\n";

// A function and not a constant because this question names the client, which kSuspendre does not.
std::string questionReactiver(int num) {
  return "\t La cagnotte du client " + std::to_string(num) +
         " est suspendue, voulez-vous l'activer à nouveau ?\n ( Oui = 0 / Non = 1 )\n";
}

// Takes rows already laid out by ligneClient(), joined in registry order. An empty string gives
// the list of an empty registry: title, column names and closing line.
std::string listeClients(const std::string& lignes) {
  return "\t Liste des clients\n" + kEnteteClients + lignes + "\t Fin de la liste !\n";
}

// The counterpart of catalogueDe(): other clients with the base catalogue and password, so an
// expected result also checks that the articles did not move.
Fichiers registreDe(const std::string& clients) { return donnees(kCatalogue, clients); }

// Refused lines are dropped whole here too. Typing -1, "0 3" and abc makes three refusals, and the
// 3 behind the 0 is not taken as the client number; the 3 on the next line is. With an etat of 2
// the program offers to reactivate, and a yes writes 0.
const std::vector<Cas> kClients = {
    {.nom = "afficher_un_client",
     .avant = kBase,
     .entree = tape("3\n3\n12\n"),
     .sortie = session({kChercheClient + kEnteteClients + ligneClient(3, "12.25", 0)})},
    {.nom = "afficher_un_client_refus_puis_introuvable",
     .avant = kBase,
     .entree = tape("3\n0\n-2 1\nabc\n9\n12\n"),
     .sortie = session({kChercheClient + repete("\t Veuillez entrez un numéro valide !\n", 3) +
                        "\t Client introuvable\n"})},
    {.nom = "liste_des_clients",
     .avant = kBase,
     .entree = tape("4\n12\n"),
     .sortie = session({kListeClients})},
    {.nom = "liste_d_un_registre_vide",
     .avant = registreDe(""),
     .entree = tape("4\n12\n"),
     .sortie = session({listeClients("")})},
    {.nom = "ajouter_un_client_liste_avec_cagnotte_nulle",
     .avant = kBase,
     .entree = tape("8\n7\n4\n12\n"),
     .sortie = session(
         {kNouveauClient, listeClients(ligneClient(1, "0.00", 0) + ligneClient(2, "5.50", 1) +
                                       ligneClient(3, "12.25", 0) + ligneClient(7, "0.00", 0))}),
     .apres = registreDe(kRegistre + "7 0.00 0\n")},
    {.nom = "ajouter_un_client_refus_du_numero",
     .avant = kBase,
     .entree = tape("8\n0\n-3\nabc\n7\n12\n"),
     .sortie = session({kNouveauClient + repete("Entrez un numéro valide !\n", 3)}),
     .apres = registreDe(kRegistre + "7 0.00 0\n")},
    {.nom = "ajouter_un_numero_pris",
     .avant = kBase,
     .entree = tape("8\n2\n4\n12\n"),
     .sortie = session({kNouveauClient, kListeClients}),
     .erreur = kClientExistant},
    // Le numéro de la première ligne est pris, comme les autres.
    {.nom = "ajouter_le_numero_de_la_premiere_ligne",
     .avant = kBase,
     .entree = tape("8\n1\n4\n12\n"),
     .sortie = session({kNouveauClient, kListeClients}),
     .erreur = kClientExistant},
    // Le registre a place pour 100 lignes : la centième s'ajoute.
    {.nom = "ajouter_a_quatre_vingt_dix_neuf_clients_fait_le_centieme",
     .avant = registreDe(clientsNumerotes(99)),
     .entree = tape("8\n100\n12\n"),
     .sortie = session({kNouveauClient}),
     .apres = registreDe(clientsNumerotes(99) + "100 0.00 0\n")},
    {.nom = "ajouter_a_cent_clients_plein",
     .avant = registreDe(centClients()),
     .entree = tape("8\n500\n12\n"),
     .sortie = session({kNouveauClient}),
     .erreur = "Tableau plein !"},
    {.nom = "ajouter_un_numero_pris_a_cent_clients",
     .avant = registreDe(centClients()),
     .entree = tape("8\n5\n12\n"),
     .sortie = session({kNouveauClient}),
     .erreur = kClientExistant},
    {.nom = "ajouter_a_un_registre_illisible_va_en_ligne_zero",
     .avant = {{"articles.txt", kCatalogue}, {"mdp.txt", kMdpMagasin}},
     .entree = tape("8\n7\n4\n12\n"),
     .sortie = session({kNouveauClient, listeClients(ligneClient(7, "0.00", 0))}),
     .erreur = kFopenAbsent,
     .apres = registreDe("7 0.00 0\n")},
    {.nom = "suspendre_une_cagnotte_active",
     .avant = kBase,
     .entree = tape("9\n1\n0\n12\n"),
     .sortie = session({kNumeroClient + kSuspendre + kSuspendue}),
     .apres = registreDe(enregistrementClient(1, "0.00", 1) + kClient2 + kClient3)},
    {.nom = "laisser_une_cagnotte_active",
     .avant = kBase,
     .entree = tape("9\n3\n1\n12\n"),
     .sortie = session({kNumeroClient + kSuspendre + kInchangee})},
    {.nom = "reactiver_une_cagnotte_suspendue",
     .avant = kBase,
     .entree = tape("9\n2\n0\n12\n"),
     .sortie = session({kNumeroClient + questionReactiver(2) + kReactivee}),
     .apres = registreDe(kClient1 + enregistrementClient(2, "5.50", 0) + kClient3)},
    {.nom = "laisser_une_cagnotte_suspendue",
     .avant = kBase,
     .entree = tape("9\n2\n1\n12\n"),
     .sortie = session({kNumeroClient + questionReactiver(2) + kInchangee})},
    {.nom = "etat_2_compte_pour_suspendu_et_repasse_a_0",
     .avant = registreDe("4 1.00 2\n"),
     .entree = tape("9\n4\n0\n12\n"),
     .sortie = session({kNumeroClient + questionReactiver(4) + kReactivee}),
     .apres = registreDe("4 1.00 0\n")},
    {.nom = "statut_refus_du_numero_et_de_la_reponse",
     .avant = kBase,
     .entree = tape("9\n0\n-4\nx 1\n1\n2\n-1 0\nabc\n0\n12\n"),
     .sortie = session({kNumeroClient + repete(kValeurInvalide, 3) + kSuspendre +
                        repete(kChoixInvalide, 3) + kSuspendue}),
     .apres = registreDe(enregistrementClient(1, "0.00", 1) + kClient2 + kClient3)},
    {.nom = "statut_d_un_client_inconnu",
     .avant = kBase,
     .entree = tape("9\n9\n12\n"),
     .sortie = session({kNumeroClient + "\t Le client 9 n'a pas été trouvé. \n"})},
    {.nom = "supprimer_le_premier_client",
     .avant = kBase,
     .entree = tape("10\n1\n0\n12\n"),
     .sortie = session({kNumeroClient + kConfirmeSuppression + "Le client 1 a été supprimé.\n"}),
     .apres = registreDe(kClient2 + kClient3)},
    {.nom = "supprimer_le_client_du_milieu_nomme_le_supprime",
     .avant = kBase,
     .entree = tape("10\n2\n0\n4\n12\n"),
     .sortie = session({kNumeroClient + kConfirmeSuppression + "Le client 2 a été supprimé.\n",
                        listeClients(ligneClient(1, "0.00", 0) + ligneClient(3, "12.25", 0))}),
     .apres = registreDe(kClient1 + kClient3)},
    {.nom = "supprimer_le_dernier_client_malgre_sa_cagnotte",
     .avant = kBase,
     .entree = tape("10\n3\n0\n12\n"),
     .sortie = session({kNumeroClient + kConfirmeSuppression + "Le client 3 a été supprimé.\n"}),
     .apres = registreDe(kClient1 + kClient2)},
    {.nom = "supprimer_le_dernier_puis_le_premier_de_cent_clients",
     .avant = registreDe(centClients()),
     .entree = tape("10\n100\n0\n10\n1\n0\n12\n"),
     .sortie = session({kNumeroClient + kConfirmeSuppression + "Le client 100 a été supprimé.\n",
                        kNumeroClient + kConfirmeSuppression + "Le client 1 a été supprimé.\n"}),
     .apres = registreDe(clientsNumerotes(99).substr(enregistrementClient(1, "1.00", 0).size()))},
    {.nom = "supprimer_le_seul_client",
     .avant = registreDe(kClient2),
     .entree = tape("10\n2\n0\n4\n12\n"),
     .sortie = session({kNumeroClient + kConfirmeSuppression + "Le client 2 a été supprimé.\n",
                        listeClients("")}),
     .apres = registreDe("")},
    {.nom = "supprimer_repondu_non",
     .avant = kBase,
     .entree = tape("10\n2\n1\n12\n"),
     .sortie = session(
         {kNumeroClient + kConfirmeSuppression + "\t Le client 2 n'a pas été supprimé.\n"})},
    {.nom = "supprimer_refus_du_numero_et_de_la_reponse",
     .avant = kBase,
     .entree = tape("10\n-1\n0 3\nabc\n3\n2\nx\n0\n12\n"),
     .sortie = session({kNumeroClient + repete(kValeurInvalide, 3) + kConfirmeSuppression +
                        repete(kChoixInvalide, 2) + "Le client 3 a été supprimé.\n"}),
     .apres = registreDe(kClient1 + kClient2)},
    {.nom = "supprimer_un_client_inconnu",
     .avant = kBase,
     .entree = tape("10\n9\n12\n"),
     .sortie = session({kNumeroClient + "\t Le client 9 n'a pas été trouvé. \n"})},
};

// On a full registry a taken number is still reported as already existing, while a full catalogue
// says "Tableau plein !" in that situation. After clients 100 and 1 are deleted,
// clientsNumerotes(99) without its first record leaves numbers 2 to 99. When the registry file is
// absent, the first client added becomes its only row.
TABLE_DANS_LA_SUITE(Clients, Responsable, kClients);

// --- Mot de passe ----------------------------------------------------------------

const std::string& kEntreeModifMdp = essai::kEntreeModifMdp;
// The first entry has its own text because a word that is too long ends the dialogue there, before
// a second entry or a shift is requested.
const std::string& kPremiereSaisie = essai::kPremiereSaisieMdp;
// The limit is 20 bytes, not 20 letters. This message comes straight after the first entry, so the
// answers typed ahead for the rest of the dialogue end up at the menu.
const std::string& kTropLong = essai::kMdpTropLong;
// Expected only when the new password has been written to its file; the cases that see it also
// check the content of mdp.txt.
const std::string kModifie = "\t Mot de passe modifié !\n";
// Follows the complete dialogue when the change is given up. The reason is on the error stream, so
// those cases set .erreur as well.
const std::string& kEchecChangement = essai::kEchecChangementMdp;
// Two entries that differ are reported only once the shift has been given, so this message always
// goes with the full dialogue on the standard output.
const char* const kPasIdentiques = "\tLes mot de passe ne sont pas identiques !\n";
// The whole dialogue up to the request for the shift. What comes next tells the outcomes apart:
// success, failure or a refused shift.
const std::string& kDialogueComplet = essai::kDialogueMdpComplet;

// Dix lettres accentuées : vingt octets.
const std::string kDixE = repete("é", 10);

// Base articles and clients with another password file, so a successful change is also checked to
// leave both tables alone.
Fichiers motDePasse(const std::string& mdp) { return donnees(kCatalogue, kRegistre, mdp); }

// "nouveau" with a shift of 5 is saved as "stzajfz 5": n gives s, o gives t, u gives z and v wraps
// to a. "Zoé" with 1 gives "Apé", because only unaccented letters are shifted. An é takes two
// bytes in UTF-8, so ten of them reach the limit of 20 and one more a goes past it.
const std::vector<Cas> kMotsDePasse = {
    {.nom = "repondre_non_laisse_le_fichier",
     .avant = kBase,
     .entree = tape("11\n1\n12\n"),
     .sortie =
         session({kEntreeModifMdp + "\t Vous quittez le menu de modification du mot de passe.\n"})},
    {.nom = "reponses_2_moins_1_et_mot_refusees",
     .avant = kBase,
     .entree = tape("11\n2\n-1 0\nabc\n1\n12\n"),
     .sortie = session({kEntreeModifMdp + repete("/!/ Entrez une valeur valide /!/", 3) +
                        "\t Vous quittez le menu de modification du mot de passe.\n"})},
    {.nom = "changement_reussi_chiffre_le_mot",
     .avant = kBase,
     .entree = tape("11\n0\nnouveau\nnouveau\n5\n12\n"),
     .sortie = session({kDialogueComplet + kModifie}),
     .apres = motDePasse("stzajfz 5")},
    {.nom = "majuscule_et_accent_apres_z",
     .avant = kBase,
     .entree = tape("11\n0\nZoé\nZoé\n1\n12\n"),
     .sortie = session({kDialogueComplet + kModifie}),
     .apres = motDePasse("Apé 1")},
    {.nom = "chiffres_et_ponctuation_acceptes_tels_quels",
     .avant = kBase,
     .entree = tape("11\n0\na1!\na1!\n1\n12\n"),
     .sortie = session({kDialogueComplet + kModifie}),
     .apres = motDePasse("b1! 1")},
    {.nom = "vingt_lettres_acceptees",
     .avant = kBase,
     .entree = tape("11\n0\nabcdefghijklmnopqrst\nabcdefghijklmnopqrst\n1\n12\n"),
     .sortie = session({kDialogueComplet + kModifie}),
     .apres = motDePasse("bcdefghijklmnopqrstu 1")},
    {.nom = "vingt_et_une_lettres_trop_long_aussitot",
     .avant = kBase,
     .entree = tape("11\n0\nabcdefghijklmnopqrstu\nabcdefghijklmnopqrstu\n1\n12\n"),
     // Le second mot et le 1 arrivent au menu, qui sert le 1.
     .sortie =
         session({kEntreeModifMdp + kPremiereSaisie + kTropLong, kMenuRefuse + kListeArticles})},
    {.nom = "premiere_saisie_tres_longue_trop_long",
     .avant = kBase,
     .entree = tape("11\n0\n" + repete("abcdefghij", 50) + "\n12\n"),
     .sortie = session({kEntreeModifMdp + kPremiereSaisie + kTropLong})},
    {.nom = "octet_nul_les_deux_saisies_comparees_entieres",
     .avant = kBase,
     .entree = tape("11\n0\nab\0cdefg\nab\0zzzz\n1\n12\n"s),
     .sortie = session({kDialogueComplet + kEchecChangement}),
     .erreur = "\tLes mot de passe ne sont pas identiques !\n"},
    {.nom = "octet_nul_dans_deux_saisies_egales_refuse",
     .avant = kBase,
     .entree = tape("11\n0\nab\0cd\nab\0cd\n1\n12\n"s),
     .sortie = session({kDialogueComplet + kEchecChangement}),
     .erreur = "\tLe mot de passe ne peut pas contenir d'octet nul !\n"},
    {.nom = "dix_lettres_accentuees_font_vingt_octets",
     .avant = kBase,
     .entree = tape("11\n0\n" + kDixE + "\n" + kDixE + "\n2\n12\n"),
     .sortie = session({kDialogueComplet + kModifie}),
     .apres = motDePasse(kDixE + " 2")},
    {.nom = "dix_lettres_accentuees_et_une_font_vingt_et_un_octets",
     .avant = kBase,
     .entree = tape("11\n0\n" + kDixE + "a\n12\n"),
     .sortie = session({kEntreeModifMdp + kPremiereSaisie + kTropLong})},
    {.nom = "seconde_saisie_differente_dite_apres_le_decalage",
     .avant = kBase,
     .entree = tape("11\n0\nabc\nabd\n1\n12\n"),
     .sortie = session({kDialogueComplet + kEchecChangement}),
     .erreur = kPasIdentiques},
    {.nom = "seconde_saisie_plus_longue_refusee",
     .avant = kBase,
     .entree = tape("11\n0\nabc\nabcd\n1\n12\n"),
     .sortie = session({kDialogueComplet + kEchecChangement}),
     .erreur = kPasIdentiques},
    {.nom = "seconde_saisie_de_plus_de_vingt_octets_refusee",
     .avant = kBase,
     .entree = tape("11\n0\nabcdefghijklmnopqrst\nabcdefghijklmnopqrstuvwxyz\n1\n12\n"),
     .sortie = session({kDialogueComplet + kEchecChangement}),
     .erreur = kPasIdentiques},
    {.nom = "decalage_zero_garde_le_mot_en_clair",
     .avant = kBase,
     .entree = tape("11\n0\nabc\nabc\n0\n12\n"),
     .sortie = session({kDialogueComplet + kModifie}),
     .apres = motDePasse("abc 0")},
    {.nom = "decalage_negatif_mot_ou_hors_32_bits_refuse",
     .avant = kBase,
     .entree = tape("11\n0\nabc\nabc\n-1 4\nx\n4294967296\n3\n12\n"),
     .sortie = session(
         {kDialogueComplet + repete("\t Veuillez entrer un nombre valide : ", 3) + kModifie}),
     .apres = motDePasse("def 3")},
    {.nom = "reponses_tapees_d_avance_sur_une_ligne",
     .avant = kBase,
     .entree = tape("11\n0 abc abc 2\n12\n"),
     .sortie = session({kDialogueComplet + kModifie}),
     .apres = motDePasse("cde 2")},
};

// 4294967296 is 2^32, which would become 0 in 32 bits; it is refused like -1 and x. The literals
// with \0 inside need their s suffix, since a plain literal converted to std::string stops at the
// first null byte and the rest of the typed lines would vanish. A digit placed right after \0
// would also be taken as part of the escape.
TABLE_DANS_LA_SUITE(MotDePasse, Responsable, kMotsDePasse);

// --- Fin de l'entrée au milieu d'un dialogue -----------------------------------
// Le dialogue est abandonné sans rien changer, puis tout se passe comme au choix 12.

const std::vector<Cas> kFinsDeSaisie = {
    {.nom = "dans_l_ajout_d_un_article_apres_une_suppression",
     .avant = kBase,
     .entree = tape("10\n1\n0\n5\n40\n1.5\n"),
     .sortie = session({kNumeroClient + kConfirmeSuppression + "Le client 1 a été supprimé.\n"},
                       kRefAjout + kPoidsAjout + kVolumeAjout),
     .apres = registreDe(kClient2 + kClient3)},
    {.nom = "dans_la_modification_d_un_article",
     .avant = kBase,
     .entree = tape("7\n8\n1\n2\n"),
     .sortie = session({}, kQuestionsModifier)},
    {.nom = "dans_la_suppression_d_un_article",
     .avant = kBase,
     .entree = tape("6\n"),
     .sortie = session({}, kQuestionSuppression)},
    // Les écrans qui ne font que montrer s'arrêtent de même, sans « introuvable ».
    {.nom = "dans_l_affichage_d_un_article_apres_un_refus",
     .avant = kBase,
     .entree = tape("2\nabc\n"),
     .sortie = session({}, kChercheArticle + "\tEntrez une référence valide\n")},
    {.nom = "dans_l_affichage_d_un_client",
     .avant = kBase,
     .entree = tape("3\n"),
     .sortie = session({}, kChercheClient)},
    {.nom = "dans_l_ajout_d_un_client",
     .avant = kBase,
     .entree = tape("8\n"),
     .sortie = session({}, kNouveauClient)},
    {.nom = "dans_la_confirmation_de_suppression_d_un_client",
     .avant = kBase,
     .entree = tape("10\n1\n"),
     .sortie = session({}, kNumeroClient + kConfirmeSuppression)},
    {.nom = "dans_le_changement_de_statut",
     .avant = kBase,
     .entree = tape("9\n1\n2\n"),
     .sortie = session({}, kNumeroClient + kSuspendre + kChoixInvalide)},
    {.nom = "a_la_premiere_saisie_du_mot_de_passe",
     .avant = kBase,
     .entree = tape("11\n0\n"),
     .sortie = session({}, kEntreeModifMdp + kPremiereSaisie)},
    {.nom = "a_la_seconde_saisie_du_mot_de_passe",
     .avant = kBase,
     .entree = tape("11\n0\nabc\n"),
     .sortie = session({}, kEntreeModifMdp + kPremiereSaisie + essai::kSecondeSaisieMdp)},
    {.nom = "au_decalage_du_mot_de_passe",
     .avant = kBase,
     .entree = tape("11\n0\nabc\nabc\n-1\n"),
     .sortie = session({}, kDialogueComplet + "\t Veuillez entrer un nombre valide : ")},
};

// The pending text goes in avantFin, because no menu is shown after an interrupted dialogue. In
// the first case the deletion of client 1 was complete and is saved, while article 40, with only
// its weight given, leaves no trace in the catalogue. Both saves then report success through the
// default closing.
TABLE_DANS_LA_SUITE(FinDeSaisie, Responsable, kFinsDeSaisie);

// --- Fichiers qui ne se lisent pas jusqu'au bout ----------------------------------

// Le chargement garde ce qu'il a lu et le dit ; en quittant, le fichier reste
// tel quel, octet pour octet, et seule l'autre sauvegarde se dit faite.
const std::string kFinSansArticles = "Sauvegarde des clients effectuée.\nAu revoir !\n";
// Only the articles are reported as saved: this is the closing when the registry could not be read
// to its end. When neither table was, the closing is reduced to the goodbye.
const std::string kFinSansClients = "Sauvegarde des articles effectuée.\nAu revoir !\n";
// The path as the messages print it, relative to the directory that holds donnee/; donnees() uses
// the bare file names.
const std::string kArticlesIncomplets = "donnee/articles.txt";
const std::string kClientsIncomplets = "donnee/client.txt";

// Builds a case where only the catalogue is at fault. ligne is the line, counted from 1, on which
// reading stopped: three good records followed by a cut one give 4.
Cas catalogueIncomplet(const char* nom, const std::string& articles, int ligne) {
  // No .apres is given because the catalogue must keep its bytes and the registry is saved back
  // unchanged. On the error stream, the message from loading comes before the one from closing, in
  // the order of the run.
  return {
      .nom = nom,
      .avant = donnees(articles, kRegistre),
      .entree = tape("12\n"),
      .sortie = session({}, "", kFinSansArticles),
      .erreur = essai::arretDeLecture(kArticlesIncomplets, ligne) + essai::kCatalogueNonReecrit};
}

// A registry half as long again as the table can hold.
std::string centClientsEtCinquante() {
  std::string texte = centClients();
  // Numbering goes on from 101, so no client appears twice and the full table is the only reason
  // for reading to stop.
  for (int num = 101; num <= 150; ++num) texte += enregistrementClient(num, "1.00", 0);
  return texte;
}

const std::vector<Cas> kFichiersIncomplets = {
    catalogueIncomplet("catalogue_qui_commence_par_une_marque_d_ordre", "\xEF\xBB\xBF" + kCatalogue,
                       1),
    catalogueIncomplet("catalogue_avec_un_octet_nul",
                       kArticle8 + "\t 20\t  2.00\0\t 1.00\t 4.99\n"s + kArticle35, 2),
    catalogueIncomplet("catalogue_avec_un_mot_a_la_place_d_un_poids",
                       kArticle8 + "\t 20\t  abc\t 1.00\t 4.99\n" + kArticle35, 2),
    catalogueIncomplet("catalogue_avec_un_entier_hors_de_32_bits",
                       kArticle8 + "\t 99999999999\t  1.00\t 1.00\t 1.00\n" + kArticle35, 2),
    catalogueIncomplet("catalogue_avec_un_prix_infini_en_simple_precision",
                       kArticle8 + kArticle20 + "\t 35\t  0.50\t 0.75\t 1e39\n", 3),
    catalogueIncomplet("catalogue_dont_le_dernier_enregistrement_est_coupe",
                       kCatalogue + "\t 40\t  1.00\t 2.00", 4),
    // La virgule arrête le prix : la troisième ligne se charge à 89.00, et les
    // deux suivantes restent dans le fichier.
    {.nom = "catalogue_avec_une_virgule_garde_ses_lignes_suivantes",
     .avant = donnees(kArticle8 + kArticle20 + "\t 35\t  0.50\t 0.75\t 89,90\n" +
                          enregistrementArticle(36, "1.00", "1.00", "1.00") +
                          enregistrementArticle(37, "1.00", "1.00", "1.00"),
                      kRegistre),
     .entree = tape("1\n12\n"),
     .sortie = session({kEnteteListeArticles + ligneListeArticles(8, "1.50", "0.25", "10.00") +
                        ligneListeArticles(20, "2.00", "1.00", "4.99") +
                        ligneListeArticles(35, "0.50", "0.75", "89.00")},
                       "", kFinSansArticles),
     .erreur = essai::arretDeLecture(kArticlesIncomplets, 3) + essai::kCatalogueNonReecrit},
    {.nom = "catalogue_de_cent_un_articles",
     .avant =
         donnees(centArticles() + enregistrementArticle(101, "1.00", "1.00", "1.00"), kRegistre),
     .entree = tape("12\n"),
     .sortie = session({}, "", kFinSansArticles),
     .erreur = essai::tablePleine(kArticlesIncomplets) + essai::kCatalogueNonReecrit},
    {.nom = "registre_de_cent_cinquante_clients",
     .avant = donnees(kCatalogue, centClientsEtCinquante()),
     .entree = tape("12\n"),
     .sortie = session({}, "", kFinSansClients),
     .erreur = essai::tablePleine(kClientsIncomplets) + essai::kRegistreNonReecrit},
    // Le client ajouté n'est pas enregistré : le fichier aurait perdu sa fin.
    {.nom = "registre_avec_un_mot_et_un_ajout_qui_n_est_pas_enregistre",
     .avant = donnees(kCatalogue, kClient1 + "2 abc 1\n" + kClient3),
     .entree = tape("8\n9\n12\n"),
     .sortie = session({"\t Veuillez entrer le numéro du nouveau client\n"}, "", kFinSansClients),
     .erreur = essai::arretDeLecture(kClientsIncomplets, 2) + essai::kRegistreNonReecrit},
    {.nom = "catalogue_et_registre_incomplets",
     .avant = donnees(kCatalogue + "x\n", kRegistre + "4 1.00\n"),
     .entree = tape("12\n"),
     .sortie = session({}, "", "Au revoir !\n"),
     .erreur = essai::arretDeLecture(kArticlesIncomplets, 4) +
               essai::arretDeLecture(kClientsIncomplets, 4) + essai::kCatalogueNonReecrit +
               essai::kRegistreNonReecrit},
    // Des blancs seuls, ou rien, se lisent jusqu'au bout : le fichier est réécrit.
    {.nom = "fichiers_vide_et_de_blancs_seuls_reecrits",
     .avant = donnees("  \n\t\n", ""),
     .entree = tape("12\n"),
     .sortie = session({}),
     .apres = donnees("", "")},
};

// With 101 articles the first 100 are loaded, and rewriting the file from the table would lose the
// last one, so the file is left alone. When both files are incomplete, the two loading messages
// come first, then the two from closing, each time with the articles before the clients.
TABLE_DANS_LA_SUITE(FichierIncomplet, Responsable, kFichiersIncomplets);

// --- Deux lancements de suite ---------------------------------------------------

TEST(ResponsableMotDePasse, NouveauMotDePasseALaConnexionSuivanteEtAncienRefuse) {
  // First run: log in with the old password and change it. This needs two runs of the program
  // because the login reads the file that the first run wrote.
  essai::Lancement changement;
  changement.avant = kBase;
  // In order: the password menu, yes, the new word twice, a shift of 5, then leaving.
  changement.entree = tape("11\n0\nnouveau\nnouveau\n5\n12\n");
  const essai::Resultat premier = essai::lancer(changement);
  // ASSERT and not EXPECT: the second run starts from the files of this one, so going on after a
  // failure would only produce misleading errors.
  ASSERT_EQ(premier.statut, 0);
  // The expected text is the shifted word and its shift. It proves that the file really changed
  // before the login with the new word is tried.
  ASSERT_EQ(premier.apres.at("mdp.txt"), "stzajfz 5");

  // Used for two launches, which differ only in what is typed.
  essai::Lancement connexion;
  // The files as the first run left them, not kBase, so the new password is the one in force.
  connexion.avant = premier.apres;
  // Written out in full because tape() would type the old password.
  connexion.entree = "1\nnouveau\n12\n";
  const essai::Resultat nouveau = essai::lancer(connexion);
  EXPECT_EQ(nouveau.statut, 0);
  // The whole output is compared, so the login must open the menu and the closing must follow.
  // Both texts go through visible(), which puts them in the same form.
  EXPECT_EQ(essai::visible(nouveau.sortie), essai::visible(session({})));

  // The previous launch only logged in and left, and .avant still holds the files from the
  // password change, so the old word is now checked against the new file.
  connexion.entree = "1\nmagasin\n12\n";
  const essai::Resultat ancien = essai::lancer(connexion);
  // A refused login is a normal end for the program: the status is 0 here as well, and only the
  // output tells the two apart.
  EXPECT_EQ(ancien.statut, 0);
  EXPECT_EQ(essai::visible(ancien.sortie), essai::visible(kConnexion + kRefusConnexion));
}

// Checks the failure to write: the old password and both tables must survive when nothing can be
// written to a file.
TEST(ResponsableMotDePasse, FichierImpossibleAEcrireGardeLAncien) {
  essai::Lancement lancement;
  lancement.avant = kBase;
  // No file may grow beyond zero bytes during this run, hence the "File too large" in the expected
  // messages. Reading is not affected, so the login and the loading of the tables work as usual.
  lancement.limiteFichierNulle = true;
  // The dialogue itself is valid, with two equal entries and a shift of 1, so the write is the
  // only step that can make the change fail.
  lancement.entree = tape("11\n0\nabc\nabc\n1\n12\n");
  const essai::Resultat resultat = essai::lancer(lancement);
  // Failed writes do not change the exit status: the program still reaches its goodbye and returns
  // 0.
  EXPECT_EQ(resultat.statut, 0);
  // Le nouveau mot de passe ne s'écrit pas : ce qui a échoué et pourquoi. Les
  // deux sauvegardes de la fermeture échouent elles aussi, et ne se disent pas
  // faites ; les tables n'avaient pas de changements à dire perdus.
  EXPECT_EQ(essai::visible(resultat.sortie),
            essai::visible(session({kDialogueComplet + kEchecChangement}, "", "Au revoir !\n")));
  // The password message comes first because that write is tried during the dialogue, while the
  // two tables are saved only on leaving. The \033 sequences switch the terminal to red and back,
  // and the text in brackets is the system's reason for the failure.
  EXPECT_EQ(essai::visible(resultat.erreur),
            essai::visible("\033[31mERREUR : Les changements du mot de passe n'ont pas pu être "
                           "écrits dans donnee/mdp.txt (File too large).\033[0m\n"
                           "\n Problème ouverture ficher\n"
                           "fopen: File too large\n"));
  // The files must be those of the start: a failed write must not leave an emptied or half-written
  // file in place of the old one.
  essai::verifierDonnee(kBase, resultat);
}

}  // namespace
