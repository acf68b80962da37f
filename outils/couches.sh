#!/usr/bin/env bash
# Les couches de src/app/ et ce que chacune peut inclure, vérifié sur ce que
# le compilateur inclut vraiment (g++ -MM), en-têtes d'en-têtes compris, et
# non sur les lignes #include : le stockage n'atteint ni la console, ni les
# messages, ni les écrans ; commun/ n'atteint que lui-même.
set -euo pipefail
cd "$(dirname "$0")/.."

# dossier : ce qu'il peut inclure de src/app/ (expression rationnelle étendue).
declare -A permis=(
  [commun]='^src/app/commun/'
  [stockage]='^src/app/(commun|stockage)/'
)

ecarts=0
for couche in "${!permis[@]}"; do
  while IFS= read -r source; do
    # -MM : les en-têtes du projet seulement ; une ligne par dépendance.
    dependances=$(g++ -std=c++20 -Isrc -MM -MT cible -x c++ "$source" |
      sed -e 's/^cible://' -e 's/\\$//' | tr ' ' '\n' | grep '^src/app/' || true)
    while IFS= read -r dependance; do
      [[ -z $dependance ]] && continue
      if ! [[ $dependance =~ ${permis[$couche]} ]]; then
        echo "couches : $source atteint $dependance (src/app/$couche/ ne peut inclure que ${permis[$couche]})" >&2
        ecarts=$((ecarts + 1))
      fi
    done <<<"$dependances"
  done < <(git ls-files "src/app/$couche/*.cpp" "src/app/$couche/*.hpp")
done
if ((ecarts > 0)); then
  echo "couches : $ecarts inclusion(s) hors de leur couche (voir CONTRIBUTING.md, « Où vit quoi »)" >&2
  exit 1
fi
