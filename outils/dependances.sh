#!/usr/bin/env bash
# Vérifie les outils de construction (et, selon l'argument, ceux des essais, du
# paquet, du contrôle du code ou des mesures) ; en root sur Debian, installe ce
# qui manque depuis les paquets Debian.
set -euo pipefail

manque=()
command -v cmake >/dev/null || manque+=(cmake)
command -v g++ >/dev/null || manque+=(g++)
command -v make >/dev/null || manque+=(make)
case "${1:-}" in
  essais)
    [ -f /usr/include/gtest/gtest.h ] || manque+=(libgtest-dev)
    ;;
  paquet)
    command -v dpkg-shlibdeps >/dev/null || manque+=(dpkg-dev)
    ;;
  lint)
    command -v clang-tidy >/dev/null || manque+=(clang-tidy)
    command -v clang-format >/dev/null || manque+=(clang-format)
    ;;
  bench)
    command -v hyperfine >/dev/null || manque+=(hyperfine)
    command -v valgrind >/dev/null || manque+=(valgrind)
    [ -x /usr/bin/time ] || manque+=(time)
    command -v strace >/dev/null || manque+=(strace)
    command -v python3 >/dev/null || manque+=(python3)
    ;;
esac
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
