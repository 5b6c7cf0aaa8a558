#!/usr/bin/env bash
# Reliability run of the isolated analysis: COUNT corrupt audio files (default 240) through
# `tracknook-analyze --isolated`; reports lines, Err results, lost analysis processes, crash
# lines and time, and fails when the parent failed, a file got no line, or a child remains.
#   scripts/isolated-reliability.sh [COUNT]      (TOOL=path overrides build/tracknook-analyze)
# SEED=N picks another set of corrupt files. CRASH_EVERY=SECONDS also sends SIGSEGV to the run's
# current analysis process at that interval, so that crashes happen even when the decoder
# survives every file.
set -euo pipefail
cd "$(dirname "$0")/.."
tool=${TOOL:-build/tracknook-analyze}
count=${1:-240}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

python3 scripts/make-corrupt-audio.py "$work/files" "$count" --seed "${SEED:-6}"
start=$(date +%s%N)
set +e
"$tool" --isolated "$work"/files/* >"$work/out.txt" 2>"$work/err.txt" &
parent=$!
injected=0
if [[ -n ${CRASH_EVERY:-} ]]; then
  while kill -0 "$parent" 2>/dev/null; do
    sleep "$CRASH_EVERY"
    child=$(pgrep -P "$parent" -f '^TrackNookAudioEngine' | head -n 1)
    [[ -n $child ]] && kill -SEGV "$child" 2>/dev/null && injected=$((injected + 1))
  done
fi
wait "$parent"
status=$?
set -e
elapsed_ms=$(( ($(date +%s%N) - start) / 1000000 ))

lines=$(grep -c '^RESULT' "$work/out.txt" || true)
errs=$(grep -P '^RESULT\t' "$work/out.txt" | awk -F'\t' '$3 == "Err" || $4 == "Err"' | wc -l)
crash_lines=$(grep -c '^\[!\] Audio analysis process crashed' "$work/out.txt" || true)
left=$(pgrep -f '^TrackNookAudioEngine' || true)

echo "exit status:        $status"
echo "files / lines:      $count / $lines"
echo "Err results:        $errs"
echo "crash lines:        $crash_lines"
echo "SIGSEGV injected:   $injected"
echo "summary:            $(grep '^isolated:' "$work/err.txt" || echo none)"
echo "time:               ${elapsed_ms} ms"
echo "children remaining: ${left:-none}"
[[ $status -eq 0 && $lines -eq $count && -z $left ]]
