# Deux commandes pour l'utilisateur : make run et make test.

JOBS ?= $(shell nproc 2>/dev/null || echo 2)
CMAKE_OPTIONS = -DCMAKE_BUILD_TYPE=RelWithDebInfo -DMAGASIN_WERROR=ON

.PHONY: all build run test test-normal test-sanitizers clean

all: build

build:
	@./outils/dependances.sh
	cmake -S . -B build $(CMAKE_OPTIONS) >/dev/null
	cmake --build build -j $(JOBS)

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
	cmake -S . -B build $(CMAKE_OPTIONS) >/dev/null
	cmake --build build -j $(JOBS)
	cd build && ctest --output-on-failure --no-tests=error -j $(JOBS)

# Un rapport d'AddressSanitizer ou d'UBSan fait échouer l'essai concerné.
test-sanitizers:
	@./outils/dependances.sh essais
	cmake -S . -B build-sanitizers $(CMAKE_OPTIONS) -DCMAKE_BUILD_TYPE=Debug -DMAGASIN_SANITIZERS=ON >/dev/null
	cmake --build build-sanitizers -j $(JOBS)
	cd build-sanitizers && ASAN_OPTIONS=detect_leaks=1:abort_on_error=0 \
	  UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure --no-tests=error -j $(JOBS)

clean:
	rm -rf build build-sanitizers
