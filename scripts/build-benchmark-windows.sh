#!/usr/bin/env bash
# Builds Google Benchmark for 64-bit Windows from Debian's own source package and installs
# it under the given prefix, for the Windows build of the benchmarks (make bench). Built
# once: a later run finds the stamp and does nothing.
#
#   scripts/build-benchmark-windows.sh <install-prefix> <toolchain-file>
set -euo pipefail
. "$(dirname "$0")/debian-source.sh"

begin_windows_build "$@"

src=$(fetch_debian_source benchmark "$work")
# The version, which upstream reads from git, from the upstream tarball's name, as Debian's
# own build passes it.
version=$(find "$work/src" -maxdepth 1 -name 'benchmark_*.orig.tar.*' | sed 's|.*/benchmark_\(.*\)\.orig\.tar\..*|\1|')

cmake -S "$src" -B "$work/build" -G "Unix Makefiles" \
  -DCMAKE_TOOLCHAIN_FILE="$toolchain" \
  -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DGIT_VERSION="$version" -DBUILD_SHARED_LIBS=OFF \
  -DBENCHMARK_ENABLE_TESTING=OFF -DBENCHMARK_ENABLE_GTEST_TESTS=OFF -DBENCHMARK_ENABLE_WERROR=OFF \
  -DBENCHMARK_ENABLE_INSTALL=ON -DBENCHMARK_INSTALL_DOCS=OFF >/dev/null
cmake --build "$work/build" -j "$(nproc)" >/dev/null
cmake --install "$work/build" >/dev/null
finish_windows_build "Google Benchmark for Windows installed in $prefix"
