#!/usr/bin/env bash
# Builds libwebp (the decoder and the demuxer, which reads an animation's first frame and the
# EXIF chunk) for 64-bit Windows from Debian's own source package, static, and installs it
# under the given prefix. Built once: a later run finds the stamp and does nothing.
#
#   scripts/build-libwebp-windows.sh <install-prefix> <toolchain-file>
set -euo pipefail
. "$(dirname "$0")/debian-source.sh"

begin_windows_build "$@"
jobs=${JOBS:-$(nproc)}

src=$(fetch_debian_source libwebp "$work")
# The libraries only: no tools, no extras, no mux library (the program only decodes).
cmake -S "$src" -B "$work/build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF \
  -DWEBP_BUILD_ANIM_UTILS=OFF -DWEBP_BUILD_CWEBP=OFF -DWEBP_BUILD_DWEBP=OFF \
  -DWEBP_BUILD_GIF2WEBP=OFF -DWEBP_BUILD_IMG2WEBP=OFF -DWEBP_BUILD_VWEBP=OFF \
  -DWEBP_BUILD_WEBPINFO=OFF -DWEBP_BUILD_LIBWEBPMUX=OFF -DWEBP_BUILD_WEBPMUX=OFF \
  -DWEBP_BUILD_EXTRAS=OFF -DWEBP_USE_THREAD=OFF >/dev/null
cmake --build "$work/build" -j "$jobs" >/dev/null
cmake --install "$work/build" >/dev/null
finish_windows_build "libwebp for Windows installed in $prefix"
