#!/usr/bin/env bash
# Compiles the Windows-only translation units with mingw-w64 (posix threads), against this
# machine's Qt and FFmpeg headers, so that a Windows file that no longer compiles fails here.
# There is no Qt for mingw in Debian, so nothing is linked: each file becomes an object only.
#   scripts/check-windows-compile.sh [FILE...]
# By default: every src/**/*_windows.cpp, and every other source file with a Windows branch.
# BUILD_DIR (default build) supplies the generated build_settings.h.
set -euo pipefail
cd "$(dirname "$0")/.."
compiler=${MINGW_CXX:-x86_64-w64-mingw32-g++-posix}
build_dir=${BUILD_DIR:-build}
command -v "$compiler" >/dev/null || { echo "$compiler not found (scripts/install-deps.sh)"; exit 1; }
[ -f "$build_dir/src/generated/build_settings.h" ] || cmake -S . -B "$build_dir" -G Ninja >/dev/null

if [ $# -gt 0 ]; then
  files=("$@")
else
  mapfile -t files < <( (git ls-files 'src/*_windows.cpp'
    git grep -lE 'Q_OS_WIN|_WIN32' -- 'src/*.cpp') | sort -u)
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The library headers sit in the host's include folders beside glibc's own; only they are taken.
mkdir "$work/include"
for name in unicode SQLiteCpp sqlite3.h fftw3.h plist; do
  [ -e "/usr/include/$name" ] && ln -s "/usr/include/$name" "$work/include/$name"
done
for lib in libavformat libavcodec libswresample libavutil; do
  dir=$(pkg-config --variable=includedir "$lib")/$lib
  [ -d "$dir" ] || dir=/usr/include/$(gcc -print-multiarch)/$lib
  ln -s "$dir" "$work/include/$lib"
done
mapfile -t qt_includes < <(pkg-config --cflags-only-I Qt6Core Qt6Gui Qt6Widgets Qt6Network Qt6Svg |
  tr ' ' '\n' | grep -v -e '^$' -e '/mkspecs/' | sed 's/^-I/-isystem/')

# The definitions Qt's and TrackNook's CMake targets give every Windows build.
flags=(-std=c++20 -Wall -Wextra -DUNICODE -D_UNICODE -DQT_NO_KEYWORDS -DQT_USE_QSTRINGBUILDER
  -DQT_DISABLE_DEPRECATED_UP_TO=0x060000 -Isrc "-I$build_dir/src/generated" "${qt_includes[@]}"
  -isystem "$work/include")

failed=0
for file in "${files[@]}"; do
  if ! "$compiler" "${flags[@]}" -c "$file" -o "$work/$(basename "$file" .cpp).o" 2>"$work/log"; then
    cat "$work/log"
    echo "$file does not compile for Windows"
    failed=1
  elif [ -s "$work/log" ]; then
    cat "$work/log"
  fi
done
[ "$failed" -eq 0 ] || exit 1
echo "windows compile check passed (${#files[@]} files)"
