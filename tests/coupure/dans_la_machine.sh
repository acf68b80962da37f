#!/bin/busybox sh
# Le premier processus de la machine de tests/coupure/coupures.sh (l'/init de
# son initramfs, sous le shell de busybox) : charge les pilotes du disque et
# de son système de fichiers, monte le disque, puis joue les sessions de
# /session.txt avec le vrai programme, une réponse à la fois, et dit chaque
# point atteint sur la console série, que la machine hôte lit pour couper le
# courant.
#
# Ce que dit la ligne de commande du noyau :
#   coupure_fs=ext4|vfat  le système de fichiers du disque /dev/vda ;
#   coupure_arret=N       s'arrêter au point N (en attendant, le programme
#                         attend sa réponse) ; sans lui, aller au bout.
# Sur la console, des lignes « @@ » seulement pour l'hôte :
#   @@pret <secondes>           le disque est monté, la première session part ;
#   @@point <N> <secondes>      le point N est atteint : une invite à l'écran
#                               (le programme attend), ou une session finie ;
#   @@fini <secondes>           toutes les sessions sont jouées ;
#   @@erreur <texte>            l'essai lui-même n'a pas pu se faire.
# Puis, à la fin de chaque session et au point d'arrêt, ce que le programme a
# écrit sur sa sortie d'erreur, en lignes « stderr : ».
# Les secondes sont celles de /proc/uptime. Rien ici ne force le disque
# (ni sync ni démontage) : ce qui y est, c'est le programme qui l'y a mis.

/bin/busybox mkdir -p /proc /sys /dev /tmp /mnt
/bin/busybox mount -t proc proc /proc
/bin/busybox mount -t sysfs sysfs /sys
/bin/busybox mount -t devtmpfs devtmpfs /dev
/bin/busybox mount -t tmpfs tmpfs /tmp
/bin/busybox --install -s /bin
export PATH=/bin
# Le noyau n'a pas trouvé de console dans l'initramfs : elle vient de devtmpfs.
exec </dev/console >/dev/console 2>&1

parametre() { # nom : sa valeur sur la ligne de commande du noyau
  for mot in $(cat /proc/cmdline); do
    case $mot in "$1"=*) echo "${mot#*=}" ;; esac
  done
}

horloge() { cut -d ' ' -f 1 /proc/uptime; }

# Une ligne pour l'hôte, au début d'une ligne de la console ; stty attend
# qu'elle soit partie (TCSADRAIN) avant la réponse suivante.
dire() {
  printf '\n@@%s\n' "$*"
  stty -F /dev/console -echo 2>/dev/null
}

# La machine attend que l'hôte coupe le courant ; s'il est parti sans le
# faire, elle s'arrête d'elle-même au bout de dix minutes (qemu tourne avec
# -no-reboot).
attendre_la_coupure() {
  sleep 600
  reboot -f
}

echouer() {
  dire "erreur $*"
  attendre_la_coupure
}

systeme=$(parametre coupure_fs)
arret=$(parametre coupure_arret)

while read -r module; do
  insmod "/modules/$module" || echouer "insmod $module"
done </modules/ordre

attente=0
while [ ! -b /dev/vda ]; do
  [ $attente -lt 100 ] || echouer "pas de disque /dev/vda"
  usleep 50000
  attente=$((attente + 1))
done
mount -t "$systeme" /dev/vda /mnt || echouer "mount -t $systeme /dev/vda"
cd /mnt || echouer "cd /mnt"

sortie=/tmp/sortie
erreurs=/tmp/erreurs
entree=/tmp/entree
point=0
programme=

# Ce que le programme a écrit sur sa sortie d'erreur, pour le journal de l'hôte.
montrer_erreurs() {
  [ -s "$erreurs" ] || return 0
  sed 's/^/   stderr : /' "$erreurs"
  : >"$erreurs"
}

atteint() {
  dire "point $point $(horloge)"
  if [ "$point" = "$arret" ]; then
    montrer_erreurs
    # Le tube reste ouvert : le programme attend toujours sa réponse.
    attendre_la_coupure
  fi
  point=$((point + 1))
}

# Attend que la sortie du programme, depuis l'octet $debut, montre l'invite
# $1 : le programme l'écrit juste avant d'attendre, après avoir enregistré.
attendre_invite() {
  tours=0
  until tail -c +$((debut + 1)) "$sortie" | grep -qF -- "$1"; do
    kill -0 "$programme" 2>/dev/null ||
      echouer "le programme s'est arrêté avant l'invite « $1 » (point $point)"
    [ $tours -lt 6000 ] || echouer "l'invite « $1 » n'est pas venue en 300 s (point $point)"
    usleep 50000
    tours=$((tours + 1))
  done
}

lancer() {
  rm -f "$entree"
  mkfifo "$entree"
  : >"$sortie"
  debut=0
  magasin <"$entree" >"$sortie" 2>>"$erreurs" &
  programme=$!
  # L'écrivain du tube reste ouvert : le programme attend chaque réponse.
  exec 3>"$entree"
}

finir() {
  exec 3>&-
  wait "$programme"
  statut=$?
  [ $statut -eq 0 ] || echouer "le programme a fini avec le statut $statut (point $point)"
  programme=
  montrer_erreurs
  atteint
}

dire "pret $(horloge)"
while IFS= read -r ligne; do
  case $ligne in
    '#'* | '') continue ;;
    ---*)
      [ -z "$programme" ] || finir
      lancer
      continue
      ;;
  esac
  invite=${ligne%|*}
  reponse=${ligne##*|}
  attendre_invite "$invite"
  atteint
  debut=$(wc -c <"$sortie")
  printf '%s\n' "$reponse" >&3
done </session.txt
[ -z "$programme" ] || finir
dire "fini $(horloge)"
attendre_la_coupure
