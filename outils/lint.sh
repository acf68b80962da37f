#!/usr/bin/env bash
# Contrôle du code : mise en forme (clang-format) des sources du programme et
# des essais, analyse (clang-tidy) des sources du programme seulement, avec la
# construction build/ (compile_commands.json).
set -euo pipefail
cd "$(dirname "$0")/.."
./outils/dependances.sh lint
mapfile -t sources < <(git ls-files 'src/*.cpp' 'src/*.hpp' 'tests/*.cpp' 'tests/*.hpp')
clang-format --dry-run --Werror "${sources[@]}"
mapfile -t unites < <(git ls-files 'src/*.cpp')
clang-tidy -p build --quiet "${unites[@]}" 2> >(grep -v "warnings generated" >&2)
echo "lint : aucun écart"
