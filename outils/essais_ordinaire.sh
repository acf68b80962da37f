#!/usr/bin/env bash
# Les essais de la construction ordinaire (make test-normal) sous un
# utilisateur sans privilège, pour qu'un essai qui ne passe qu'en root ne passe
# pas inaperçu : la plupart de ceux qui clonent le projet ne sont pas root.
# En root : sur une copie des sources (les fichiers que git suit ou ne
# refuse pas), donnée à l'utilisateur 65534 (nobody), qui y a son HOME et son
# TMPDIR ; effacée ensuite. Hors de root : make test-normal tel quel.
#   outils/essais_ordinaire.sh [variables de make, par exemple WERROR=ON JOBS=2]
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "$(id -u)" != 0 ]; then
  exec make test-normal "$@"
fi

./outils/dependances.sh essais
utilisateur=65534
copie=$(mktemp -d)
trap 'rm -rf "$copie"' EXIT
mkdir "$copie/sources" "$copie/home" "$copie/tmp"
git ls-files -z --cached --others --exclude-standard |
  tar --null --files-from=- -cf - | tar -xf - -C "$copie/sources"
chown -R "$utilisateur:$utilisateur" "$copie"
echo "essais sous l'utilisateur $utilisateur, dans $copie/sources"
# Pas les réglages du make appelant : la construction de la copie part de zéro.
setpriv --reuid="$utilisateur" --regid="$utilisateur" --clear-groups \
  env -u MAKEFLAGS -u MAKELEVEL -u MFLAGS -C "$copie/sources" \
  HOME="$copie/home" TMPDIR="$copie/tmp" make test-normal "$@"
