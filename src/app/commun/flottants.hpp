#pragma once

// Trois fonctions de libm refaites ici, pour que le programme ne charge pas
// libm à chaque lancement : le même résultat au bit près pour tout argument
// fini, dans l'arrondi au plus proche (le programme n'en change jamais). Les
// totaux du panier et la cagnotte en dépendent : un essai les compare à libm
// sur les mouvements mêmes de la cagnotte. Un argument infini ou NaN rend ce
// que rend l'arithmétique ordinaire (un NaN peut y porter une autre charge).

namespace flottants {

// x × y + z arrondi une seule fois, comme std::fma.
double fma(double x, double y, double z);
float fmaf(float x, float y, float z);

// L'entier le plus proche, à égalité au pair, comme std::nearbyint.
double nearbyint(double x);

}  // namespace flottants
