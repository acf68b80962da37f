#!/usr/bin/env bash
# Vérifie les outils de construction et d'essai ; en root sur Debian, installe
# ce qui manque depuis les paquets Debian.
set -euo pipefail

manque=()
command -v cmake >/dev/null || manque+=(cmake)
command -v g++ >/dev/null || manque+=(g++)
command -v make >/dev/null || manque+=(make)
if [ "${1:-}" = essais ] && [ ! -f /usr/include/gtest/gtest.h ]; then
  manque+=(libgtest-dev)
fi
[ ${#manque[@]} -eq 0 ] && exit 0

if [ "$(id -u)" = 0 ] && command -v apt-get >/dev/null; then
  echo "Installation de : ${manque[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq
  apt-get install -y -qq "${manque[@]}" >/dev/null
  exit 0
fi
echo "Il manque : ${manque[*]}" >&2
echo "Installez-les, par exemple : sudo apt-get install ${manque[*]}" >&2
exit 1
