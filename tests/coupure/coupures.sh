#!/usr/bin/env bash
# De vraies pannes de courant : une petite machine virtuelle (qemu, le noyau
# Debian de la machine hôte, busybox) joue les sessions de session.txt avec le
# programme sur un disque ext4 ou vfat, et qemu est tué (SIGKILL) à une invite
# ou à un moment au hasard. Le disque est ouvert avec cache=none : l'image
# tient exactement ce que le noyau de la machine a écrit, sans le cache de
# l'hôte. Après chaque coupure, l'image est vérifiée ici (e2fsck ou
# fsck.vfat), puis ses fichiers sont lus sans la monter (debugfs, mtools) et
# comparés à ce que donne ici la même entrée arrêtée au même point par une fin
# de saisie (Ctrl-D) : une attente enregistre ce qu'enregistrerait la fin de
# l'entrée.
#   tests/coupure/coupures.sh --binaire build/magasin --dossier build/coupure
#       [--court] [--tours N] [--hasard N] [--systemes "ext4 vfat"]
#       [--graine N] [--acceleration auto|kvm|tcg]
# Un tour coupe à chaque point (chaque invite, et la fin de chaque session),
# puis --hasard fois (10) à un moment au hasard, sur chaque système. --court :
# sur chacun, le premier point où une session a changé un fichier, la fin, et
# un moment au hasard. Statut : 0 si tout est conforme, 1 sinon, 77 (sauté,
# avec sa raison) quand il manque de quoi faire l'essai.
set -euo pipefail

ici=$(cd "$(dirname "$0")" && pwd)
sources=$(cd "$ici/../.." && pwd)
# Les outils des systèmes de fichiers sont dans /usr/sbin, que le PATH d'un
# utilisateur ordinaire n'a pas toujours.
export PATH="$PATH:/usr/sbin:/sbin"
export MTOOLS_SKIP_CHECK=1

binaire=
dossier=
court=0
tours=1
hasard=10
systemes="ext4 vfat"
graine=
acceleration=auto
while [ $# -gt 0 ]; do
  case $1 in
    --binaire) binaire=$2; shift ;;
    --dossier) dossier=$2; shift ;;
    --court) court=1 ;;
    --tours) tours=$2; shift ;;
    --hasard) hasard=$2; shift ;;
    --systemes) systemes=$2; shift ;;
    --graine) graine=$2; shift ;;
    --acceleration) acceleration=$2; shift ;;
    *) echo "coupures : option inconnue : $1" >&2; exit 2 ;;
  esac
  shift
done
if [ -z "$binaire" ] || [ -z "$dossier" ]; then
  echo "coupures : --binaire et --dossier sont demandés" >&2
  exit 2
fi
[[ $tours =~ ^[0-9]+$ && $hasard =~ ^[0-9]+$ ]] || {
  echo "coupures : --tours et --hasard prennent un entier" >&2
  exit 2
}
[ -z "$graine" ] || [[ $graine =~ ^[0-9]+$ ]] || {
  echo "coupures : --graine prend un entier" >&2
  exit 2
}
for systeme in $systemes; do
  case $systeme in ext4 | vfat) ;; *) echo "coupures : système inconnu : $systeme" >&2; exit 2 ;; esac
done
binaire=$(cd "$(dirname "$binaire")" && pwd)/$(basename "$binaire")
mkdir -p "$dossier"
dossier=$(cd "$dossier" && pwd)

sauter() {
  echo "coupures : sauté : $*"
  exit 77
}

# --- Ce qu'il faut sur l'hôte ------------------------------------------------
manque=()
for outil in qemu-system-x86_64:qemu-system-x86 busybox:busybox-static mkfs.ext4:e2fsprogs \
  e2fsck:e2fsprogs debugfs:e2fsprogs mkfs.vfat:dosfstools fsck.vfat:dosfstools \
  mcopy:mtools mmd:mtools mdir:mtools; do
  command -v "${outil%%:*}" >/dev/null || manque+=("${outil%%:*} (${outil#*:})")
