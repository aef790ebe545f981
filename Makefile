# The two set-up commands of the README: `make run` and `make test`.
# Both install what is missing, configure and build first.

BUILD_DIR ?= build
JOBS ?= $(shell nproc)
CMAKE_FLAGS ?= -DCMAKE_BUILD_TYPE=RelWithDebInfo
ASAN_DIR ?= build-asan
FUZZ_DIR ?= build-fuzz
FUZZ_SECONDS ?= 600

.PHONY: all deps configure build run test asan fuzz bench screenshot clean

all: build

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD_DIR) $(CMAKE_FLAGS) >/dev/null

build: configure
	@cmake --build $(BUILD_DIR) -j $(JOBS)

run: build
	@$(BUILD_DIR)/bin/quendrel

test: build
	@cd $(BUILD_DIR) && ctest --output-on-failure -j $(JOBS)
	@$(MAKE) --no-print-directory asan

# The tests again, built with AddressSanitizer and UndefinedBehaviorSanitizer
# in a tree of their own; the first report fails the test that made it.
# End-to-end runs, the fuzz run and benchmarks stay in the normal tree.
asan: deps
	@cmake -S . -B $(ASAN_DIR) -DCMAKE_BUILD_TYPE=Debug -DQUENDREL_SANITIZE=ON >/dev/null
	@cmake --build $(ASAN_DIR) -j $(JOBS)
	@cd $(ASAN_DIR) && ASAN_OPTIONS=halt_on_error=1:detect_leaks=1 \
		UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1 \
		ctest --output-on-failure -j $(JOBS) -LE '^(e2e|fuzz|bench)$$'

# A long fuzz run that keeps what it finds in fuzz/corpus-work for the next.
fuzz: deps
	@bash fuzz/run-fuzzer.sh $(FUZZ_DIR) fuzz/corpus-work keep -max_total_time=$(FUZZ_SECONDS)

# A report, not a test: the core against its floors and the window against a
# bare Qt window, as tables of ratios (figures in docs/performance.md).
bench: build
	@bash scripts/install-deps.sh bench
	@bash bench/report.sh $(BUILD_DIR)

# Takes docs/screenshot.png anew from the window on an Xvfb of its own.
screenshot: build
	@bash scripts/screenshot.sh $(BUILD_DIR)/bin/quendrel docs/screenshot.png

clean:
	rm -rf $(BUILD_DIR) $(ASAN_DIR) $(FUZZ_DIR)
