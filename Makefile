# Deux commandes pour l'utilisateur : make run et make test ; make help les
# donne toutes. Les constructions sont celles de CMakePresets.json.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Avertissements en erreurs dans la construction ordinaire : make test WERROR=ON,
# comme l'intégration continue, dans son propre dossier (build-ci/) pour que
# build/, celle de l'utilisateur (make run, le paquet), ne les garde pas. Les
# constructions debug et sanitizers les ont toujours.
WERROR ?= OFF
ordinaire := $(if $(filter ON,$(WERROR)),ci,release)
dossier_ordinaire := $(if $(filter ON,$(WERROR)),build-ci,build)
# Graine d'une session au hasard à rejouer (make hasard-client GRAINE=N) ;
# sans graine, les sessions sont explorées comme dans make test, et TUEES
# d'entre elles sont tuées chacune à une invite (make test en tue 30).
GRAINE ?=
TUEES ?= 100
# make fuzz : durée de recherche de chaque cible, en secondes, et processus
# qui cherchent ensemble (la machine est partagée : 4 au plus).
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1
# make install et make uninstall : le préfixe, et le dossier où l'installation
# se prépare (pour un paquet d'une autre distribution, par exemple).
PREFIX ?= /usr/local
DESTDIR ?=
# make test-coupure : TOURS tours, chacun une coupure à chaque point des
# sessions et HASARD à un moment au hasard, sur chacun des SYSTEMES ; KVM
# quand il démarre la machine, sinon TCG (ACCELERATION=tcg pour l'imposer).
TOURS ?= 1
HASARD ?= 10
SYSTEMES ?= ext4 vfat
ACCELERATION ?= auto

SHELL := bash
.SHELLFLAGS := -o pipefail -c
# Pas de « Entering directory » des make imbriqués (celui de cmake --build).
MAKEFLAGS += --no-print-directory

# $(call construire,préréglage,cibles) et $(call essayer,préréglage,options de ctest) :
# une ligne d'avancement ; erreurs, avertissements et essais en échec en entier,
# essais sautés avec leur raison (d'où -V : ctest ne montre que la sortie des
# essais en échec, le filtre trie).
construire = cmake --build --preset $(1) -j $(JOBS) $(if $(2),--target $(2)) 2>&1 | \
  awk -v titre='$(1) : construction' -f outils/avancement.awk
essayer = ctest --preset $(1) -j $(JOBS) -V $(2) 2>&1 | \
  awk -v titre='$(1) : essais' -f outils/avancement.awk

.PHONY: all help build run test check test-normal test-ordinaire test-paquet test-sanitizers test-clang \
  test-fuzz test-coupure test-reels fuzz hasard-client hasard-responsable lint package install uninstall \
  bench clean

all: build

# Les cibles et leur rôle, tirés des commentaires « ## » de ce fichier.
help: ## liste les cibles, une par ligne
	@awk -F ':.*## ' '/^[a-z][a-z-]*:.*## / { printf "  make %-19s %s\n", $$1, $$2 }' \
	  $(firstword $(MAKEFILE_LIST))

# La première configuration vient d'ici (make run, make) : sans les essais, qui
# demandent GoogleTest. make test les ajoute ensuite à la même construction.
# Refaite quand CMakeLists.txt change : une cible nouvelle (journal) serait
# sinon inconnue de l'ancien build/Makefile. Jamais d'avertissements en
# erreurs ici, même dans un build/ qui les aurait reçus autrefois.
build/Makefile: CMakeLists.txt CMakePresets.json
	@./outils/dependances.sh
	@cmake --preset release -DMAGASIN_WERROR=OFF $(if $(wildcard build/CMakeCache.txt),,-DBUILD_TESTING=OFF) >/dev/null

# Le programme, sa page de manuel et son journal : de quoi lancer
# cmake --install build.
build: build/Makefile ## construit dans build/ le programme et ce qu'il installe (comme make seul)
	@./outils/dependances.sh
	@$(call construire,release,magasin manuel journal)
	@ln -sf build/compile_commands.json compile_commands.json