done
[ ${#manque[@]} -eq 0 ] ||
  sauter "il manque ${manque[*]} ; en root, outils/dependances.sh coupure les installe"
[ -x "$binaire" ] || { echo "coupures : pas de programme $binaire" >&2; exit 1; }

# Les modules que demandent le disque et ses deux systèmes de fichiers ; ceux
# que le noyau a déjà en lui sont dans modules.builtin.
voulus="virtio_pci virtio_blk ext4 crc32c_generic vfat nls_cp437 nls_ascii nls_utf8"

# Le noyau le plus récent de /boot qui peut les charger : vmlinuz lisible,
# modules.dep fait par depmod, chaque module présent ou intégré.
noyau=
version=
raison_noyau="aucun /boot/vmlinuz-*"
while read -r candidat; do
  v=${candidat#/boot/vmlinuz-}
  modules=/lib/modules/$v
  if [ ! -r "$candidat" ]; then
    raison_noyau="$candidat n'est pas lisible"
  elif [ ! -r "$modules/modules.dep" ]; then
    raison_noyau="$modules/modules.dep manque"
  else
    absent=
    for m in $voulus; do
      grep -qE "(^|/)$m\.ko(\.[a-z]+)?(:|$)" "$modules/modules.dep" "$modules/modules.builtin" || absent+=" $m"
    done
    if [ -z "$absent" ]; then
      noyau=$candidat
      version=$v
      break
    fi
    raison_noyau="le noyau $v n'a pas les modules$absent"
  fi
done < <(find /boot -maxdepth 1 -name 'vmlinuz-*' 2>/dev/null | sort -rV)
[ -n "$noyau" ] ||
  sauter "pas de noyau pour la machine ($raison_noyau) ; en root, outils/dependances.sh coupure l'installe"

# cache=none ouvre l'image avec O_DIRECT, que tous les systèmes de fichiers n'acceptent pas.
if ! dd if=/dev/zero of="$dossier/sonde" bs=4096 count=1 oflag=direct status=none 2>/dev/null; then
  rm -f "$dossier/sonde"
  sauter "$dossier n'accepte pas O_DIRECT : l'image ne peut pas y être ouverte avec cache=none"
fi
rm -f "$dossier/sonde"

# --- Les sessions ------------------------------------------------------------
# Chaque point : une invite (le programme attend la réponse suivante) ou la fin
# d'une session. Pour chacun, sa session, les réponses déjà données dans la
# session, et ce qu'il est.
session_txt=$ici/session.txt
declare -a point_session point_reponses point_texte
declare -a reponses_de # les réponses de chaque session, une par ligne
sessions=0
points=0
finir_session() {
  point_session[points]=$sessions
  point_reponses[points]=$reponses
  point_texte[points]="fin de la session $sessions (${titre_session[sessions]})"
  points=$((points + 1))
}
declare -a titre_session
reponses=0
while IFS= read -r ligne; do
  case $ligne in
    '#'* | '') continue ;;
    ---*)
      [ $sessions -eq 0 ] || finir_session
      sessions=$((sessions + 1))
      titre_session[sessions]=$(sed 's/^--- *//; s/ :.*//' <<<"$ligne")
      reponses_de[sessions]=
      reponses=0
      continue
      ;;
  esac
  invite=${ligne%|*}
  point_session[points]=$sessions
  point_reponses[points]=$reponses
  point_texte[points]="invite « ${invite% } » de la session $sessions (${titre_session[sessions]}) après $reponses réponses"
  points=$((points + 1))
  reponses_de[sessions]+="${ligne##*|}"$'\n'
  reponses=$((reponses + 1))
done <"$session_txt"
[ $sessions -eq 0 ] || finir_session
dernier=$((points - 1))

# --- Ce que chaque point doit laisser : la même entrée, arrêtée là ----------
fichiers="articles.txt client.txt mdp.txt"
etats=$dossier/etats
rm -rf "$etats" "$dossier/travail"
mkdir -p "$etats/depart"
cp "$sources"/exemple/donnee/* "$etats/depart/"
chmod 600 "$etats/depart/mdp.txt"
jouer() { # session réponses destination
  local travail=$dossier/travail
  rm -rf "$travail"
  mkdir -p "$travail/donnee"
  cp -p "$avant/"* "$travail/donnee/" 2>/dev/null || true
  head -n "$2" <<<"${reponses_de[$1]}" | (cd "$travail" && "$binaire" >/dev/null 2>&1) || {
    echo "coupures : le programme a échoué ici, session $1 après $2 réponses" >&2
    exit 1
  }
  mkdir -p "$3"
  for f in $fichiers; do
    [ ! -e "$travail/donnee/$f" ] || cp "$travail/donnee/$f" "$3/$f"
  done
  rm -rf "$travail"
}
avant=$etats/depart
session_courante=1
for ((p = 0; p <= dernier; p++)); do
  s=${point_session[p]}
  if [ "$s" != "$session_courante" ]; then
    avant=$etats/$((p - 1))
    session_courante=$s
  fi
  jouer "$s" "${point_reponses[p]}" "$etats/$p"
done
etat_de() { # point (-1 : le départ)
  if [ "$1" -lt 0 ]; then echo "$etats/depart"; else echo "$etats/$1"; fi
}
pareil() { # fichier état-a état-b
  if [ -e "$2/$1" ] || [ -e "$3/$1" ]; then
    cmp -s "$2/$1" "$3/$1" 2>/dev/null
  fi
}

# --- La machine ---------------------------------------------------------------
machine=$dossier/machine
rm -rf "$machine"
racine=$machine/racine
mkdir -p "$racine/bin" "$racine/modules"
copier_avec_bibliotheques() { # programme chemin-dans-la-machine
  cp "$1" "$racine$2"
  # ldd dit d'un programme statique qu'il n'est pas dynamique : rien à copier.
  local bibliotheque
  for bibliotheque in $(ldd "$1" 2>/dev/null | grep -o '/[^ ]*' || true); do
    mkdir -p "$racine$(dirname "$bibliotheque")"
    cp -L "$bibliotheque" "$racine$bibliotheque"
  done
}
copier_avec_bibliotheques "$(command -v busybox)" /bin/busybox
copier_avec_bibliotheques "$binaire" /bin/magasin
# Chaque module après ceux dont il dépend, comme modprobe, une seule fois.
modules=/lib/modules/$version
: >"$racine/modules/ordre"
charger() {
  local chemin dependances d
  chemin=$(grep -E "(^|/)$1\.ko(\.[a-z]+)?:" "$modules/modules.dep" | head -n 1 || true)
  [ -n "$chemin" ] || return 0 # intégré au noyau
  dependances=${chemin#*:}
  chemin=${chemin%%:*}
  for d in $(tr ' ' '\n' <<<"$dependances" | tac); do
    charger "$(basename "${d%%.ko*}")"
  done
  grep -qxF "$(basename "$chemin")" "$racine/modules/ordre" && return 0
  cp "$modules/$chemin" "$racine/modules/"
  basename "$chemin" >>"$racine/modules/ordre"
}
for m in $voulus; do charger "$m"; done
cp "$ici/dans_la_machine.sh" "$racine/init"
chmod 755 "$racine/init"
cp "$session_txt" "$racine/session.txt"
(cd "$racine" && find . | busybox cpio -o -H newc -R 0:0 2>/dev/null) >"$machine/initramfs.cpio"

# Les deux disques, avec les données de départ dans donnee/.
mkdir -p "$machine/etage/donnee"
cp -p "$etats/depart/"* "$machine/etage/donnee/"
mkfs.ext4 -q -F -d "$machine/etage" "$machine/ext4.img" 32M >/dev/null
mkfs.vfat -F 32 -C "$machine/vfat.img" 65536 >/dev/null
mmd -i "$machine/vfat.img" ::/donnee
mcopy -i "$machine/vfat.img" "$machine/etage/donnee/"* ::/donnee/

qemu=
console=
lancer_machine() { # système arrêt accélération disque console
  local cpu=()
  [ "$3" = kvm ] && cpu=(-cpu host)
  # Pas de reste d'une machine précédente : ses lignes @@ passeraient pour celles-ci.
  rm -f "$5"
  qemu-system-x86_64 -accel "$3" "${cpu[@]}" -m 256 -nodefaults -no-user-config -display none \
    -no-reboot -kernel "$noyau" -initrd "$machine/initramfs.cpio" \
    -append "console=ttyS0 quiet loglevel=3 panic=-1 coupure_fs=$1 coupure_arret=$2" \
    -serial "file:$5" -drive "file=$4,format=raw,if=virtio,cache=none" \
    </dev/null >"$5.qemu" 2>&1 &
  qemu=$!
  console=$5
}
couper() { # la panne : qemu tué net
  kill -9 "$qemu" 2>/dev/null || true
  wait "$qemu" 2>/dev/null || true
  qemu=
}
# Interrompu, le script ne laisse pas de machine derrière lui.
trap '[ -z "$qemu" ] || couper' EXIT
trap 'exit 143' TERM INT HUP

# Attend une ligne @@ de la console (motif grep), au plus $2 secondes. 0 :
# vue ; 1 : la machine a dit une erreur ou s'est arrêtée ; 2 : délai passé.
attendre_ligne() {
  local fin=$((SECONDS + $2))
  while :; do
    grep -aq "^@@$1" "$console" 2>/dev/null && return 0
    grep -aq "^@@erreur" "$console" 2>/dev/null && return 1
    kill -0 "$qemu" 2>/dev/null || return 1
    [ $SECONDS -lt "$fin" ] || return 2
    sleep 0.02
  done
}

# KVM quand /dev/kvm l'ouvre et que la machine démarre avec (dans une machine
# virtuelle, KVM imbriqué peut s'ouvrir sans démarrer) ; sinon TCG.
raison_acceleration=
if [ "$acceleration" = auto ]; then
  acceleration=tcg
  if [ ! -r /dev/kvm ] || [ ! -w /dev/kvm ]; then
    raison_acceleration="/dev/kvm n'est pas accessible"
  else
    cp --sparse=always "$machine/ext4.img" "$machine/essai.img"
    lancer_machine ext4 "$dernier" kvm "$machine/essai.img" "$machine/essai.console"
    if attendre_ligne pret 10; then
      acceleration=kvm
    else
      raison_acceleration="avec KVM, la machine n'a pas démarré en 10 s"
    fi
    couper
    rm -f "$machine/essai.img"
  fi
fi

# --- La vérification d'une image --------------------------------------------
# Les fichiers lus vont dans $lu ; les défauts du système de fichiers dans
# $lu/.fsck (vide s'il n'y en a pas).
lire_ext4() { # image lu
  # Le journal est rejoué d'abord, comme au montage suivant.
  e2fsck -p -E journal_only "$1" >"$2/.journal" 2>&1 || true
  if ! e2fsck -fn "$1" >"$2/.verification" 2>&1; then
    grep -v '^e2fsck [0-9]' "$2/.verification" >"$2/.fsck"
  fi
  local nom
  while IFS=/ read -r _ _ mode _ _ nom _; do
    [[ $mode == 100* ]] || continue
    echo "$nom" >>"$2/.noms"
    debugfs -R "cat /donnee/$nom" "$1" >"$2/$nom" 2>/dev/null </dev/null
  done < <(debugfs -R "ls -p /donnee" "$1" 2>/dev/null)
}
lire_vfat() { # image lu
  # Ce qu'une panne laisse toujours et qu'une réparation efface sans rien
  # perdre : la marque « sale » (octet 65 du secteur de démarrage, que n'a pas
  # sa copie) et le compte des clusters libres, qui n'est qu'un indice.
  { fsck.vfat -n "$1" 2>&1 || true; } | awk '
    /^fsck\.fat [0-9]/ || /^Leaving filesystem unchanged\.$/ || /: [0-9]+ files, / || /^$/ { next }
    /^There are differences between boot sector and its backup\.$/ { sauf = 1; next }
    sauf && /^This is mostly harmless/ { next }
    sauf && /^  65:01\/00$/ { next }
    sauf && /^  Not automatically fixing this\.$/ { sauf = 0; next }
    /^Dirty bit is set\./ { sale = 1; next }
    sale && /^ Automatically removing dirty bit\.$/ { sale = 0; next }
    /^Free cluster summary wrong/ { compte = 1; next }
    compte && /^  Auto-correcting\.$/ { compte = 0; next }
    { sauf = sale = compte = 0; print }' >"$2/.fsck"
  local nom
  while read -r nom; do
    case $nom in */. | */..) continue ;; esac
    nom=${nom##*/}
    echo "$nom" >>"$2/.noms"
    mcopy -n -i "$1" "::/donnee/$nom" "$2/$nom" 2>"$2/.mtools-$nom" </dev/null || {
      rm -f "$2/$nom"
      echo "$nom" >>"$2/.illisibles"
    }
  done < <(mdir -i "$1" -a -b ::/donnee 2>/dev/null)
  # Ce qu'en laisse une réparation, pour dire ce que verrait l'utilisateur.
  if [ -s "$2/.fsck" ]; then
    cp --sparse=always "$1" "$1.repare"
    fsck.vfat -a "$1.repare" >/dev/null 2>&1 || true
    mkdir -p "$2/.repare"
    for nom in $fichiers; do
      mcopy -n -i "$1.repare" "::/donnee/$nom" "$2/.repare/$nom" 2>/dev/null || rm -f "$2/.repare/$nom"
    done
    rm -f "$1.repare"
  fi
}

