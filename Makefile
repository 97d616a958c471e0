# The two commands of the README: `make run` and `make test`. Both install what is
# missing first, so they work on a fresh Debian machine.
JOBS ?= $(shell nproc)
DEBUG := build/debug
RELEASE := build/release
CMAKE_FLAGS ?=
# CI fails on any warning.
ifeq ($(CI),true)
CMAKE_FLAGS += -DPENDRELS_WERROR=ON
endif

.PHONY: all deps run test bench build-debug build-release clean

all: build-release

deps:
	@scripts/install-deps

build-debug: deps
	@cmake -S . -B $(DEBUG) -G Ninja -DCMAKE_BUILD_TYPE=Debug -DPENDRELS_SANITIZE=ON $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(DEBUG) -j $(JOBS)

build-release: deps
	@cmake -S . -B $(RELEASE) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null
	@cmake --build $(RELEASE) -j $(JOBS)

run: build-release
	@scripts/run $(RELEASE)

test: build-debug
	@scripts/run-tests $(DEBUG) $(JOBS)

bench: build-release
	@scripts/run-bench $(RELEASE)

clean:
	rm -rf build
