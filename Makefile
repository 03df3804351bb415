# Front door: `make` lists the targets, `make demo` plays the first-run tour headless, `make test`
# builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: help deps configure build test demo bench bake asan clean

help:
	@echo "gloam: a first-person horror game, played headless here. Targets:"
	@echo "  make demo    build the game (the gloam program and its window, no tests) and play the first-run tour headless"
	@echo "  make test    build everything and run the tests"
	@echo "  make build   build everything (the game, the tests, the benchmarks)"
	@echo "  make bench   build and run the benchmarks (docs/performance.md)"
	@echo "  make bake    write the shipped scenes' navigation meshes (scenes/*.navmesh; after a level changes)"
	@echo "  make asan    the tests under AddressSanitizer and UndefinedBehaviorSanitizer, in build-asan"
	@echo "  make deps    install the Debian packages the build needs (tools/deps.sh)"
	@echo "  make clean   remove build and build-asan"
	@echo "Options: JOBS=N (parallel jobs, default $(JOBS)), BUILD=DIR (default build). More in README.md."

deps:
	@bash tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The shipped levels' navigation meshes, written beside their scenes (docs/navigation.md).
bake: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gloam
	@$(BUILD)/app/gloam bake

# The demo builds only the program, not the tests and benchmarks.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gloam
	@rm -rf $(BUILD)/demo-data
	@echo "== gloam demo: a first run on a fresh device (scenes/input/first-run.txt): the boot scene, the language"
	@echo "== screen (English is tapped), the main menu, a new game, the loading screen, the intro slides and the"
	@echo "== level \"Level1d\" with its opening cut-scene. Each line: game seconds, then what happened."
	@echo
	@$(BUILD)/app/gloam run --data $(BUILD)/demo-data --input scenes/input/first-run.txt
	@echo
	@echo "== What to try next:"
	@echo "==   the other input scripts in scenes/input/ (a way out of the level, the monster, the hound, the whole"
	@echo "==   level), e.g.  $(BUILD)/app/gloam run --start Level1d --data /tmp/g-hunt --input scenes/input/monster-hunt.txt"
	@echo "==   the game in a window, with mouse, keyboard and sound:  $(BUILD)/app/gloam play  (README: Play it)"
	@echo "==   your own level:  $(BUILD)/app/gloam check --scenes DIR  reports what it gets wrong (docs/scene-format.md)"
	@echo "==   the store the run left:  $(BUILD)/app/gloam store list --data $(BUILD)/demo-data"

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gloam_bench
	@$(BUILD)/bench/gloam_bench

# Tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build directory of their own
# (the benchmarks are left out there: timings under the sanitizers mean nothing).
asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DGLOAM_SANITIZE=ON -DGLOAM_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

clean:
	rm -rf build build-asan