decrire() { # fichier dossier : son contenu en quelques mots
  local f=$2/$1 p premier=
  if [ ! -e "$f" ]; then
    echo "absent"
    return
  fi
  [ -s "$f" ] || { echo "vide"; return; }
  for ((p = -1; p <= dernier; p++)); do
    if cmp -s "$f" "$(etat_de "$p")/$1"; then
      premier=$p
      break
    fi
  done
  local lignes
  lignes=$(wc -l <"$f")
  if [ -z "$premier" ]; then
    echo "$(wc -c <"$f") octets, $lignes lignes, qu'aucun point de la session ne donne"
  elif [ "$premier" -lt 0 ]; then
    echo "celui du départ"
  else
    echo "celui du point $premier"
  fi
}

# Compare ce qui a été lu à un ou deux états permis, fichier par fichier. Le
# verdict va sur la sortie ; le statut dit s'il est conforme.
juger() { # lu état-a état-b
  local defauts=() f ligne
  if [ -s "$1/.fsck" ]; then
    # Un fichier par ligne : son chemin, puis ce qui est dit de lui.
    while IFS= read -r ligne; do defauts+=("$fsck_nom : $ligne"); done < <(awk '
      /^\// { if ($0 != chemin) { if (dit != "") print dit; chemin = $0; dit = $0 " :" }; next }
      /^ / && chemin != "" { sub(/^ +/, ""); dit = dit " " $0; next }
      /^Pass [0-9]+:/ { next }
      { if (dit != "") print dit; dit = ""; chemin = ""; print }
      END { if (dit != "") print dit }' "$1/.fsck")
  fi
  for f in $fichiers; do
    if [ -e "$1/$f" ] && { cmp -s "$1/$f" "$2/$f" || cmp -s "$1/$f" "$3/$f"; }; then continue; fi
    if [ ! -e "$1/$f" ] && [ ! -e "$2/$f" ] && [ ! -e "$3/$f" ]; then continue; fi
    local dit
    if grep -qxF "$f" "$1/.illisibles" 2>/dev/null; then
      dit="illisible ($(head -n 1 "$1/.mtools-$f"))"
      [ ! -d "$1/.repare" ] || dit+=", $(decrire "$f" "$1/.repare") après fsck.vfat -a"
    else
      dit=$(decrire "$f" "$1")
    fi
    local attendu
    attendu=$(decrire "$f" "$2")
    pareil "$f" "$2" "$3" || attendu+=" ou $(decrire "$f" "$3")"
    defauts+=("donnee/$f : $dit ; attendu : $attendu")
    case $dit in vide* | illisible*) vides=$((vides + 1)) ;; esac
  done
  local autres
  autres=$(grep -vxF -e articles.txt -e client.txt -e mdp.txt "$1/.noms" 2>/dev/null | tr '\n' ' ' || true)
  if [ ${#defauts[@]} -eq 0 ]; then
    echo " : conforme"
  else
    echo " : NON CONFORME"
    printf '    %s\n' "${defauts[@]}"
  fi
  # Un temporaire laissé par une coupure en pleine écriture : la session
  # suivante l'efface ; il est dit, sans compter comme un défaut.
  [ -z "$autres" ] || echo "    aussi dans donnee/ : ${autres% }"
  [ ${#defauts[@]} -eq 0 ]
}

# --- Les coupures -------------------------------------------------------------
declare -A coupures_de non_conformes_de vides_de
erreurs=0
numero=0
duree_session= # de @@pret à @@fini, en secondes, mesurée par la première coupure à la fin
[ -n "$graine" ] || graine=$(((RANDOM << 15) | RANDOM))
RANDOM=$graine

horloge_de() { # motif : les secondes de la machine sur sa ligne @@
  grep -a "^@@$1" "$console" | head -n 1 | tr -d '\r' | awk '{ print $NF }'
}

# Une coupure : au point N (« point N »), ou au hasard (« hasard »).
couper_une_fois() { # système genre [point]
  local systeme=$1 genre=$2 arret=${3:-} disque=$machine/disque.img lu=$machine/lu
  numero=$((numero + 1))
  rm -rf "$lu"
  mkdir -p "$lu"
  cp --sparse=always "$machine/$systeme.img" "$disque"
  local titre statut
  if [ "$genre" = point ]; then
    lancer_machine "$systeme" "$arret" "$acceleration" "$disque" "$machine/console"
    attendre_ligne "point $arret " 300 && statut=0 || statut=$?
    if [ "$arret" = "$dernier" ] && [ $statut -eq 0 ] && [ -z "$duree_session" ]; then
      duree_session=$(awk -v a="$(horloge_de pret)" -v b="$(horloge_de "point $arret ")" \
        'BEGIN { printf "%.2f", b - a }')
    fi
    titre="au point $arret, ${point_texte[arret]}"
  else
    # Une fois sur deux pendant les sessions (à une invite ou pendant une
    # écriture), sinon dans les secondes qui suivent leur fin, quand le noyau
    # n'a pas encore tout écrit de lui-même.
    local marge=10 delai
    [ $court -eq 0 ] || marge=2
    delai=$(awk -v d="${duree_session:-5}" -v m=$marge -v r="$RANDOM" \
      'BEGIN { printf "%.2f", r < 16384 ? d * r / 16384 : d + m * (r - 16384) / 16383 }')
    lancer_machine "$systeme" -1 "$acceleration" "$disque" "$machine/console"
    attendre_ligne pret 300 && statut=0 || statut=$?
    [ $statut -ne 0 ] || sleep "$delai"
    titre="$delai s après le départ de la session"
  fi
  couper
  printf '[%s %d] coupure %s' "$systeme" "$numero" "$titre"
  if [ $statut -ne 0 ]; then
    echo " : ERREUR DE L'ESSAI (pas une coupure jugée)"
    if [ $statut -eq 2 ]; then echo "    la machine n'a pas dit ce qu'on attendait à temps"; fi
    tr -d '\r' <"$console" | grep -v '^$' | tail -n 15 | sed 's/^/    console : /'
    sed 's/^/    qemu : /' "$console.qemu"
    erreurs=$((erreurs + 1))
    return
  fi
  local a b
  if [ "$genre" = point ]; then
    a=$(etat_de "$arret")
    b=$a
  else
    # Le dernier point que la console a dit : le programme en était là, ou
    # au point suivant s'il l'avait atteint sans qu'on l'ait encore dit.
    local vu
    vu=$(tr -d '\r' <"$console" | sed -n 's/^@@point \([0-9]*\) .*/\1/p' | tail -n 1)
    [ -n "$vu" ] || vu=-1
    a=$(etat_de "$vu")
    b=$(etat_de $((vu < dernier ? vu + 1 : vu)))
    if [ "$vu" -lt 0 ]; then
      printf ' (avant la première invite)'
    else
      printf ' (dernier point dit : %d, %s)' "$vu" "${point_texte[vu]}"
    fi
  fi
  "lire_$systeme" "$disque" "$lu"
  fsck_nom=e2fsck
  [ "$systeme" = ext4 ] || fsck_nom=fsck.vfat
  coupures_de[$systeme]=$((${coupures_de[$systeme]:-0} + 1))
  vides=0
  if ! juger "$lu" "$a" "$b"; then
    non_conformes_de[$systeme]=$((${non_conformes_de[$systeme]:-0} + 1))
    [ $vides -eq 0 ] || vides_de[$systeme]=$((${vides_de[$systeme]:-0} + 1))
    tr -d '\r' <"$console" | grep -a '^   stderr : ' | sed 's/^   /    /' || true
  fi
}

# Le premier point de chaque session où un fichier a changé depuis le départ
# de la session, puis la fin.
points_courts() {
  local p s precedente=0 depart=$etats/depart f trouve=0
  for ((p = 0; p <= dernier; p++)); do
    s=${point_session[p]}
    if [ "$s" != "$precedente" ]; then
      [ $p -eq 0 ] || depart=$(etat_de $((p - 1)))
      precedente=$s
      trouve=0
    fi
    [ "$trouve" -eq 0 ] || continue
    for f in $fichiers; do
      if ! pareil "$f" "$depart" "$etats/$p"; then
        echo "$p"
        trouve=1
        break
      fi
    done
  done
  echo "$dernier"
}

debut=$SECONDS
if [ $court -eq 1 ]; then
  mapfile -t choisis < <(points_courts | sort -un)
  plan="le premier point où chaque session a changé un fichier (${choisis[*]}), et un moment au hasard"
  hasard=1
  tours=1
else
  mapfile -t choisis < <(seq 0 "$dernier")
  plan="chacun des $points points (chaque invite et la fin de chaque session), et $hasard moments au hasard"
fi
echo "coupures : noyau $version, accélération $acceleration${raison_acceleration:+ ($raison_acceleration)}, graine $graine"
echo "coupures : par système et par tour : $plan ; $tours tour(s) sur : $systemes"
for ((tour = 1; tour <= tours; tour++)); do
  for systeme in $systemes; do
    # La fin d'abord : elle mesure la durée de la session, d'où les moments
    # au hasard sont tirés.
    couper_une_fois "$systeme" point "$dernier"
    for p in "${choisis[@]}"; do
      [ "$p" = "$dernier" ] || couper_une_fois "$systeme" point "$p"
    done
    for ((h = 0; h < hasard; h++)); do couper_une_fois "$systeme" hasard; done
  done
done
duree=$((SECONDS - debut))

total=0
echecs=0
for systeme in $systemes; do
  n=${coupures_de[$systeme]:-0}
  e=${non_conformes_de[$systeme]:-0}
  v=${vides_de[$systeme]:-0}
  total=$((total + n))
  echecs=$((echecs + e))
  dont=
  [ "$v" -eq 0 ] || dont=" (dont $v avec un fichier vide ou illisible)"
  echo "bilan $systeme : $n coupures, $e non conformes$dont"
done
echo "bilan : $numero démarrages en $duree s ($acceleration, $(awk -v d=$duree -v n=$numero 'BEGIN { printf "%.1f", n ? d / n : 0 }') s chacun), $erreurs erreur(s) de l'essai"
echo "$((total - echecs)) passed, $((echecs + erreurs)) failed"
[ $echecs -eq 0 ] && [ $erreurs -eq 0 ]
