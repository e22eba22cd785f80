#!/usr/bin/env bash
# Builds and runs fuzz targets (the libFuzzer binaries of tests/fuzz), each
# for FUZZ_TIME seconds (default 60), one after the other.
#   scripts/run-fuzz.sh <fuzz build folder> [target...]   (default: every target)
# Reader targets are built in <fuzz build folder>, where the engine's
# plumbing has no coverage counters (tests/fuzz/reader_focus.ignorelist);
# the targets named in tests/fuzz/engine_targets in <fuzz build
# folder>-engine, with every file instrumented. JOBS compile jobs (default:
# the processors).
# Each target starts from its corpus, tests/fuzz/corpus/<name>/, and from
# what earlier runs found, kept in <build>/fuzz-corpus/<name>/. An input that
# crashes, lets an exception escape, runs longer than FUZZ_TIMEOUT seconds
# (default 10), leaks, or makes the process hold more than FUZZ_RSS_MB
# megabytes (default 2048; one allocation of that much counts too) is
# written into tests/fuzz/corpus/<name>/ as fault-*, where the replay tests
# of `make test` pick it up: commit it with its fix. FUZZ_PARALLEL targets
# run at once (default 1). Inputs are cut to FUZZ_MAX_LEN bytes (default
# 16384). Logs go to <build>/fuzz-logs/. Exits 1 when any target found a
# fault.
set -uo pipefail
cd "$(dirname "$0")/.."

build=${1:?usage: run-fuzz.sh <fuzz build folder> [target...]}
shift
time=${FUZZ_TIME:-60}
timeout=${FUZZ_TIMEOUT:-10}
rss_mb=${FUZZ_RSS_MB:-2048}
parallel=${FUZZ_PARALLEL:-1}
# Small inputs run fast and find most; the large reproducers in the corpora
# are still replayed whole by the tests.
max_len=${FUZZ_MAX_LEN:-16384}

targets=("$@")
if [ ${#targets[@]} -eq 0 ]; then
  for f in tests/fuzz/*_fuzz.cpp; do
    name=$(basename "$f" _fuzz.cpp)
    targets+=("$name")
  done
fi

jobs=${JOBS:-$(nproc)}
engine_build="$build-engine"
mapfile -t engine_targets < <(grep -E '^[a-z0-9_]+$' tests/fuzz/engine_targets)

# The build folder that makes a target's fuzzer.
build_of() {
  local name=$1 e
  for e in "${engine_targets[@]}"; do
    [ "$e" = "$name" ] && { echo "$engine_build"; return; }
  done
  echo "$build"
}

# Configures one of the two builds and builds the fuzzers named.
build_fuzzers() {
  local folder=$1 engine=$2
  shift 2
  [ $# -eq 0 ] && return 0
  cmake -S . -B "$folder" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ -DVR_FUZZ=ON -DVR_FUZZ_ENGINE="$engine" \
    -DVR_BUILD_BENCH=OFF >/dev/null || return 1
  cmake --build "$folder" -j "$jobs" --target "$@"
}

reader_fuzzers=() engine_fuzzers=()
for name in "${targets[@]}"; do
  if [ "$(build_of "$name")" = "$engine_build" ]; then
    engine_fuzzers+=("${name}_fuzzer")
  else
    reader_fuzzers+=("${name}_fuzzer")
  fi
done
build_fuzzers "$build" OFF "${reader_fuzzers[@]}" || exit 1
build_fuzzers "$engine_build" ON "${engine_fuzzers[@]}" || exit 1

# One target; 1 when it found a fault.
run_one() {
  local name=$1
  local folder
  folder=$(build_of "$name")
  mkdir -p "$folder/fuzz-logs"
  local fuzzer="$folder/tests/fuzz/${name}_fuzzer"
  if [ ! -x "$fuzzer" ]; then
    echo "fuzz: $fuzzer is not built" >&2
    return 1
  fi
  local corpus="tests/fuzz/corpus/$name"
  local work="$folder/fuzz-corpus/$name"
  local log="$folder/fuzz-logs/$name.log"
  mkdir -p "$corpus" "$work"
  echo "fuzz: $name for ${time} s"
  # New inputs go to the first folder (the work corpus); faults to the
  # committed corpus.
  ASAN_OPTIONS=detect_leaks=1:abort_on_error=1 UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1 \
    "$fuzzer" -max_total_time="$time" -timeout="$timeout" -max_len="$max_len" \
    -rss_limit_mb="$rss_mb" -malloc_limit_mb="$rss_mb" \
    -print_final_stats=1 -artifact_prefix="$corpus/fault-" "$work" "$corpus" >"$log" 2>&1
  local status=$?
  # The last status line: executions, coverage (edges and features), corpus.
  local summary runs
  summary=$(grep -E '^#[0-9]+' "$log" | tail -1)
  runs=$(grep -E '^stat::number_of_executed_units' "$log" | awk '{print $2}')
  echo "fuzz: $name: ${runs:-?} executions; ${summary}"
  if [ $status -ne 0 ]; then
    echo "fuzz: $name found a fault (see $log):" >&2
    grep -E 'ERROR|SUMMARY|Test unit written|terminate called|what\(\)' "$log" | head -5 >&2
    return 1
  fi
  return 0
}

found=0
pids=()
for name in "${targets[@]}"; do
  run_one "$name" &
  pids+=($!)
  if [ ${#pids[@]} -ge "$parallel" ]; then
    wait "${pids[0]}" || found=1
    pids=("${pids[@]:1}")
  fi
done
for pid in "${pids[@]}"; do
  wait "$pid" || found=1
done
exit $found
