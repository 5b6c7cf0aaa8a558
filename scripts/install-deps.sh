#!/usr/bin/env bash
# Installs the Debian/Ubuntu packages TrackNook needs to build, test and run.
# Only missing packages are installed; a machine that has them all is left alone.
set -euo pipefail

packages=(
  cmake ninja-build g++ pkg-config clang-format ccache
  qt6-base-dev qt6-svg-dev libqt6svg6 qt6-multimedia-dev qt6-qpa-plugins qt6-translations-l10n
  libavformat-dev libavcodec-dev libswresample-dev libavutil-dev
  libfftw3-dev libplist-dev zlib1g-dev libsqlitecpp-dev libsqlite3-dev libicu-dev libssl-dev
  libseccomp-dev libgtest-dev libgmock-dev libbenchmark-dev libcsv-dev
  xvfb xauth fonts-lato fonts-wqy-microhei fonts-liberation2 ffmpeg openssl
  dbus-daemon clang libclang-rt-dev llvm
  dpkg-dev file imagemagick desktop-file-utils
  g++-mingw-w64-x86-64-posix mingw-w64-x86-64-dev
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
[ ${#missing[@]} -eq 0 ] && exit 0

sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
export DEBIAN_FRONTEND=noninteractive
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
$sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
