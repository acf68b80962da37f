#!/usr/bin/env bash
# recherche.sh CIBLE DOSSIER OPTIONS... : lance la cible avec un dossier neuf
# en tête des corpus (libFuzzer y écrit ses trouvailles) et les fautes
# gardées à côté de lui.
set -euo pipefail
cible=$1
dossier=$2
shift 2
rm -rf "$dossier"
mkdir -p "$dossier/corpus"
exec "$cible" "$dossier/corpus" -artifact_prefix="$dossier/" -print_final_stats=1 "$@"
