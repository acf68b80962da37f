#!/usr/bin/env bash
# make fuzz : construit les cibles de libFuzzer (build-fuzz/), fait chercher
# chacune FUZZ_SECONDS secondes avec FUZZ_WORKERS processus, puis mesure les
# lignes de src/ que couvre son corpus (build-fuzz-couverture/, llvm-cov).
# Les entrées trouvées vont dans build-fuzz/corpus/<cible>/, jamais dans le
# corpus du dépôt ; une entrée fautive dans build-fuzz/fautes/<cible>/.
#   FUZZ_SECONDS=60 FUZZ_WORKERS=1 FUZZ_CIBLES="nombres fichiers" outils/fuzz.sh
set -euo pipefail
cd "$(dirname "$0")/.."
racine=$PWD
secondes=${FUZZ_SECONDS:-60}
processus=${FUZZ_WORKERS:-1}
jobs=${JOBS:-4}
cibles=${FUZZ_CIBLES:-$(sed -n 's/^magasin_cible(\([a-z]*\) .*/\1/p' tests/fuzz/CMakeLists.txt)}

cmake --preset fuzz >/dev/null
cmake --build --preset fuzz -j "$jobs" >/dev/null
cmake --preset fuzz-couverture >/dev/null
cmake --build --preset fuzz-couverture -j "$jobs" >/dev/null

couverture=$racine/build-fuzz-couverture/tests/fuzz
objets=()
for cible in $cibles; do
  programme=$racine/build-fuzz/tests/fuzz/fuzz_$cible
  travail=$racine/build-fuzz/corpus/$cible
  fautes=$racine/build-fuzz/fautes/$cible
  journaux=$racine/build-fuzz/journaux/$cible
  mkdir -p "$travail" "$fautes" "$journaux"
  rm -f "$journaux"/*.log
  # Des graines différentes, un corpus partagé que chacun relit.
  pids=()
  for ((i = 1; i <= processus; i++)); do
    "$programme" "$travail" "$racine/tests/fuzz/corpus/$cible" \
      -dict="$racine/tests/fuzz/magasin.dict" -max_total_time="$secondes" -seed="$i$RANDOM" \
      -reload=10 -print_final_stats=1 -artifact_prefix="$fautes/" >"$journaux/$i.log" 2>&1 &
    pids+=($!)
  done
  statut=0
  for pid in "${pids[@]}"; do wait "$pid" || statut=1; done
  executions=$(awk '/stat::number_of_executed_units/ {s += $2} END {print s + 0}' "$journaux"/*.log)
  printf '%s : %d exécutions en %d s par %d processus, %d par seconde\n' "$cible" "$executions" \
    "$secondes" "$processus" $((executions / secondes))
  if [ $statut != 0 ]; then
    echo "$cible : faute trouvée, voir $journaux/ et $fautes/" >&2
    grep -h -m1 -E 'propriété violée|ERROR: |SUMMARY' "$journaux"/*.log >&2 || true
    exit 1
  fi

  # Couverture : chaque entrée des deux corpus passe une fois.
  rm -f "$couverture/$cible"-*.profraw
  LLVM_PROFILE_FILE="$couverture/$cible-%p.profraw" "$couverture/fuzz_$cible" -runs=0 \
    "$travail" "$racine/tests/fuzz/corpus/$cible" >/dev/null 2>&1
  llvm-profdata merge -sparse "$couverture/$cible"-*.profraw -o "$couverture/$cible.profdata"
  llvm-cov report "$couverture/fuzz_$cible" -instr-profile="$couverture/$cible.profdata" \
    "$racine/src" | awk -v cible="$cible" '
      /^TOTAL/ {printf "%s : %d lignes de src/ couvertes sur %d (%s)\n", cible, $8 - $9, $8, $10}'
  objets+=(-object "$couverture/fuzz_$cible")
done

# Toutes les cibles ensemble, sur tout ce que src/ compte de lignes.
profils=()
for cible in $cibles; do profils+=("$couverture/$cible.profdata"); done
llvm-profdata merge -sparse "${profils[@]}" -o "$couverture/ensemble.profdata"
llvm-cov report "${objets[@]:1}" -instr-profile="$couverture/ensemble.profdata" "$racine/src" 2>/dev/null |
  awk '/^TOTAL/ {printf "ensemble : %d lignes de src/ couvertes sur %d (%s)\n", $8 - $9, $8, $10}'
llvm-cov report "${objets[@]:1}" -instr-profile="$couverture/ensemble.profdata" "$racine/src" \
  >"$couverture/ensemble.txt" 2>/dev/null
echo "détail par fichier : $couverture/ensemble.txt"
