#!/usr/bin/env bash
# Mesure du démarrage (une entrée vide) et du travail principal : deux longues
# sessions tapées d'avance, sur un catalogue et un registre pleins. Temps
# (médiane et dispersion), pic de mémoire et nombre d'instructions sous
# callgrind, qui ne dépend pas de la charge de la machine. Puis les chiffres
# du paquet que make package vient de faire (tailles, dépendances). Le tout
# s'écrit comme dans docs/performance.md (4 293 719, 3,43 ms), précédé du
# commit mesuré et de la machine : de quoi y recopier le bloc tel quel.
set -euo pipefail
cd "$(dirname "$0")/.."
./outils/dependances.sh bench

programme="$PWD/build/magasin"
travail=$(mktemp -d)
trap 'rm -rf "$travail"' EXIT
repetitions=${REPETITIONS:-20}

# --- Données : 100 articles, 100 clients, mot de passe « magasin ». ---------
mkdir -p "$travail/plein/donnee" "$travail/vide/donnee"
for i in $(seq 1 100); do
  printf '\t %d\t  %d.25\t %d.50\t %d.99\n' $((1000 + i)) $((i % 7 + 1)) $((i % 5 + 1)) $((i % 40 + 1))
done >"$travail/plein/donnee/articles.txt"
for i in $(seq 1 100); do printf '%d %d.50 0\n' "$i" $((i % 30)); done >"$travail/plein/donnee/client.txt"
printf 'pdjdvlq 3' >"$travail/plein/donnee/mdp.txt"
cp "$travail/plein/donnee/client.txt" "$travail/plein/donnee/mdp.txt" "$travail/vide/donnee/"
: >"$travail/vide/donnee/articles.txt"

# --- Visite : 100 ajouts (chacun suivi de son récapitulatif), 100 changements
# de quantité, 50 suppressions (chacune suivie du récapitulatif), une remise à
# zéro et le passage en caisse, avec un budget et des limites dépassés.
{
  printf '2\n42\n1\n500\n300\n200\n'
  for i in $(seq 1 100); do printf '3\n%d\n%d\n' $((1000 + i)) $((i % 4 + 1)); done
  for i in $(seq 1 100); do printf '5\n%d\n%d\n' $((1000 + i)) $((i % 3 + 2)); done
  for i in $(seq 1 50); do printf '4\n%d\n' $((1000 + 2 * i)); done
  printf '6\n9\n1\n5\n'
} >"$travail/visite.txt"

# --- Responsable : 100 ajouts, 100 modifications, 100 suppressions, sortie. --
{
  printf '1\nmagasin\n'
  for i in $(seq 1 100); do printf '5\n%d\n%d.5\n%d.25\n%d.75\n' $((2000 + i)) $((i % 9 + 1)) $((i % 4 + 1)) $((i % 50 + 1)); done
  for i in $(seq 1 100); do printf '7\n%d\n%d.5\n%d.5\n%d.5\n' $((2000 + i)) $((i % 3 + 1)) $((i % 6 + 1)) $((i % 20 + 1)); done
  for i in $(seq 1 100); do printf '6\n%d\n' $((2000 + i)); done
  printf '12\n'
} >"$travail/responsable.txt"

# --- Démarrage : entrée vide, le choix de l'interface s'affiche et c'est fini.
: >"$travail/demarrage.txt"

# Chaque exécution repart de données neuves.
lancer() { # dossier-modele entree
  rm -rf "$travail/essai" && cp -R "$travail/$1" "$travail/essai"
  (cd "$travail/essai" && "$programme" <"$travail/$2" >/dev/null 2>&1)
}
export -f lancer
export programme travail

