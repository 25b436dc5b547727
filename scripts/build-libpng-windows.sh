#!/usr/bin/env bash
# Builds zlib and libpng for 64-bit Windows from Debian's own source packages, static, and
# installs both under the given prefix. Built once: a later run finds the stamp and does
# nothing.
#
#   scripts/build-libpng-windows.sh <install-prefix> <toolchain-file>
set -euo pipefail
. "$(dirname "$0")/debian-source.sh"

begin_windows_build "$@"
jobs=${JOBS:-$(nproc)}

common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCORVELLE_DEPS_PREFIX="$prefix")

zlib=$(fetch_debian_source zlib "$work")
cmake -S "$zlib" -B "$work/zlib-build" "${common[@]}" >/dev/null
cmake --build "$work/zlib-build" -j "$jobs" --target zlibstatic >/dev/null
# zlib's install rule installs the shared library too; only the static one and the headers
# are wanted, under the name FindZLIB looks for.
mkdir -p "$prefix/lib" "$prefix/include"
cp "$work/zlib-build/libzlibstatic.a" "$prefix/lib/libz.a"
cp "$zlib/zlib.h" "$work/zlib-build/zconf.h" "$prefix/include/"

png=$(fetch_debian_source libpng1.6 "$work")
cmake -S "$png" -B "$work/png-build" "${common[@]}" \
  -DPNG_SHARED=OFF -DPNG_STATIC=ON -DPNG_TESTS=OFF -DPNG_EXECUTABLES=OFF -DPNG_TOOLS=OFF \
  -DZLIB_ROOT="$prefix" -DZLIB_LIBRARY="$prefix/lib/libz.a" -DZLIB_INCLUDE_DIR="$prefix/include" >/dev/null
cmake --build "$work/png-build" -j "$jobs" >/dev/null
cmake --install "$work/png-build" >/dev/null
finish_windows_build "zlib and libpng for Windows installed in $prefix"
