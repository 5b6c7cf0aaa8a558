#!/usr/bin/env bash
# Builds everything, checks formatting and runs the whole test suite headless; then the same suite
# and the fuzz targets under AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test-checked.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/check-format.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"
scripts/test-checked.sh
