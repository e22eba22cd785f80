# Two entry points: `make test` and `make run` (see README.md).
BUILD      ?= build
ASAN_BUILD ?= build-asan
FUZZ_BUILD ?= build-fuzz
JOBS       ?= $(shell nproc)
# make fuzz: seconds per target, and the targets (default: all of tests/fuzz);
# an input slower than FUZZ_TIMEOUT seconds or holding more than FUZZ_RSS_MB
# megabytes is a finding; FUZZ_PARALLEL targets run at once.
FUZZ_TIME     ?= 60
FUZZ_TARGETS  ?=
FUZZ_TIMEOUT  ?= 10
FUZZ_RSS_MB   ?= 2048
FUZZ_PARALLEL ?= 1
CMAKE_GEN  := -G Ninja

.PHONY: deps configure build test test-fast test-asan run bench fuzz fuzz-seeds clean

deps:
	@bash scripts/install-deps.sh

configure: deps
	@cmake -S . -B $(BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null

build: configure
	@cmake --build $(BUILD) -j $(JOBS)

# The plain build's tests, then the same tests under ASan and UBSan.
test: test-fast test-asan

test-fast: build
	cd $(BUILD) && ctest --output-on-failure -j $(JOBS)

test-asan: deps
	@cmake -S . -B $(ASAN_BUILD) $(CMAKE_GEN) -DCMAKE_BUILD_TYPE=Debug -DVR_SANITIZE=ON -DVR_BUILD_BENCH=OFF >/dev/null
	@cmake --build $(ASAN_BUILD) -j $(JOBS)
	cd $(ASAN_BUILD) && ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
	  ctest --output-on-failure -j $(JOBS)

# The libFuzzer targets of tests/fuzz, built with clang under ASan and UBSan,
# each run for FUZZ_TIME seconds; what they find lands in tests/fuzz/corpus/
# (see scripts/run-fuzz.sh).
fuzz: deps
	@JOBS=$(JOBS) FUZZ_TIME=$(FUZZ_TIME) FUZZ_TIMEOUT=$(FUZZ_TIMEOUT) FUZZ_RSS_MB=$(FUZZ_RSS_MB) \
	  FUZZ_PARALLEL=$(FUZZ_PARALLEL) bash scripts/run-fuzz.sh $(FUZZ_BUILD) $(FUZZ_TARGETS)

# Writes each target's seeds (made by the fixture generators) into its corpus.
fuzz-seeds: build
	@for r in $(BUILD)/tests/fuzz/*_replay; do \
	  name=$$(basename $$r _replay); $$r --write-seeds tests/fuzz/corpus/$$name; done

# The viewer on a demo preference folder in the build folder; without a
# display it runs under Xvfb and leaves a picture of its window in run.png.
run: build
	@bash scripts/run-viewer.sh $(BUILD)

clean:
	rm -rf $(BUILD) $(ASAN_BUILD) $(FUZZ_BUILD) $(FUZZ_BUILD)-engine
