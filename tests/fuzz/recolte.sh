#!/usr/bin/env bash
# MAGASIN_LANCEUR=tests/fuzz/recolte.sh MAGASIN_RECOLTE=DOSSIER ctest ... :
# chaque lancement du programme par les tables de cas laisse dans DOSSIER ce
# qui a été tapé et les fichiers de donnee/ d'avant, de quoi semer les corpus
# (outils/semer_corpus.sh).
set -uo pipefail
dossier=$(mktemp -d "$MAGASIN_RECOLTE/lancement-XXXXXX")
cp donnee/articles.txt donnee/client.txt donnee/mdp.txt "$dossier"/ 2>/dev/null
tee "$dossier/entree" | "$@"
