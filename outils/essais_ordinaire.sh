#!/usr/bin/env bash
# Les essais de la construction ordinaire (make test-normal) sous un
# utilisateur sans privilège, pour qu'un essai qui ne passe qu'en root ne passe
# pas inaperçu : la plupart de ceux qui clonent le projet ne sont pas root.
# En root : sur une copie des sources (les fichiers que git suit ou ne
# refuse pas), donnée à l'utilisateur 65534 (nobody), qui y a son HOME et son
# TMPDIR ; effacée ensuite. Hors de root : make test-normal tel quel, avec
# son propre TMPDIR. Dans les deux cas, les essais échouent s'ils laissent
# quoi que ce soit dans ce TMPDIR : un dossier qu'un essai a fermé (0300,
# 0500) et que son nettoyage n'a pas rouvert resterait, chez un utilisateur
# ordinaire, dans /tmp.
#   outils/essais_ordinaire.sh [variables de make, par exemple WERROR=ON JOBS=2]
set -euo pipefail
cd "$(dirname "$0")/.."

# Le statut 1, et ce qui reste, si le dossier n'est pas vide.
vide_apres_les_essais() { # dossier
  local restes
  restes=$(find "$1" -mindepth 1 -maxdepth 2 -printf '  %M %P\n' 2>/dev/null | LC_ALL=C sort -k2)
  [ -z "$restes" ] && return 0
  echo "essais : ils laissent dans leur dossier temporaire $1 :" >&2
  echo "$restes" >&2
  return 1
}

statut=0
if [ "$(id -u)" != 0 ]; then
  temporaire=$(mktemp -d)
  # Les droits d'abord : rm ne peut ni lister un dossier 0300 ni vider un 0500.
  trap 'chmod -R u+rwx "$temporaire" 2>/dev/null; rm -rf "$temporaire"' EXIT
  TMPDIR=$temporaire make test-normal "$@" || statut=$?
  vide_apres_les_essais "$temporaire" || statut=1
  exit $statut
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
  HOME="$copie/home" TMPDIR="$copie/tmp" make test-normal "$@" || statut=$?
vide_apres_les_essais "$copie/tmp" || statut=1
exit $statut
