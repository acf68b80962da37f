#!/usr/bin/env bash
# semer.sh RECOLTE : fait des lancements récoltés par recolte.sh des entrées
# pour chaque cible, puis les réduit dans tests/fuzz/corpus/ (libFuzzer
# -merge=1 ne garde que ce qui ajoute de la couverture). build-fuzz/ doit être
# construit.
set -euo pipefail
cd "$(dirname "$0")/../.."
racine=$PWD
recolte=$1
graines=$(mktemp -d)
trap 'rm -rf "$graines"' EXIT
mkdir -p "$graines"/{nombres,fichiers,sessions}
n=0
for lancement in "$recolte"/lancement-*; do
  n=$((n + 1))
  # Nombres : la saisie, lue par la console en "%d" seulement, puis en sortes
  # mêlées ; une saisie de plusieurs mégaoctets ne leur apprend rien de plus.
  taille=$(stat -c %s "$lancement/entree" 2>/dev/null || echo 0)
  if [ "$taille" -gt 0 ] && [ "$taille" -le 8192 ]; then
    { printf '\001\000'; cat "$lancement/entree"; } >"$graines/nombres/$n-d"
    { printf '\003\311'; cat "$lancement/entree"; } >"$graines/nombres/$n-m"
    # Sessions : la même saisie sur les données d'exemple.
    { printf '\000'; cat "$lancement/entree"; } >"$graines/sessions/$n"
  fi
  # Fichiers : les mêmes octets lus par les chargements, des deux tables.
  [ -f "$lancement/articles.txt" ] && { printf '\000'; cat "$lancement/articles.txt"; } >"$graines/fichiers/$n-a"
  [ -f "$lancement/client.txt" ] && { printf '\001'; cat "$lancement/client.txt"; } >"$graines/fichiers/$n-c"
  [ -f "$lancement/articles.txt" ] && { printf '\000\000'; cat "$lancement/articles.txt"; } >"$graines/nombres/$n-f"
done
for cible in nombres fichiers sessions; do
  mkdir -p "tests/fuzz/corpus/$cible"
  "$racine/build-fuzz/tests/fuzz/fuzz_$cible" -merge=1 "$racine/tests/fuzz/corpus/$cible" \
    "$graines/$cible" 2>&1 | grep -E '^MERGE-OUTER: [0-9]+ new files'
done
