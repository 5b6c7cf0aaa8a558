#!/usr/bin/env bash
# Builds the Debian package in build-package/ (installed layout, no tests or tools) and checks it
# as a user would get it: its file list, its desktop entry, and the program started from the
# unpacked package in another working folder, where it must find every resource.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build-package -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DTRACKNOOK_PACKAGED=ON -DTRACKNOOK_BUILD_TESTS=OFF -DTRACKNOOK_BUILD_TOOLS=OFF >/dev/null
rm -f build-package/tracknook_*.deb
cmake --build build-package --target package >/dev/null
deb=$(ls build-package/tracknook_*.deb)

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
dpkg -c "$deb" | awk '{print $6}' | sed 's|^\./|/|' >"$work/files"
failed=0
for expected in \
  /usr/bin/tracknook \
  /usr/share/applications/tracknook.desktop \
  /usr/share/tracknook/icon.png \
  /usr/share/tracknook/assets/icons/translate.svg \
  /usr/share/tracknook/assets/icons/update--rotate-cw.svg \
  /usr/share/tracknook/assets/icons/update--circle-arrow-up.svg \
  /usr/share/icons/hicolor/{16x16,22x22,24x24,32x32,48x48,64x64,128x128,256x256,512x512}/apps/tracknook.png; do
  if ! grep -qxF "$expected" "$work/files"; then
    echo "package lacks $expected"
    failed=1
  fi
done
dpkg-deb -f "$deb" Depends | grep -q 'libqt6widgets6' || { echo "package names no Qt dependency"; failed=1; }
dpkg-deb -f "$deb" Recommends | grep -q 'fonts-lato' || { echo "package recommends no UI face"; failed=1; }

# The macOS bundle's Info.plist is written on every configure; it must parse and carry the version.
python3 - build-package/packaging/Info.plist "$(dpkg-deb -f "$deb" Version)" <<'PY' || failed=1
import plistlib, sys
info = plistlib.load(open(sys.argv[1], "rb"))
version, build = sys.argv[2].split("-")
expected = {"CFBundleShortVersionString": version, "CFBundleVersion": build,
            "LSMinimumSystemVersion": "15.0", "CFBundleIconFile": "tracknook.icns"}
wrong = {k: info.get(k) for k, v in expected.items() if info.get(k) != v}
if wrong:
    sys.exit(f"Info.plist differs: {wrong}")
PY

dpkg -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/tracknook.desktop" || failed=1

# Started from an empty folder with a fresh home, the program must report no missing resource.
mkdir -p "$work/home" "$work/elsewhere"
(cd "$work/elsewhere" && HOME="$work/home" XDG_RUNTIME_DIR="$work/home" QT_QPA_PLATFORM=offscreen \
  timeout 5 "$work/root/usr/bin/tracknook" 2>"$work/stderr" || true)
if grep -q 'missing resource' "$work/stderr"; then
  cat "$work/stderr"
  failed=1
fi

[ "$failed" -eq 0 ] || { echo "package check failed: $deb"; exit 1; }
echo "package check passed: $deb ($(wc -l <"$work/files") entries)"