# Le dossier demo/ reçoit une copie des données d'exemple s'il n'en a pas ;
# l'exemple lui-même n'est jamais modifié.
run: build/Makefile ## construit le programme et le lance sur les données de démonstration (demo/)
	@./outils/dependances.sh
	@$(call construire,release,magasin)
	@mkdir -p demo
	@if [ ! -d demo/donnee ]; then \
	  cp -R exemple/donnee demo/donnee && chmod 600 demo/donnee/mdp.txt; \
	fi
	@cd demo && ../build/magasin

test: test-normal test-paquet test-sanitizers test-fuzz ## tous les essais (WERROR=ON : avertissements en erreurs, dans build-ci/)

check: test ## comme make test

# MAGASIN_WERROR redonné à chaque configuration : un build/ configuré autrefois
# avec les avertissements en erreurs ne les garde pas. Le tour court des
# coupures de courant (Coupure.TourCourt) en est : ses outils s'installent en
# root ; ailleurs, l'essai se dit sauté s'ils manquent, avec sa raison.
test-normal: ## essais de la construction ordinaire (build/, ou build-ci/ avec WERROR=ON)
	@./outils/dependances.sh essais
	@[ "$$(id -u)" != 0 ] || ./outils/dependances.sh coupure
	@cmake --preset $(ordinaire) -DBUILD_TESTING=ON -DMAGASIN_WERROR=$(WERROR) >/dev/null
	@$(call construire,$(ordinaire))
	@$(call essayer,$(ordinaire))

# Les mêmes essais sous l'utilisateur 65534 quand on est root (l'intégration
# continue), sur une copie des sources qu'il peut écrire : un essai qui ne
# passerait qu'en root échoue ici.
test-ordinaire: ## essais de la construction ordinaire sans privilège (en root : utilisateur 65534, sur une copie)
	@./outils/essais_ordinaire.sh WERROR='$(WERROR)' JOBS='$(JOBS)'

# Ce que reçoit l'utilisateur : une installation dans un préfixe jetable, puis
# le paquet, sa liste de fichiers, ses champs et lintian.
test-paquet: test-normal ## installation et paquet Debian de la construction ordinaire, lintian compris
	@./outils/dependances.sh paquet
	@JOBS='$(JOBS)' ./outils/verifier_paquet.sh $(dossier_ordinaire)

# Chaque point des sessions de tests/coupure/session.txt, puis des moments au
# hasard : un verdict par coupure, puis le bilan de chaque système.
test-coupure: build/Makefile ## vraies coupures de courant dans une machine virtuelle, ext4 et vfat (TOURS, HASARD, SYSTEMES)
	@./outils/dependances.sh coupure
	@$(call construire,release,magasin)
	@./tests/coupure/coupures.sh --binaire build/magasin --dossier build/coupure --tours '$(TOURS)' \
	  --hasard '$(HASARD)' --systemes '$(SYSTEMES)' --acceleration '$(ACCELERATION)'

# Un rapport d'AddressSanitizer ou d'UBSan fait échouer l'essai concerné.
test-sanitizers: ## essais sous AddressSanitizer et UBSan (build-sanitizers/)
	@./outils/dependances.sh essais
	@cmake --preset sanitizers >/dev/null
	@$(call construire,sanitizers)
	@$(call essayer,sanitizers)

# La construction clang a son dossier : CMake garde le compilateur d'une
# configuration à l'autre, et CXX=clang++ sur build/ garderait g++. Elle ne
# sert qu'à ces essais : WERROR y est redonné à chaque configuration, comme
# pour test-normal, sans dossier à part.
test-clang: ## essais de la construction clang (build-clang/), valgrind compris (WERROR=ON : avertissements en erreurs)
	@./outils/dependances.sh clang
	@cmake --preset clang -DBUILD_TESTING=ON -DMAGASIN_WERROR=$(WERROR) >/dev/null
	@$(call construire,clang)
	@$(call essayer,clang)

# Les essais de chiffres en passent des millions ; celui-ci passe les 2^32
# floats, un fil par tâche de JOBS (la machine peut être partagée).
test-reels: ## compare à snprintf("%.2f") l'écriture de chacun des 2^32 floats (des minutes)
	@./outils/dependances.sh essais
	@cmake --preset $(ordinaire) -DBUILD_TESTING=ON -DMAGASIN_WERROR=$(WERROR) >/dev/null
	@$(call construire,$(ordinaire),essais_tous_les_floats)
	@MAGASIN_FILS='$(JOBS)' $(dossier_ordinaire)/tests/essais_tous_les_floats

