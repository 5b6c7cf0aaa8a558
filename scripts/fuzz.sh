#!/usr/bin/env bash
# Runs the libFuzzer targets built in build-asan/ (scripts/test-checked.sh builds them).
#
#   scripts/fuzz.sh --short              every target, a short fixed number of runs (the tests)
#   scripts/fuzz.sh TARGET [ARGS...]     one target for as long as ARGS say, for example
#   scripts/fuzz.sh update_answer -max_total_time=600 -jobs=2
#
# New inputs go to build-asan/fuzz-corpus/TARGET; fuzz/corpus/TARGET (the committed seeds) is only
# read. Crashes are written to build-asan/fuzz-crashes/.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/sanitizer-env.sh

# Runs for --short: enough to pass every seed through each mode and mutate a little.
SHORT_RUNS=20000
SHORT_RUNS_DECODER=1000

run_target() {
  local name=$1
  shift
  local binary=build-asan/fuzz/${name}_fuzz
  [ -x "$binary" ] || { echo "no fuzz target $binary (run scripts/test-checked.sh)" >&2; exit 1; }
  local dict=()
  [ -f "fuzz/$name.dict" ] && dict=(-dict="fuzz/$name.dict")
  mkdir -p "build-asan/fuzz-corpus/$name" build-asan/fuzz-crashes
  "$binary" "${dict[@]}" -artifact_prefix=build-asan/fuzz-crashes/"$name"- "$@" \
    "build-asan/fuzz-corpus/$name" "fuzz/corpus/$name"
}

if [ "${1:-}" = "--short" ]; then
  for source in fuzz/*_fuzz.cpp; do
    name=$(basename "$source" _fuzz.cpp)
    runs=$SHORT_RUNS
    [ "$name" = audio_decode ] && runs=$SHORT_RUNS_DECODER
    log=build-asan/fuzz-crashes/$name.log
    mkdir -p build-asan/fuzz-crashes
    if ! run_target "$name" -runs="$runs" -seed=1 >"$log" 2>&1; then
      tail -n 80 "$log"
      echo "fuzz $name: FAILED (full output in $log)" >&2
      exit 1
    fi
    echo "fuzz $name: $runs runs, $(grep -o 'cov: [0-9]*' "$log" | tail -n 1)"
  done
else
  [ $# -ge 1 ] || { sed -n '2,9p' "$0"; exit 2; }
  run_target "$@"
fi
