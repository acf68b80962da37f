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

.PHONY: all build run test test-normal test-sanitizers hasard-client hasard-responsable \
  lint package bench clean

all: build

build:
	@./outils/dependances.sh
	cmake --preset release >/dev/null
	cmake --build --preset release -j $(JOBS)
	@ln -sf build/compile_commands.json compile_commands.json

# Le dossier demo/ reçoit une copie des données d'exemple s'il n'en a pas ;
# l'exemple lui-même n'est jamais modifié.
run: build
	@mkdir -p demo
	@if [ ! -d demo/donnee ]; then \
	  cp -R exemple/donnee demo/donnee && chmod 600 demo/donnee/mdp.txt; \
	fi
	cd demo && ../build/magasin

test: test-normal test-sanitizers

test-normal:
	@./outils/dependances.sh essais
	cmake --preset release -DMAGASIN_WERROR=$(WERROR) >/dev/null
	cmake --build --preset release -j $(JOBS)
	ctest --preset release -j $(JOBS)

# Un rapport d'AddressSanitizer ou d'UBSan fait échouer l'essai concerné.
test-sanitizers:
	@./outils/dependances.sh essais
	cmake --preset sanitizers >/dev/null
	cmake --build --preset sanitizers -j $(JOBS)
	ctest --preset sanitizers -j $(JOBS)

# Une seule interface des sessions au hasard, qui n'existent que dans la
# construction sanitizers : configurée et construite ici s'il le faut.
hasard-client: interface = Client
hasard-responsable: interface = Responsable
hasard-client hasard-responsable:
	@./outils/dependances.sh essais
	cmake --preset sanitizers >/dev/null
	cmake --build --preset sanitizers -j $(JOBS) --target essais_hasard
	MAGASIN_GRAINE='$(GRAINE)' ctest --preset sanitizers -R '^Hasard\.SessionsDu$(interface)$$'

lint: build
	./outils/lint.sh

package: build
	@./outils/dependances.sh paquet
	cmake --build --preset release --target package
	@ls build/*.deb

bench: build
	./outils/bench.sh

clean:
	rm -rf build build-debug build-sanitizers compile_commands.json