# Les cibles de libFuzzer (clang, build-fuzz/) : chaque corpus rejoué, puis un
# nombre fixe d'entrées par cible à graine fixe, quelle que soit la machine.
test-fuzz: ## cibles de libFuzzer (build-fuzz/) : corpus rejoués, recherche à graine fixe
	@./outils/dependances.sh fuzz
	@cmake --preset fuzz >/dev/null
	@$(call construire,fuzz)
	@$(call essayer,fuzz)

# Chaque cible cherche FUZZ_SECONDS secondes, puis la couverture de src/.
fuzz: ## chaque cible de libFuzzer cherche FUZZ_SECONDS secondes (60), puis sa couverture
	@./outils/dependances.sh fuzz
	@FUZZ_SECONDS='$(FUZZ_SECONDS)' FUZZ_WORKERS='$(FUZZ_WORKERS)' JOBS='$(JOBS)' ./outils/fuzz.sh

# Une seule interface des sessions au hasard, jouées entières et tuées à une
# invite, dans la construction sanitizers (la seule où les premières existent) :
# configurée et construite ici s'il le faut. La graine est un entier de 0 à
# 2^64 - 1 : l'essai lirait autre chose en silence comme une autre graine. La
# ligne de bilan de chaque essai dit les graines jouées.
hasard-client: interface = Client
hasard-responsable: interface = Responsable
hasard-client: ## rejoue la session au hasard GRAINE=N de l'interface client, entière et tuée (sans GRAINE : explore)
hasard-responsable: ## de même pour l'interface responsable
hasard-client hasard-responsable:
	@graine='$(GRAINE)'; \
	if [[ -n $$graine ]] && ! [[ $$graine =~ ^[0-9]{1,20}$$ && \
	    ( $${#graine} -lt 20 || $$graine < 18446744073709551616 ) ]]; then \
	  echo "GRAINE=$$graine n'est pas une graine : un entier de 0 à 18446744073709551615." >&2; \
	  exit 2; \
	fi
	@if ! [[ '$(TUEES)' =~ ^[1-9][0-9]{0,5}$$ ]]; then \
	  echo "TUEES=$(TUEES) n'est pas un nombre de sessions : un entier de 1 à 999999." >&2; \
	  exit 2; \
	fi
	@./outils/dependances.sh essais
	@cmake --preset sanitizers >/dev/null
	@$(call construire,sanitizers,essais_hasard essais_proprietes)
	@MAGASIN_GRAINE='$(GRAINE)' MAGASIN_TUEES='$(TUEES)' $(call essayer,sanitizers,-R \
	  '^(Hasard\.SessionsDu|TueeAUneInvite\.CommeFinieLaDu)$(interface)$$'); \
	  statut=$$?; \
	  grep -hE ' sessions? \(' build-sanitizers/Testing/Temporary/LastTest.log; \
	  exit $$statut

lint: build ## mise en forme (clang-format) et analyse (clang-tidy) du programme et des essais
	@JOBS='$(JOBS)' ./outils/lint.sh

# Un seul paquet dans build/, celui qui vient d'être fait : la commande
# d'installation du README le trouve par build/magasin_*.deb. Le même quel
# que soit le masque (umask) de l'appelant.
package: build ## paquet Debian dans build/, dont le nom est affiché
	@./outils/dependances.sh paquet
	@./outils/faire_paquet.sh build

# Sans le paquet : ce qu'installe aussi le paquet, hors des remarques de lintian.
install: build ## installe sous PREFIX (/usr/local), dans DESTDIR s'il est donné : programme, page de manuel, documentation
	@DESTDIR='$(DESTDIR)' PREFIX='$(PREFIX)' ./outils/installer.sh build

uninstall: build ## retire ce que make install a installé, avec les mêmes PREFIX et DESTDIR
	@DESTDIR='$(DESTDIR)' PREFIX='$(PREFIX)' ./outils/installer.sh --retirer build

# Le paquet d'abord : ses chiffres (tailles, dépendances) sont mesurés aussi.
bench: package ## mesure du démarrage, de deux longues sessions et du paquet
	@./outils/bench.sh

clean: ## efface les constructions
	rm -rf build build-debug build-ci build-clang build-sanitizers build-fuzz build-fuzz-couverture \
	  compile_commands.json
