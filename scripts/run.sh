#!/usr/bin/env bash
# Builds TrackNook and launches it from the source tree, where it finds its icons.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/build.sh --target tracknook
exec build/tracknook "$@"