mesurer() { # nom dossier-modele entree
  local nom=$1 modele=$2 entree=$3
  lancer "$modele" "$entree"
  local octets lignes
  octets=$(cd "$travail/essai" && rm -rf donnee && cp -R "$travail/$modele/donnee" . &&
    "$programme" <"$travail/$entree" 2>/dev/null | wc -c)
  lignes=$(cd "$travail/essai" && rm -rf donnee && cp -R "$travail/$modele/donnee" . &&
    "$programme" <"$travail/$entree" 2>/dev/null | wc -l)
  hyperfine --style none --warmup 3 --runs "$repetitions" --export-json "$travail/$nom.json" \
    --prepare "rm -rf '$travail/essai' && cp -R '$travail/$modele' '$travail/essai'" \
    "cd '$travail/essai' && '$programme' <'$travail/$entree' >/dev/null 2>&1" >/dev/null 2>&1
  local temps
  temps=$(python3 - "$travail/$nom.json" "$repetitions" <<'EOF'
import json, sys, statistics
r = json.load(open(sys.argv[1]))["results"][0]
t = [x * 1000 for x in r["times"]]
f = lambda x: f"{x:.2f}".replace(".", ",")
print(f"{f(statistics.median(t))} ms (médiane de {sys.argv[2]} ; min {f(min(t))}, "
      f"max {f(max(t))}, écart-type {f(statistics.stdev(t))})")
EOF
)
  rm -rf "$travail/essai" && cp -R "$travail/$modele" "$travail/essai"
  local memoire
  memoire=$(cd "$travail/essai" && /usr/bin/time -f '%M' "$programme" <"$travail/$entree" 2>&1 >/dev/null | tail -n 1)
  rm -rf "$travail/essai" && cp -R "$travail/$modele" "$travail/essai"
  local instructions
  instructions=$(cd "$travail/essai" && valgrind --tool=callgrind --callgrind-out-file=/dev/null \
    "$programme" <"$travail/$entree" 2>&1 >/dev/null | sed -n 's/.*Collected : \([0-9]*\).*/\1/p')
  local ecritures
  rm -rf "$travail/essai" && cp -R "$travail/$modele" "$travail/essai"
  ecritures=$(cd "$travail/essai" && strace -f -e trace=write -o "$travail/strace.txt" \
    "$programme" <"$travail/$entree" >/dev/null 2>&1; grep -c '^[0-9]* *write(1,' "$travail/strace.txt" || true)
  printf '| %s | %s | %s | %s Kio | %s | %s octets, %s lignes |\n' "$nom" "$temps" \
    "$(grouper "$instructions")" "$(grouper "$memoire")" "$ecritures" "$(grouper "$octets")" \
    "$(grouper "$lignes")"
}

# 1234567 -> 1 234 567, comme le veut l'usage français.
grouper() {
  local reste=$1 groupes=""
  while [ ${#reste} -gt 3 ]; do
    groupes=" ${reste: -3}$groupes"
    reste=${reste:0:${#reste}-3}
  done
  echo "$reste$groupes"
}

cache() { sed -n "s/^$1:[A-Z]*=//p" build/CMakeCache.txt; }
type=$(cache CMAKE_BUILD_TYPE)
options=$(cache "CMAKE_CXX_FLAGS_${type^^}")
commit=$(git log -1 --format='%h du %cs' 2>/dev/null || echo "inconnu (hors d'un dépôt git)")
[ -z "$(git status --porcelain 2>/dev/null)" ] || commit+=", avec des changements non enregistrés"
echo "Mesuré au commit $commit, sur $(nproc) cœurs, Linux $(uname -r | cut -d- -f1)," \
  "$("$(cache CMAKE_CXX_COMPILER)" --version | head -n 1)," \
  "construction \`release\` ($type : \`${options% -DNDEBUG}\`)."
echo
echo "| session | temps réel | instructions (callgrind) | pic de mémoire | écritures sur la sortie | sortie |"
echo "|---|---|---|---|---|---|"
mesurer demarrage vide demarrage.txt
mesurer visite plein visite.txt
mesurer responsable vide responsable.txt

# --- Le paquet : ce que make package vient de faire. ------------------------
paquet=$(ls build/magasin_*.deb)
dpkg-deb -x "$paquet" "$travail/paquet"
echo
echo "| | taille |"
echo "|---|---|"
echo "| \`build/magasin\`, avec ses symboles de mise au point | $(grouper "$(stat -c %s build/magasin)") octets |"
echo "| \`/usr/bin/magasin\` du paquet, sans symboles | $(grouper "$(stat -c %s "$travail/paquet/usr/bin/magasin")") octets |"
echo "| le paquet, \`${paquet##*/}\` | $(grouper "$(stat -c %s "$paquet")") octets |"
echo "| taille installée (\`Installed-Size\`) | $(grouper "$(dpkg-deb -f "$paquet" Installed-Size)") Kio |"
echo
echo "Dépendances du paquet (\`Depends\`, de \`dpkg-shlibdeps\`) : \`$(dpkg-deb -f "$paquet" Depends)\`."
