#pragma once

// Les seuls chemins du programme : le dossier des données et ses trois fichiers,
// relatifs au dossier de travail.

#include <array>

inline constexpr const char* DOSSIER_DONNEE = "donnee";
inline constexpr const char* FICHIER_ARTICLES = "donnee/articles.txt";
inline constexpr const char* FICHIER_CLIENTS = "donnee/client.txt";
inline constexpr const char* FICHIER_MDP = "donnee/mdp.txt";

// Ceux dont une sauvegarde tuée en chemin a pu laisser un temporaire.
inline constexpr std::array<const char*, 3> FICHIERS_DONNEE = {FICHIER_ARTICLES, FICHIER_CLIENTS,
                                                               FICHIER_MDP};
