# Set-up, build and test in one place; CMake does the real work.
BUILD      ?= build
ASAN_BUILD ?= build-asan
JOBS       ?= $(shell nproc)
PREFIX     ?= /usr/local
# ON turns every compiler warning into an error (CI does).
WERROR     ?= OFF
CONFIGURE  = -DIDF_WERROR=$(WERROR)
SANITIZER_ENV = ASAN_OPTIONS=detect_leaks=1:abort_on_error=0:halt_on_error=1 \
                UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
                LSAN_OPTIONS=suppressions=$(CURDIR)/tests/lsan.supp

.PHONY: all deps judges build test test-plain test-asan demo bench fuzz memcheck clean install \
        package format

all: build

deps:
	@bash scripts/install-deps.sh

# The glTF tests' judges (validator, three.js, the Chromium driver), from tests/js's lock file.
judges: deps
	@[ -d tests/js/node_modules ] || (cd tests/js && npm ci --no-audit --no-fund)

build: deps
	cmake -S . -B $(BUILD) -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CONFIGURE)
	cmake --build $(BUILD) -j$(JOBS)

# The suite runs twice: an optimised build, then one under ASan and UBSan.
test: test-plain test-asan

test-plain: build judges
	ctest --test-dir $(BUILD) --output-on-failure -j$(JOBS)

test-asan: deps judges
	cmake -S . -B $(ASAN_BUILD) -DCMAKE_BUILD_TYPE=Debug -DIDF_SANITIZE=ON $(CONFIGURE)
	cmake --build $(ASAN_BUILD) -j$(JOBS)
	$(SANITIZER_ENV) ctest --test-dir $(ASAN_BUILD) --output-on-failure -j$(JOBS)

demo: build
	./$(BUILD)/slabforge -f examples/demo.emn

# Release build, then S, M and L boards converted fast, plain and at the I/O floor.
bench:
	@bash scripts/install-deps.sh time python3
	cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DIDF_BUILD_TESTS=OFF
	cmake --build build-release --target slabforge bench_convert bench_check bench_assembly bench_gltf_library \
	    bench_step -j$(JOBS)
	/usr/bin/python3 bench/run_bench.py build-release

# The programs, the IDF library with its headers, CMake package and pkg-config file, the manual
# pages and the docs, under PREFIX (DESTDIR honoured: make install DESTDIR=/tmp/stage).
install: build
	DESTDIR="$(DESTDIR)" cmake --install $(BUILD) --prefix "$(PREFIX)"

# The Debian package of the same files under /usr, in $(BUILD)/package/.
package: build
	cd $(BUILD) && cpack -G DEB

# Every build folder, whatever made it (the tests, bench, fuzz, memcheck, by hand).
clean:
	rm -rf $(BUILD) $(ASAN_BUILD) build build-*

# Lays out every C++ source of the project as .clang-format says (CI checks it).
format:
	@bash scripts/install-deps.sh clang-format
	git ls-files -- '*.h' '*.cpp' | xargs -r clang-format -i

# Every fuzz target for FUZZ_SECONDS each (all at once), with clang, libFuzzer, ASan and UBSan.
FUZZ_SECONDS ?= 60
fuzz:
	@bash scripts/install-deps.sh clang libclang-rt-14-dev python3
	FUZZ_SECONDS=$(FUZZ_SECONDS) bash fuzz/run_fuzz.sh

# The whole test suite under valgrind memcheck; fails on any leak or invalid access.
memcheck:
	@bash scripts/install-deps.sh valgrind
	JOBS=$(JOBS) bash fuzz/run_memcheck.sh
