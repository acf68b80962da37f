#!/usr/bin/env bash
# Vérifie les outils de construction (et, selon l'argument, ceux des essais, du
# paquet, de la construction clang, du contrôle du code, des mesures ou des
# coupures de courant). En root sur Debian, dit ce qui manque et pourquoi,
# l'installe depuis les paquets Debian, puis vérifie de nouveau : ce qui reste
# introuvable après l'installation arrête tout, en le disant.
#   outils/dependances.sh [essais|paquet|clang|lint|bench|fuzz|coupure]
set -euo pipefail

besoin=${1:-}
case "$besoin" in
  essais) pour="les essais" ;;
  paquet) pour="le paquet Debian et sa vérification" ;;
  clang) pour="la construction clang et ses essais" ;;
  lint) pour="le contrôle du code" ;;
  bench) pour="les mesures" ;;
  fuzz) pour="les cibles de libFuzzer" ;;
  coupure)
    pour="les coupures de courant dans une machine virtuelle"
    # Les outils des systèmes de fichiers sont dans /usr/sbin, que le PATH
    # d'un utilisateur n'a pas toujours.
    PATH="$PATH:/usr/sbin:/sbin"
    ;;
  *) pour="la construction" ;;
esac

# Paquets Debian manquants, et pour chacun ce qui n'a pas été trouvé.
manque=()
declare -A introuvable=()

absent() { # paquet description
  manque+=("$1")
  introuvable[$1]=$2
}

commande() { # commande paquet
  command -v "$1" >/dev/null || absent "$2" "la commande $1 (PATH : $PATH)"
}

# GoogleTest est cherché comme le fera la construction : par find_package de
# CMake, avec le compilateur, dans un petit projet jetable.
googletest() {
  command -v cmake >/dev/null && command -v g++ >/dev/null || return 0
  local sonde
  sonde=$(mktemp -d)
  cat >"$sonde/CMakeLists.txt" <<'EOF'
cmake_minimum_required(VERSION 3.25)
project(sonde CXX)
find_package(GTest REQUIRED)
EOF
  cmake -S "$sonde" -B "$sonde/construction" >/dev/null 2>&1 ||
    absent libgtest-dev "GoogleTest, par find_package(GTest) de CMake"
  rm -rf "$sonde"
}

# libFuzzer est cherché comme le fera la construction : un programme lié par
# clang++ -fsanitize=fuzzer.
libfuzzer() {
  command -v clang++ >/dev/null || return 0
  local sonde
  sonde=$(mktemp -d)
  cat >"$sonde/cible.cpp" <<'EOF'
#include <cstddef>
#include <cstdint>
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t*, std::size_t) { return 0; }
EOF
  clang++ -fsanitize=fuzzer,address,undefined "$sonde/cible.cpp" -o "$sonde/cible" >/dev/null 2>&1 ||
    absent libclang-rt-14-dev "libFuzzer, par clang++ -fsanitize=fuzzer"
  rm -rf "$sonde"
}

# Un noyau de /boot que qemu peut démarrer, avec les modules du disque virtio
# et de vfat (ext4 est dans tout noyau Debian, intégré ou en module).
noyau() {
  local vmlinuz version
  for vmlinuz in /boot/vmlinuz-*; do
    version=${vmlinuz#/boot/vmlinuz-}
    [ -r "$vmlinuz" ] && grep -qE '/virtio_blk\.ko' "/lib/modules/$version/modules.dep" 2>/dev/null &&
      grep -qE '/vfat\.ko' "/lib/modules/$version/modules.dep" && return 0
  done
  absent linux-image-cloud-amd64 "un noyau lisible dans /boot, avec les modules virtio_blk et vfat"
}

verifier() {
  manque=()
  introuvable=()
  commande cmake cmake
  commande g++ g++
  commande make make
  case "$besoin" in
    essais)
      googletest
      # Les pannes du disque s'injectent par strace ; setpriv joue l'utilisateur ordinaire.
      commande strace strace
      commande setpriv util-linux
      # Ctrl-Z et fg sous les deux shells de job control de Debian.
      commande bash bash
      commande dash dash
      ;;
    paquet)
      commande dpkg-shlibdeps dpkg-dev
      commande lintian lintian
      # Le durcissement du programme installé, vu comme Debian le vérifie.
      commande hardening-check devscripts
      ;;
    clang)
      commande clang++ clang
      googletest
      commande valgrind valgrind
      ;;
    lint)
      commande clang-tidy clang-tidy
      commande clang-format clang-format
      ;;
    fuzz)
      commande clang++ clang
      commande llvm-profdata llvm
      commande llvm-cov llvm
      libfuzzer
      ;;
    bench)
      commande hyperfine hyperfine
      commande valgrind valgrind
      [ -x /usr/bin/time ] || absent time "/usr/bin/time"
      commande strace strace
      commande python3 python3
      ;;
    coupure)
      # Une machine virtuelle (qemu, un noyau Debian, busybox), et de quoi
      # faire ses disques et les lire sans les monter : mkfs.ext4, e2fsck et
      # debugfs, mkfs.vfat et fsck.vfat, mcopy, mmd et mdir.
      commande qemu-system-x86_64 qemu-system-x86
      commande busybox busybox-static
      commande debugfs e2fsprogs
      commande fsck.vfat dosfstools
      commande mcopy mtools
      noyau
      ;;
  esac
}

# De devscripts, seul hardening-check sert : sans les quelque 190 paquets
# qu'il recommande. De qemu, ni l'interface graphique ni les micrologiciels
# UEFI ; du noyau, ni apparmor ni les micrologiciels du matériel.
sans_recommandes=" devscripts qemu-system-x86 linux-image-cloud-amd64 "

# Deux tours au plus : GoogleTest ne se cherche qu'une fois cmake et g++ là.
essayes=" "
for tour in 1 2; do
  verifier
  [ ${#manque[@]} -eq 0 ] && exit 0
  nouveaux=()
  for paquet in "${manque[@]}"; do
    [[ $essayes == *" $paquet "* ]] || nouveaux+=("$paquet")
  done
  [ ${#nouveaux[@]} -eq 0 ] && break
  if [ "$(id -u)" != 0 ] || ! command -v apt-get >/dev/null; then
    echo "Il manque, pour $pour :" >&2
    for paquet in "${manque[@]}"; do
      echo "  $paquet : ${introuvable[$paquet]}" >&2
    done
    echo "Installez-les, par exemple : sudo apt-get install ${manque[*]}" >&2
    exit 1
  fi
  echo "Il manque, pour $pour ; apt-get va installer :"
  for paquet in "${nouveaux[@]}"; do
    echo "  $paquet : ${introuvable[$paquet]}"
  done
  export DEBIAN_FRONTEND=noninteractive
  [ $tour = 1 ] && apt-get update -qq
  avec=()
  sans=()
  for paquet in "${nouveaux[@]}"; do
    if [[ $sans_recommandes == *" $paquet "* ]]; then sans+=("$paquet"); else avec+=("$paquet"); fi
  done
  [ ${#avec[@]} -eq 0 ] || apt-get install -y -qq "${avec[@]}" >/dev/null
  [ ${#sans[@]} -eq 0 ] || apt-get install -y -qq --no-install-recommends "${sans[@]}" >/dev/null
  essayes+="${nouveaux[*]} "
done

echo "Installés, mais toujours introuvables :" >&2
for paquet in "${manque[@]}"; do
  echo "  $paquet : ${introuvable[$paquet]}" >&2
done
echo "Corrigez l'environnement (PATH, chemins de CMake), puis relancez." >&2
exit 1
