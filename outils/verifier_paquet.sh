#!/usr/bin/env bash
# Vérifie ce que reçoit l'utilisateur d'une construction déjà faite : une
# installation comme celle de make install dans un DESTDIR jetable (fichiers,
# dossiers et droits, pages de manuel, données d'exemple, un premier magasin
# ouvert comme le dit la page de manuel), puis make uninstall, puis le paquet
# Debian (fichiers, dossiers et droits, champs de contrôle, le même d'une
# seconde construction sous un autre masque, lintian).
#   outils/verifier_paquet.sh build
# Chaque écart est dit ; le statut est 1 s'il y en a un.
set -euo pipefail
cd "$(dirname "$0")/.."

construction=${1:?dossier de construction attendu (build, build-ci...)}
jetable=$(mktemp -d)
trap 'rm -rf "$jetable"' EXIT

ecarts=0
ecart() {
  echo "paquet : $*" >&2
  ecarts=$((ecarts + 1))
}

version=$(sed -n 's/^set(CPACK_PACKAGE_VERSION "\(.*\)")$/\1/p' "$construction/CPackConfig.cmake")
architecture=$(dpkg --print-architecture)

# Ce qui doit être installé, sous le préfixe, avec ses droits, dossiers
# compris ; avec « paquet », aussi ce que seul le paquet installe. La liste
# est écrite ici, pas tirée de CMakeLists.txt : une ligne install() qui
# disparaît doit se voir.
attendus() {
  local dossier exemple
  for dossier in bin share share/doc share/doc/magasin share/doc/magasin/examples \
    share/doc/magasin/examples/donnee share/man share/man/fr share/man/fr/man1 share/man/man1; do
    echo "drwxr-xr-x $dossier"
  done
  echo "-rwxr-xr-x bin/magasin"
  echo "-rw-r--r-- share/doc/magasin/changelog.gz"
  echo "-rw-r--r-- share/doc/magasin/copyright"
  for exemple in exemple/donnee/*; do
    echo "-rw-r--r-- share/doc/magasin/examples/donnee/${exemple##*/}"
  done
  echo "-rw-r--r-- share/man/fr/man1/magasin.1.gz"
  echo "-rw-r--r-- share/man/man1/magasin.1.gz"
  if [ "${1:-}" = paquet ]; then
    echo "drwxr-xr-x share/lintian"
    echo "drwxr-xr-x share/lintian/overrides"
    echo "-rw-r--r-- share/lintian/overrides/magasin"
  fi
}

comparer() { # titre attendu obtenu
  if ! diff -u --label attendu --label obtenu "$2" "$3" >"$jetable/ecart"; then
    ecart "$1 :"
    cat "$jetable/ecart" >&2
  fi
}

# --- make install dans un DESTDIR jetable -----------------------------------
# Sous umask 077 : les droits installés n'en dépendent pas.
racine=$jetable/racine
prefixe=$racine/usr/local
(umask 077 && DESTDIR=$racine PREFIX=/usr/local ./outils/installer.sh "$construction") >/dev/null
attendus | LC_ALL=C sort -k2 >"$jetable/attendus"
(cd "$prefixe" && find . -mindepth 1 -printf '%M %P\n' | LC_ALL=C sort -k2) >"$jetable/installes"
comparer "fichiers et dossiers installés par make install" "$jetable/attendus" "$jetable/installes"

# La version du paquet est celle que la page de manuel dit, en pied de page.
grep -q "^\.TH MAGASIN 1 \"[^\"]*\" \"magasin ${version//./\\.}\" " docs/magasin.1 ||
  ecart "la ligne .TH de docs/magasin.1 ne donne pas la version $version"
for page in share/man/man1/magasin.1.gz share/man/fr/man1/magasin.1.gz; do
  [ -f "$prefixe/$page" ] || continue
  zcat "$prefixe/$page" | cmp -s - docs/magasin.1 || ecart "$page n'est pas docs/magasin.1 comprimée"
done
for exemple in exemple/donnee/*; do
  installe=$prefixe/share/doc/magasin/examples/donnee/${exemple##*/}
  [ -f "$installe" ] || continue
  cmp -s "$exemple" "$installe" || ecart "$installe n'est pas $exemple"
done
if [ -f "$prefixe/share/doc/magasin/changelog.gz" ]; then
  entete=$(zcat "$prefixe/share/doc/magasin/changelog.gz" | head -n 1)
  [ "$entete" = "magasin ($version) unstable; urgency=medium" ] ||
    ecart "le journal commence par « $entete », pas par la version $version"
