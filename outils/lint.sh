#!/usr/bin/env bash
# Contrôle du code : mise en forme (clang-format), couches (outils/couches.sh)
# et analyse (clang-tidy) des sources du programme et des essais, avec la construction build/
# (compile_commands.json, où la configuration met aussi les essais).
set -euo pipefail
cd "$(dirname "$0")/.."
./outils/dependances.sh lint
./outils/dependances.sh essais
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp')
clang-format --dry-run --Werror "${sources[@]}"
./outils/couches.sh
cmake --preset release -DBUILD_TESTING=ON >/dev/null
# Une unité par processus : clang-tidy est lent, les cœurs (JOBS, tous par
# défaut) se partagent le travail.
git ls-files 'src/*.cpp' 'tests/*.cpp' |
  xargs -P "${JOBS:-$(nproc)}" -n 1 clang-tidy -p build --quiet 2> >(grep -v "warnings generated" >&2)
echo "lint : aucun écart"
