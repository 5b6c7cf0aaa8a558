#!/usr/bin/env bash
# Fails when a C++ file differs from what clang-format makes of it (.clang-format at the root).
set -euo pipefail
cd "$(dirname "$0")/.."
mapfile -t files < <(git ls-files -co --exclude-standard -- '*.cpp' '*.h' '*.h.in')
[ ${#files[@]} -eq 0 ] || clang-format --dry-run -Werror "${files[@]}"
echo "format check passed (${#files[@]} files)"
