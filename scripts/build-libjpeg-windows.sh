#!/usr/bin/env bash
# Builds libjpeg-turbo for 64-bit Windows from Debian's own source package and installs
# it under the given prefix. Built once: a later run finds the stamp and does nothing.
#
#   scripts/build-libjpeg-windows.sh <install-prefix> <toolchain-file>
set -euo pipefail
. "$(dirname "$0")/debian-source.sh"

begin_windows_build "$@"

src=$(fetch_debian_source libjpeg-turbo "$work")

cmake -S "$src" -B "$work/build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
  -DWITH_TURBOJPEG=OFF -DWITH_SIMD=ON -DWITH_JPEG8=OFF \
  -DCMAKE_ASM_NASM_COMPILER="$(command -v nasm)" >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null
cmake --install "$work/build" >/dev/null
finish_windows_build "libjpeg-turbo for Windows installed in $prefix"
