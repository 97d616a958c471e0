# The two commands of the README, `make run` and `make test`, and what CI runs
# (`make ci`). Each installs what is missing first, so it works on a fresh
# Debian machine.
JOBS ?= $(shell nproc)
DEBUG := build/debug
RELEASE := build/release
TSAN := build/tsan
FUZZ := build/fuzz
# make fuzz: each fuzz target runs FUZZ_TIME seconds, FUZZ_PARALLEL at a time
# (FUZZ_TARGETS names some; all by default).
FUZZ_TIME ?= 60
FUZZ_PARALLEL ?= 2
FUZZ_TARGETS ?=
CMAKE_FLAGS ?=
# CI fails on any warning.
ifeq ($(CI),true)
CMAKE_FLAGS += -DPENDRELS_WERROR=ON
endif
# The test binaries with threads of their own (reaper, workers, caches): the
# ones worth a ThreadSanitizer build.
TSAN_TESTS := pf_corefoundation_tests pf_foundation_tests units_tests
SOURCES = $(shell git ls-files '*.h' '*.cpp' '*.c')

.PHONY: all deps run test test-desktops test-tsan bench build-debug configure-debug build-release build-tsan build-fuzz fuzz \
	install-check format format-check tidy tidy-changed layer-table ci clean

all: build-release

deps:
	@scripts/install-deps

configure-debug: deps
	@cmake -S . -B $(DEBUG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPENDRELS_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null

build-debug: configure-debug
	@cmake --build $(DEBUG) -j $(JOBS)

# The programs only: no tests, no benchmarks. RELEASE_TARGETS names others
# (CI adds the runtime library, and with it every layer a program will link).
RELEASE_TARGETS ?= programs
build-release: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS) --target $(RELEASE_TARGETS)

# Clang with libFuzzer, AddressSanitizer and UndefinedBehaviorSanitizer; only
# the fuzz targets and the libraries they read with are built.
build-fuzz: deps
	@CC=clang CXX=clang++ cmake -S . -B $(FUZZ) -G Ninja -DPENDRELS_FUZZ=ON -DPENDRELS_SANITIZE=ON \
		-DPENDRELS_TESTS=OFF -DPENDRELS_BENCH=OFF >/dev/null
	@cmake --build $(FUZZ) -j $(JOBS) --target fuzzers

run: build-release
	@scripts/run $(RELEASE)

test: build-debug
	@scripts/run-tests $(DEBUG) $(JOBS)

# The widgets on every desktop the program tests know, each started as its
# session starts it (tests/Program/DesktopSessions.h); installs the desktops
# first (large). `make test` runs XFCE and LXQt, each with and without a compositor.
test-desktops: build-debug
	@scripts/install-deps --desktops
	@PENDRELS_TEST_DESKTOPS=all scripts/run-tests $(DEBUG) $(JOBS) -R 'program_tests\.(Sessions/|WaylandSessionTest)'

# ThreadSanitizer wants some optimisation to run at a bearable speed. Warnings
# fail the sanitizer build; at -O1 GCC adds false ones, so here they only print.
build-tsan: deps
	@cmake -S . -B $(TSAN) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DCMAKE_CXX_FLAGS_DEBUG="-g -O1" -DPENDRELS_TSAN=ON \
		-DPENDRELS_BENCH=OFF $(CMAKE_FLAGS) -DPENDRELS_WERROR=OFF >/dev/null
	@cmake --build $(TSAN) -j $(JOBS) --target $(TSAN_TESTS)

test-tsan: build-tsan
	@scripts/run-tests $(TSAN) $(JOBS) -L '^($(subst $() ,|,$(TSAN_TESTS)))$$'

fuzz: build-fuzz
	@scripts/run-fuzz $(FUZZ) $(FUZZ_TIME) $(FUZZ_PARALLEL) $(FUZZ_TARGETS)

bench: build-release
	@cmake --build $(RELEASE) -j $(JOBS) --target benchmarks
	@scripts/run-bench $(RELEASE)

# Installs the programs into a fresh prefix and runs them from there. The
# programs come from the sanitizer build `make test` has made: a release build
# would compile every library a second time for the same check.
install-check: build-debug
	@scripts/check-install $(DEBUG)

format:
	@clang-format -i $(SOURCES)

format-check:
	@scripts/install-deps clang-format
	@clang-format --dry-run -Werror $(SOURCES)

# Static checks (.clang-tidy) over the sources, on the debug build's compile commands.
tidy: build-debug
	@scripts/install-deps clang-tidy
	@scripts/tidy-database $(DEBUG)
	@run-clang-tidy -p $(DEBUG)/tidy -quiet -j $(JOBS) '$(CURDIR)/(Platform|Units|Runtime|Application|agendrix)/.*\.(cpp|c)$$'

# The same checks over the sources the branch changed (since it left main, or
# since TIDY_BASE), failing on any finding: what CI runs. All of them take
# too long on two cores.
tidy-changed: build-debug
	@scripts/install-deps clang-tidy
	@scripts/tidy-changed $(DEBUG) $(JOBS) $(TIDY_BASE)

# The layer table of docs/ARCHITECTURE.md, from the targets the build declares
# (a test fails while the committed table differs).
layer-table: configure-debug
	@cmake -DTABLE=$(DEBUG)/layer-table.md -DDOC=docs/ARCHITECTURE.md -DMODE=write -P cmake/LayerTable.cmake

# The release build comes last, of every layer: GCC warns in optimised code of
# things the debug build does not see.
ci: format-check test tidy-changed install-check test-tsan
	@$(MAKE) --no-print-directory build-release RELEASE_TARGETS="programs runtime"

clean:
	rm -rf build
