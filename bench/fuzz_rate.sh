#!/usr/bin/env bash
# Inputs a second of fuzz targets, one tree against another: each target of
# each tree's fuzz build runs from that tree's own committed corpus for
# FUZZ_RATE_SECONDS (default 60) in a fresh work folder, RUNS times (default
# 3); the two trees' runs of one round go side by side, so they share the
# machine's load. Prints libFuzzer's own executions a second, the median with
# its range, the ratio of the medians (new / base), and the coverage each
# tree's runs reached (libFuzzer's cov: and ft: at the end, medians).
#   bench/fuzz_rate.sh <base tree> <new tree> target...
# Each tree needs its fuzz build (make fuzz FUZZ_TIME=1 FUZZ_TARGETS=...) in
# <tree>/build-fuzz, or for the engine targets in <tree>/build-fuzz-engine.
set -uo pipefail

base=${1:?usage: fuzz_rate.sh <base tree> <new tree> target...}
new=${2:?usage: fuzz_rate.sh <base tree> <new tree> target...}
shift 2
seconds=${FUZZ_RATE_SECONDS:-60}
runs=${RUNS:-3}
max_len=${FUZZ_MAX_LEN:-16384}
scratch=$(mktemp -d /tmp/fuzz-rate.XXXXXX)
trap 'rm -rf "$scratch"' EXIT

# A tree's fuzzer of a target: the reader build's, else the engine build's.
fuzzer_of() {
  local tree=$1 name=$2
  if [ -x "$tree/build-fuzz/tests/fuzz/${name}_fuzzer" ]; then
    echo "$tree/build-fuzz/tests/fuzz/${name}_fuzzer"
  else
    echo "$tree/build-fuzz-engine/tests/fuzz/${name}_fuzzer"
  fi
}

# One run of one target of one tree; prints its executions a second, and
# its cov: and ft: at the end.
rate_of() {
  local tree=$1 name=$2 tag=$3
  local work="$scratch/$tag-$name"
  rm -rf "$work"
  mkdir -p "$work"
  ASAN_OPTIONS=detect_leaks=0 "$(fuzzer_of "$tree" "$name")" \
    -max_total_time="$seconds" -timeout=30 -max_len="$max_len" -rss_limit_mb=2048 \
    -print_final_stats=1 "$work" "$tree/tests/fuzz/corpus/$name" >"$work.log" 2>&1
  local rate cov
  rate=$(grep -E '^stat::average_exec_per_sec' "$work.log" | awk '{print $2}')
  cov=$(grep -E '^#[0-9]+.* cov: [0-9]+ ft: [0-9]+' "$work.log" | tail -1 |
    sed -E 's/.* cov: ([0-9]+) ft: ([0-9]+).*/\1 \2/')
  echo "$rate ${cov:-0 0}"
}

# Median and range of the numbers given.
summary() {
  printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {printf "%s (%s-%s)", v[int((NR+1)/2)], v[1], v[NR]}'
}
median() {
  printf '%s\n' "$@" | sort -n | awk '{v[NR]=$1} END {print v[int((NR+1)/2)]}'
}

printf '%-14s %-22s %-22s %-7s %-17s %s\n' target "base exec/s" "new exec/s" "ratio" "cov/ft base" "cov/ft new"
for name in "$@"; do
  for tree in "$base" "$new"; do
    [ -x "$(fuzzer_of "$tree" "$name")" ] || { echo "fuzz_rate: $tree has no ${name}_fuzzer" >&2; exit 1; }
  done
  b=() n=() bc=() bf=() nc=() nf=()
  for ((r = 1; r <= runs; ++r)); do
    rate_of "$base" "$name" "base$r" >"$scratch/b" &
    rate_of "$new" "$name" "new$r" >"$scratch/n" &
    wait
    read -r rate cov ft <"$scratch/b"
    b+=("$rate") bc+=("$cov") bf+=("$ft")
    read -r rate cov ft <"$scratch/n"
    n+=("$rate") nc+=("$cov") nf+=("$ft")
  done
  ratio=$(awk -v b="$(median "${b[@]}")" -v n="$(median "${n[@]}")" 'BEGIN {if (b > 0) printf "%.1fx", n / b; else print "-"}')
  printf '%-14s %-22s %-22s %-7s %-17s %-17s (load %s)\n' "$name" "$(summary "${b[@]}")" "$(summary "${n[@]}")" \
    "$ratio" "$(median "${bc[@]}")/$(median "${bf[@]}")" "$(median "${nc[@]}")/$(median "${nf[@]}")" \
    "$(cut -d' ' -f1-3 /proc/loadavg)"
done
