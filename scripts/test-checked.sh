#!/usr/bin/env bash
# The checked half of the test command: builds everything with clang, AddressSanitizer,
# UndefinedBehaviorSanitizer and libFuzzer instrumentation in build-asan/, runs the whole suite
# there, then gives every fuzz target a short fixed run over its seed corpus.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
CC=clang CXX=clang++ cmake -S . -B build-asan -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_CXX_FLAGS_RELWITHDEBINFO="-O1 -gline-tables-only" -DTRACKNOOK_FUZZ=ON >/dev/null
cmake --build build-asan "$@"

source scripts/sanitizer-env.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build-asan --output-on-failure -j "$(nproc)"
scripts/fuzz.sh --short
