# Résume la sortie de « cmake --build » ou de « ctest » en une ligne
# d'avancement, par dizaines de pour-cent :
#   ctest -V ... 2>&1 | awk -v titre='release : essais' -f outils/avancement.awk
# Seules les lignes de routine se résument ou disparaissent (compilation
# lancée, cible déjà faite, configuration refaite, essai lancé, essai réussi).
# Tout le reste passe en entier et dans l'ordre : erreurs et avertissements du
# compilateur, essai qui échoue avec toute sa sortie, essai sauté avec sa
# raison, bilan de ctest.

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

# Ce que GoogleTest écrit entre « fichier:ligne: Skipped » et « [  SKIPPED ] »,
# sur une ligne ; pour un essai qui n'est pas de GoogleTest (un script), sa
# dernière ligne.
function raison(texte, lignes, n, i, dedans, dit, derniere) {
  n = split(texte, lignes, "\n")
  for (i = 1; i <= n; ++i) {
    if (lignes[i] ~ /^\[  SKIPPED \]/) break
    if (dedans && lignes[i] != "") dit = dit (dit == "" ? "" : " ") lignes[i]
    if (lignes[i] ~ /: Skipped$/) dedans = 1
    if (lignes[i] != "") derniere = lignes[i]
  }
  if (dit == "") dit = derniere
  return dit == "" ? "(aucune donnée)" : dit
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

# ctest -V : la sortie de l'essai n° N arrive en lignes « N: … », gardées
# jusqu'à son bilan. Réussi, elle disparaît ; en échec, elle passe en entier ;
# sauté, il en reste la raison (le message de GTEST_SKIP).
/^UpdateCTestConfiguration  from :/ { next }
# Le DartConfiguration.tcl qu'écrit include(CTest).
/^Parse Config file:/ { next }
/^(Constructing a list of tests|Done constructing a list of tests|Updating test list for fixtures|Checking test dependency graph( end|\.\.\.))$/ { next }
/^Added [0-9]+ tests to meet fixture requirements$/ { next }
/^test [0-9]+$/ { next }
/^Test project / { next }
/^ +Start +[0-9]+: / { next }
# Ce qu'un essai en échec a de plus utile : la commande qui le relance.
/^[0-9]+: (Working Directory: |Test timeout computed to be: )/ { next }
/^[0-9]+:( |$)/ {
  numero = $0
  sub(/:.*/, "", numero)
  ligne = $0
  sub(/^[0-9]+: ?/, "", ligne)
  sortie[numero] = sortie[numero] ligne "\n"
  next
}
/^ *[0-9]+\/[0-9]+ +Test +#[0-9]+: / {
  split($1, rang, "/")
  total = rang[2]
  numero = $0
  sub(/^[^#]*#/, "", numero)
  sub(/:.*/, "", numero)
  texte = sortie[numero]
  delete sortie[numero]
  if ($0 ~ / Passed +[0-9.]+ sec$/) {
    avancer(100 * rang[1] / rang[2])
    next
  }
  ligne = $0
  gsub(/ \.\.\.+/, " ...", ligne)
  afficher(ligne)
  if ($0 ~ /\*\*\*Skipped /) {
    print "    raison : " raison(texte)
  } else {
    # Un essai qui n'a pas réussi : toute sa sortie.
    printf "%s", texte
  }
  fflush()
  next
}
/^$/ { next }
# La liste des essais réussis, que ctest -V donne parfois : rien de plus que
# la ligne d'avancement.
/^The following tests passed:$/ { dansReussis = 1; next }
dansReussis && /^\t/ { next }
{ dansReussis = 0 }
{ afficher($0) }

END { fermer() }
