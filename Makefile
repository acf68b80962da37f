# Deux commandes pour l'utilisateur : make run et make test.
# Les constructions sont celles de CMakePresets.json.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
# Avertissements en erreurs dans la construction ordinaire : make test WERROR=ON,
# comme l'intégration continue. Les constructions debug et sanitizers les ont
# toujours ; celle de l'utilisateur (make run, le paquet) ne les a pas.
WERROR ?= OFF
# Graine d'une session au hasard à rejouer (make hasard-client GRAINE=N) ;
# sans graine, les sessions sont explorées comme dans make test.
GRAINE ?=
# make fuzz : durée de recherche de chaque cible, en secondes, et processus
# qui cherchent ensemble (la machine est partagée : 4 au plus).
FUZZ_SECONDS ?= 60
FUZZ_WORKERS ?= 1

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

.PHONY: all build run test test-normal test-sanitizers test-fuzz fuzz hasard-client \
  hasard-responsable lint package bench clean

all: build

# La première configuration vient d'ici (make run, make) : sans les essais, qui
# demandent GoogleTest. make test les ajoute ensuite à la même construction.
build/Makefile:
	@./outils/dependances.sh
	@cmake --preset release -DMAGASIN_TESTS=OFF >/dev/null

# Le programme et sa page de manuel : de quoi lancer cmake --install build.
build: build/Makefile
	@./outils/dependances.sh
	@$(call construire,release,magasin manuel)
	@ln -sf build/compile_commands.json compile_commands.json

# Le dossier demo/ reçoit une copie des données d'exemple s'il n'en a pas ;
# l'exemple lui-même n'est jamais modifié.
run: build/Makefile
	@./outils/dependances.sh
	@$(call construire,release,magasin)
	@mkdir -p demo
	@if [ ! -d demo/donnee ]; then \
	  cp -R exemple/donnee demo/donnee && chmod 600 demo/donnee/mdp.txt; \
	fi
	@cd demo && ../build/magasin

test: test-normal test-sanitizers test-fuzz

test-normal:
	@./outils/dependances.sh essais
	@cmake --preset release -DMAGASIN_TESTS=ON -DMAGASIN_WERROR=$(WERROR) >/dev/null
	@$(call construire,release)
	@$(call essayer,release)

# Un rapport d'AddressSanitizer ou d'UBSan fait échouer l'essai concerné.
test-sanitizers:
	@./outils/dependances.sh essais
	@cmake --preset sanitizers >/dev/null
	@$(call construire,sanitizers)
	@$(call essayer,sanitizers)

# Les cibles de libFuzzer (clang, build-fuzz/) : chaque corpus rejoué, puis un
# nombre fixe d'entrées par cible à graine fixe, quelle que soit la machine.
test-fuzz:
	@./outils/dependances.sh fuzz
	@cmake --preset fuzz >/dev/null
	@$(call construire,fuzz)
	@$(call essayer,fuzz)

# Chaque cible cherche FUZZ_SECONDS secondes, puis la couverture de src/.
fuzz:
	@./outils/dependances.sh fuzz
	@FUZZ_SECONDS='$(FUZZ_SECONDS)' FUZZ_WORKERS='$(FUZZ_WORKERS)' JOBS='$(JOBS)' ./outils/fuzz.sh

# Une seule interface des sessions au hasard, qui n'existent que dans la
# construction sanitizers : configurée et construite ici s'il le faut.
hasard-client: interface = Client
hasard-responsable: interface = Responsable
hasard-client hasard-responsable:
	@./outils/dependances.sh essais
	@cmake --preset sanitizers >/dev/null
	@$(call construire,sanitizers,essais_hasard)
	@MAGASIN_GRAINE='$(GRAINE)' $(call essayer,sanitizers,-R '^Hasard\.SessionsDu$(interface)$$')

lint: build
	@./outils/lint.sh

package: build
	@./outils/dependances.sh paquet
	@$(call construire,release,package)
	@ls build/*.deb

bench: build
	@./outils/bench.sh

clean:
	rm -rf build build-debug build-sanitizers build-fuzz build-fuzz-couverture compile_commands.json