fi

# Un premier magasin, comme le disent les premières lignes de la page de
# manuel : les données d'exemple copiées, le mot de passe donné, le choix 12.
# Rien ne change dans les données, réécrites à l'identique.
grep -qxF 'cp \-R /usr/share/doc/magasin/examples/donnee .' docs/magasin.1 ||
  ecart "docs/magasin.1 ne copie plus les données d'exemple depuis /usr/share/doc/magasin/examples/donnee"
if [ -x "$prefixe/bin/magasin" ] && [ -d "$prefixe/share/doc/magasin/examples/donnee" ]; then
  boutique=$jetable/boutique
  mkdir "$boutique"
  cp -R "$prefixe/share/doc/magasin/examples/donnee" "$boutique/"
  chmod 600 "$boutique/donnee/mdp.txt"
  statut=0
  (cd "$boutique" && printf '1\nmagasin\n12\n' | timeout 20 "$prefixe/bin/magasin") \
    >"$jetable/sortie" 2>"$jetable/erreur" || statut=$?
  [ $statut = 0 ] || ecart "le programme installé finit avec le statut $statut"
  [ ! -s "$jetable/erreur" ] || ecart "le programme installé écrit sur l'erreur standard : $(cat "$jetable/erreur")"
  if ! grep -qF 'Sauvegarde des articles effectuée.' "$jetable/sortie" ||
    ! grep -qF 'Sauvegarde des clients effectuée.' "$jetable/sortie"; then
    ecart "le programme installé n'ouvre pas l'interface responsable des données d'exemple avec le mot de passe magasin"
  fi
  for exemple in exemple/donnee/*; do
    cmp -s "$exemple" "$boutique/donnee/${exemple##*/}" || ecart "le premier magasin a changé ${exemple##*/}"
  done
fi
[ ! -f "$prefixe/bin/magasin" ] || cp "$prefixe/bin/magasin" "$jetable/magasin-installe"

# make uninstall retire tout ce que make install a posé, et les dossiers
# propres au programme ; seuls restent les dossiers communs, vides.
(DESTDIR=$racine PREFIX=/usr/local ./outils/installer.sh --retirer "$construction") >/dev/null
(cd "$prefixe" && find . -mindepth 1 \( ! -type d -o -name magasin -o -path '*/magasin/*' \) -printf '%P\n') \
  >"$jetable/restes"
[ ! -s "$jetable/restes" ] || ecart "make uninstall laisse : $(tr '\n' ' ' <"$jetable/restes")"

# --- Le paquet -------------------------------------------------------------
# Ses dates sont celles du dernier commit, comme pour make package ; les deux
# paquets comparés plus bas ont ainsi la même.
if [ -z "${SOURCE_DATE_EPOCH:-}" ]; then
  SOURCE_DATE_EPOCH=$(git log -1 --format=%ct 2>/dev/null || date +%s)
  export SOURCE_DATE_EPOCH
fi
if ! ./outils/faire_paquet.sh "$construction" >/dev/null; then
  ecart "cpack a échoué"
  exit 1
fi
paquet=$construction/magasin_${version}_${architecture}.deb
if [ ! -f "$paquet" ]; then
  ecart "pas de $paquet après cpack"
  exit 1
fi

{
  echo "drwxr-xr-x root/root usr"
  attendus paquet | sed 's| | root/root usr/|'
} | LC_ALL=C sort -k3 >"$jetable/attendus"
dpkg-deb -c "$paquet" | awk '{ sub(/^\.\//, "", $6); sub(/\/$/, "", $6); print $1, $2, $6 }' |
  LC_ALL=C sort -k3 >"$jetable/contenu"
comparer "fichiers et dossiers du paquet (dpkg-deb -c)" "$jetable/attendus" "$jetable/contenu"
if [ -f "$jetable/magasin-installe" ]; then
  dpkg-deb --fsys-tarfile "$paquet" | tar -xOf - ./usr/bin/magasin | cmp -s - "$jetable/magasin-installe" ||
    ecart "le programme de make install n'est pas celui du paquet"
fi

champ() { # nom valeur attendue
  local valeur
  valeur=$(dpkg-deb -f "$paquet" "$1")
  [ "$valeur" = "$2" ] || ecart "champ $1 : « $valeur » au lieu de « $2 »"
}
champ Package magasin
champ Version "$version"
champ Architecture "$architecture"
champ Maintainer "Équipe magasin <magasin@localhost>"
champ Section misc
champ Priority optional
[[ $(dpkg-deb -f "$paquet" Depends) == *libc6* ]] || ecart "champ Depends sans libc6"
description=$(dpkg-deb -f "$paquet" Description)
[ "$(head -n 1 <<<"$description")" = "catalogue, clients et caisse d'un petit magasin, en console" ] ||
  ecart "résumé du champ Description : « $(head -n 1 <<<"$description") »"
[ "$(wc -l <<<"$description")" -ge 3 ] || ecart "champ Description sans description longue"

# --- La reproductibilité --------------------------------------------------------
# Le même paquet, octet pour octet, d'une seconde construction : une copie des
# sources ailleurs, un autre dossier de construction, même type et même
# compilateur, et tout, de la copie au paquet, sous umask 077 (les sources
# copiées prennent elles aussi les droits du masque). Un chemin, une date, un
# ordre ou des droits qui dépendent de la fabrication s'y voient.
cache() { sed -n "s/^$1:[A-Z]*=//p" "$construction/CMakeCache.txt"; }
mkdir "$jetable/copie"
seconde=$jetable/copie/seconde-construction
if (
  umask 077
  git ls-files -z --cached --others --exclude-standard |
    tar --null --files-from=- -cf - | tar -xf - --no-same-permissions -C "$jetable/copie"
  cmake -S "$jetable/copie" -B "$seconde" -DCMAKE_BUILD_TYPE="$(cache CMAKE_BUILD_TYPE)" \
    -DCMAKE_CXX_COMPILER="$(cache CMAKE_CXX_COMPILER)" -DBUILD_TESTING=OFF &&
    cmake --build "$seconde" -j "${JOBS:-$(nproc)}" --target magasin manuel journal &&
    ./outils/faire_paquet.sh "$seconde"
) >"$jetable/seconde" 2>&1; then
  empreinte=$(sha256sum <"$paquet")
  if [ "$(sha256sum <"$seconde/${paquet##*/}")" != "$empreinte" ]; then
    ecart "une seconde construction, sous umask 077, ne donne pas le même paquet :"
    # Les membres de l'archive ar, puis chaque fichier et dossier avec ses
    # droits, puis leur contenu.
    for cote in premier second; do
      [ $cote = premier ] && deb=$paquet || deb=$seconde/${paquet##*/}
      mkdir "$jetable/$cote"
      ar tv "$deb" >"$jetable/$cote.ar"
      dpkg-deb -c "$deb" >"$jetable/$cote.liste"
      dpkg-deb -R "$deb" "$jetable/$cote/arbre"
    done
    diff --label premier --label second "$jetable/premier.ar" "$jetable/second.ar" >&2 || true
    diff --label premier --label second "$jetable/premier.liste" "$jetable/second.liste" >&2 || true
    diff -rq "$jetable/premier/arbre" "$jetable/second/arbre" | sed "s|$jetable/||g" >&2 || true
  fi
else
  cat "$jetable/seconde" >&2
  ecart "la seconde construction a échoué"
fi

# --- Le durcissement ----------------------------------------------------------
# Les options de compilation de dpkg-buildflags (tout le durcissement :
# hardening=+all) sont toutes dans celle du programme, hors de -g et -O2,
# celles du type de construction, et de -ffile-prefix-map, propre au dossier
# (la seconde construction, ci-dessus, montre qu'il est là).
compilation=$(grep -E '"command": .*/src/main\.cpp"' "$construction/compile_commands.json" | head -n 1)
for option in $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CPPFLAGS) \
  $(DEB_BUILD_MAINT_OPTIONS=hardening=+all dpkg-buildflags --get CXXFLAGS); do
  case $option in -g | -O2 | -ffile-prefix-map=*) continue ;; esac
  [[ " $compilation " == *" $option "* ]] || ecart "le programme est compilé sans $option, que donne dpkg-buildflags"
done

# hardening-check sur le programme du paquet. L'éditeur de liens ne marque un
# programme IBT, SHSTK (le contrôle du flot) que si tous ses morceaux le sont :
# sur Debian 12, les fichiers de démarrage de la glibc (Scrt1.o, crti.o,
# crtn.o) ne le sont pas, et aucun programme lié ici ne l'est, /usr/bin/ls pas
# plus. Un programme vide compilé avec -fcf-protection le montre, et ld nomme
# les fichiers fautifs. Le marquage ne se demande alors qu'aux objets du
# programme : un -fcf-protection perdu s'y voit encore.
dpkg-deb -x "$paquet" "$jetable/deballe"
installe=$jetable/deballe/usr/bin/magasin
compilateur=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$construction/CMakeCache.txt")
durcissement=()
controle_du_flot=""
echo 'int main() { return 0; }' >"$jetable/sonde.cpp"
if ! "$compilateur" -fcf-protection -c "$jetable/sonde.cpp" -o "$jetable/sonde.o" 2>/dev/null; then
  # Pas de x86 : rien à marquer.
  durcissement+=(--nocfprotection)
elif { "$compilateur" "$jetable/sonde.o" -o "$jetable/sonde" -Wl,-z,cet-report=warning 2>"$jetable/sonde-ld" ||
  "$compilateur" "$jetable/sonde.o" -o "$jetable/sonde" 2>"$jetable/sonde-ld"; } &&
  ! readelf -n "$jetable/sonde" | grep -q 'IBT, SHSTK'; then
  durcissement+=(--nocfprotection)
  fautifs=$(sed -n 's|^.*/\([^/:]*\): warning: missing IBT and SHSTK properties$|\1|p' "$jetable/sonde-ld" |
    tr '\n' ' ')
  objets=$(find "$construction/CMakeFiles" -path '*/CMakeFiles/magasin*.dir/*' -name '*.o' | LC_ALL=C sort)
  [ -n "$objets" ] || ecart "aucun objet du programme dans $construction/CMakeFiles"
  for objet in $objets; do
    readelf -n "$objet" | grep -q 'IBT, SHSTK' ||
      ecart "${objet#"$construction"/} n'a pas la marque IBT, SHSTK (compilé sans -fcf-protection ?)"
  done
  controle_du_flot=" (contrôle du flot : les $(wc -w <<<"$objets") objets du programme marqués IBT, SHSTK ;"
  controle_du_flot+=" le programme lié ne l'est pas, faute de la marque dans ${fautifs:-les fichiers de démarrage}"
  controle_du_flot=${controle_du_flot% }")"
fi
if ! hardening-check "${durcissement[@]}" "$installe" >"$jetable/durci" 2>&1; then
  ecart "hardening-check :"
  cat "$jetable/durci" >&2
fi
# hardening-check ne reconnaît que la boucle de sondage de alloca : les grands
# cadres de pile se sondent page par page (sub rsp,0x1000 puis or [rsp],0).
if grep -q 'Stack clash protection: unknown' "$jetable/durci" && [ "$architecture" = amd64 ]; then
  objdump -d -M intel --no-show-raw-insn "$installe" |
    awk '/\tsub +rsp,0x1000$/ { sous = 1; next } sous && /\tor +QWORD PTR \[rsp\],0x0$/ { n++ } { sous = 0 }
         END { exit n == 0 }' ||
    ecart "aucun sondage de la pile (-fstack-clash-protection) dans $installe"
fi

# lintian : rien, ni erreur ni avertissement ni information, sauf l'adresse
# provisoire du projet (magasin@localhost, dans le champ Maintainer et dans le
# journal) et ce qu'accepte paquet/magasin.lintian-overrides, chaque fois avec
# sa raison.
tolerees='^E: magasin: bogus-mail-host(-in-debian-changelog)? (Maintainer )?magasin@localhost( |$)'
statut=0
lintian --fail-on none --display-info "$paquet" >"$jetable/lintian" 2>"$jetable/lintian-erreur" || statut=$?
if [ $statut != 0 ]; then
  cat "$jetable/lintian-erreur" >&2
  ecart "lintian a échoué (statut $statut)"
fi
if grep -E '^[EWI]: ' "$jetable/lintian" | grep -vE "$tolerees" >"$jetable/lintian-ecarts"; then
  ecart "lintian :"
  cat "$jetable/lintian-ecarts" >&2
fi

if [ $ecarts != 0 ]; then
  echo "paquet : $ecarts écart(s) dans $paquet ou son installation" >&2
  exit 1
fi
echo "paquet : make install, make uninstall et $paquet vérifiés ; reproductible (sha256 ${empreinte%% *}, d'une seconde construction ailleurs, sous umask 077) ; durcissement : hardening-check sans écart$controle_du_flot ; lintian : adresse provisoire seule"
