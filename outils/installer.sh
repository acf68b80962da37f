#!/usr/bin/env bash
# make install et make uninstall, comme pour tout programme Unix : le
# programme (sans ses symboles de mise au point), sa page de manuel et sa
# documentation (licence, journal, données d'exemple) sous PREFIX (/usr/local
# par défaut), dans DESTDIR s'il est donné. Pas les remarques de lintian
# acceptées : elles ne servent qu'au paquet (composant paquet de CMake).
#   [DESTDIR=...] [PREFIX=...] outils/installer.sh build
#   [DESTDIR=...] [PREFIX=...] outils/installer.sh --retirer build
# Retirer efface ce que l'installation poserait avec les mêmes DESTDIR et
# PREFIX, puis, s'ils sont vides, les dossiers propres au programme
# (share/doc/magasin...) ; les dossiers communs (bin, share/man/man1...)
# restent.
set -euo pipefail
cd "$(dirname "$0")/.."

retirer=false
if [ "${1:-}" = --retirer ]; then
  retirer=true
  shift
fi
construction=${1:?dossier de construction attendu (build)}
prefixe=${PREFIX:-/usr/local}
# Les dossiers créés et le programme réécrit (strip, objcopy) ont les droits
# ordinaires, quel que soit le masque de l'appelant.
umask 022

if ! $retirer; then
  exec cmake --install "$construction" --prefix "$prefixe" --component magasin --strip
fi

# Ce que l'installation poserait, appris d'une installation dans un dossier
# jetable : rien à tenir à jour ici quand une ligne install() change.
racine=${DESTDIR:-}$prefixe
plan=$(mktemp -d)
trap 'rm -rf "$plan"' EXIT
DESTDIR='' cmake --install "$construction" --prefix "$plan" --component magasin >/dev/null
while IFS= read -r -d '' chemin; do
  if [ -e "$racine/$chemin" ] || [ -L "$racine/$chemin" ]; then
    rm -f "$racine/$chemin"
    echo "-- Retiré : $racine/$chemin"
  fi
done < <(cd "$plan" && find . ! -type d -printf '%P\0')
# Du plus profond au moins profond : un dossier nommé magasin et ce qu'il contient.
while IFS= read -r -d '' dossier; do
  if [ -d "$racine/$dossier" ] && rmdir "$racine/$dossier" 2>/dev/null; then
    echo "-- Retiré : $racine/$dossier/"
  fi
done < <(cd "$plan" && find . -depth -type d \( -name magasin -o -path '*/magasin/*' \) -printf '%P\0')
