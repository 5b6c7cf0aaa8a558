#!/usr/bin/env bash
# Builds everything, checks formatting and runs the whole test suite headless; then checks the
# Debian package and the Windows-only code, and runs the suite and the fuzz targets again under
# AddressSanitizer and UndefinedBehaviorSanitizer (scripts/test-checked.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh
scripts/check-format.sh
export QT_QPA_PLATFORM=offscreen
ctest --test-dir build --output-on-failure -j "$(nproc)"

# The Debian package: its file list, desktop entry and resources found from another folder.
scripts/check-package.sh

# The Windows-only code, compiled with mingw-w64 against the Qt and library headers.
scripts/check-windows-compile.sh

# The suite and the fuzz targets again under AddressSanitizer and UndefinedBehaviorSanitizer.
scripts/test-checked.sh
