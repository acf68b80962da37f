# Écrit le journal du paquet Debian à partir de CHANGELOG.md (Keep a
# Changelog) : une entrée par version datée, dans l'ordre du fichier.
#   awk -v version=1.0.0 -v responsable='Nom <adresse>' -f outils/journal_debian.awk CHANGELOG.md
# Sans section pour la version du projet, le journal serait faux : échec.

function fermer() {
  if (dans_version) printf "\n -- %s  %s\n", responsable, date_debian
  dans_version = 0
}

function texte(ligne) {
  gsub(/`/, "", ligne)
  return ligne
}

# « ## [1.0.0] - 2026-12-22 » ; « ## [Unreleased] », sans date, est sauté.
/^## / {
  fermer()
  if ($0 !~ /^## \[[^]]+\] - [0-9][0-9][0-9][0-9]-[0-9][0-9]-[0-9][0-9]$/) next
  v = $2
  gsub(/[][]/, "", v)
  commande = "LC_ALL=C date -u -R -d " $4
  if ((commande | getline date_debian) <= 0) {
    print "date illisible : " $0 > "/dev/stderr"
    exit 1
  }
  close(commande)
  if (v == version) trouvee = 1
  if (entrees++) printf "\n"
  printf "magasin (%s) unstable; urgency=medium\n", v
  dans_version = 1
  next
}

!dans_version { next }
/^### / { printf "\n  [ %s ]\n", substr($0, 5); next }
/^- / { print "  * " texte(substr($0, 3)); next }
/^  [^ ]/ { print "    " texte(substr($0, 3)); next }

END {
  if (!trouvee) {
    print "CHANGELOG.md n'a pas de section datée pour la version " version > "/dev/stderr"
    exit 1
  }
  fermer()
}
