# Résume la sortie de « cmake --build » ou de « ctest » en une ligne
# d'avancement, par dizaines de pour-cent :
#   ctest ... 2>&1 | awk -v titre='release : essais' -f outils/avancement.awk
# Seules les lignes de routine se résument ou disparaissent (compilation
# lancée, cible déjà faite, configuration refaite, essai lancé, essai réussi).
# Tout le reste passe en entier et dans l'ordre : erreurs et avertissements du
# compilateur, essai qui échoue avec toute sa sortie, bilan de ctest.

function avancer(pourcent, dizaines) {
  if (!ouverte) {
    printf "%s%s :", titre, total ? " (" total ")" : ""
    ouverte = 1
  }
  dizaines = int(pourcent / 10)
  while (montrees < dizaines) printf " %d %%", ++montrees * 10
  fflush()
}

function fermer() {
  if (ouverte) printf "\n"
  ouverte = 0
}

function afficher(ligne) {
  fermer()
  print ligne
  fflush()
}

# cmake --build ; une cible déjà faite n'est pas un travail : une construction
# qui n'a rien à faire ne dit rien.
/^\[ *[0-9]+%\] Built target / { next }
/^\[ *[0-9]+%\] / {
  sub(/^\[ */, "")
  avancer($0 + 0)
  next
}
/^Consolidate compiler generated dependencies of target / { next }
# CMake qui se relance de lui-même parce qu'un CMakeLists.txt a changé.
/^-- (Configuring done|Generating done|Build files have been written to: )/ { next }

# ctest
/^Test project / { next }
/^ +Start +[0-9]+: / { next }
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
  split($1, rang, "/")
  total = rang[2]
  if ($0 ~ / Passed +[0-9.]+ sec$/) {
    dansEchec = 0
    avancer(100 * rang[1] / rang[2])
    next
  }
  # Un essai qui n'a pas réussi : sa ligne, puis sa sortie, en entier.
  dansEchec = 1
  ligne = $0
  gsub(/ \.\.\.+/, " ...", ligne)
  afficher(ligne)
  next
}
/^[0-9]+% tests passed/ { dansEchec = 0 }
/^$/ && !dansEchec { next }

{ afficher($0) }

END { fermer() }
