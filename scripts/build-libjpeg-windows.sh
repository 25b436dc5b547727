#!/usr/bin/env bash
# Builds libjpeg-turbo for 64-bit Windows from Debian's own source package and installs
# it under the given prefix. Built once: a later run finds the stamp and does nothing.
#
#   scripts/build-libjpeg-windows.sh <install-prefix> <toolchain-file>
set -euo pipefail

prefix=$(realpath -m "$1")
toolchain=$(realpath "$2")
stamp="$prefix/.built"
[ -f "$stamp" ] && exit 0

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

# The deb-src entry is passed on apt's command line, with its own lists directory, so the
# machine's apt configuration stays as it is.
suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-bookworm}")
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
mkdir -p "$work/lists/partial" "$work/archives/partial"
echo "deb-src $mirror $suite main" > "$work/sources.list"
apt_opts=(
  -o "Dir::Etc::SourceList=$work/sources.list"
  -o "Dir::Etc::SourceParts=-"
  -o "Dir::State::Lists=$work/lists"
  -o "Dir::Cache::Archives=$work/archives"
  -o "APT::Sandbox::User=root"
)
apt-get "${apt_opts[@]}" -qq update
(cd "$work" && apt-get "${apt_opts[@]}" -qq source libjpeg-turbo >/dev/null)
src=$(find "$work" -maxdepth 1 -type d -name 'libjpeg-turbo-*' | head -n 1)
[ -n "$src" ] || { echo "libjpeg-turbo source not found" >&2; exit 1; }

cmake -S "$src" -B "$work/build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DWITH_JPEG8=OFF \
  -DCMAKE_ASM_NASM_COMPILER="$(command -v nasm)" >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null
cmake --install "$work/build" >/dev/null
touch "$stamp"
echo "libjpeg-turbo for Windows installed in $prefix"
