# Front door: `make demo` plays the first-run tour headless, `make test` builds and runs the tests.
BUILD ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?=

.PHONY: deps configure build test demo bench asan clean

deps:
	@bash tools/deps.sh

configure: deps
	@cmake -S . -B $(BUILD) -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

test: build
	@cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

# The demo builds only the program, not the tests and benchmarks.
demo: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gloam
	@rm -rf $(BUILD)/demo-data
	@$(BUILD)/app/gloam run --data $(BUILD)/demo-data --input scenes/input/first-run.txt

bench: configure
	@cmake --build $(BUILD) -j $(JOBS) --target gloam_bench
	@$(BUILD)/bench/gloam_bench

# Tests under AddressSanitizer and UndefinedBehaviorSanitizer, in a build directory of their own
# (the benchmarks are left out there: timings under the sanitizers mean nothing).
asan:
	@$(MAKE) --no-print-directory test BUILD=build-asan CMAKE_FLAGS="-DGLOAM_SANITIZE=ON -DGLOAM_BENCH=OFF -DCMAKE_BUILD_TYPE=Debug"

clean:
	rm -rf build build-asan
