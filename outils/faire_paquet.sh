#!/usr/bin/env bash
# Le paquet Debian d'une construction déjà faite, seul de son dossier (les
# anciens sont effacés) ; son chemin est affiché, le journal de cpack gardé
# dans le dossier (cpack.log) et montré s'il échoue.
#   outils/faire_paquet.sh build
# Sous umask 022, quel que soit celui de l'appelant : cpack donne aux dossiers
# qu'il crée et aux membres de l'archive les droits que laisse le masque
# (0700 et 0600 sous umask 077), et le paquet en dépendrait. make package et
# la vérification du paquet passent tous deux par ici.
set -euo pipefail

construction=${1:?dossier de construction attendu (build, build-ci...)}
umask 022
rm -f "$construction"/magasin_*.deb
if ! (cd "$construction" && cpack) >"$construction/cpack.log" 2>&1; then
  cat "$construction/cpack.log" >&2
  exit 1
fi
ls "$construction"/magasin_*.deb
