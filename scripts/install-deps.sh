#!/usr/bin/env bash
# Installs the Debian packages that building and testing need, when any is missing.
# Safe to run again: it asks apt only for what is not installed yet.
set -euo pipefail

packages=(
  cmake make g++ pkg-config git
  clang-format           # make test checks the sources' formatting
  clang libclang-rt-dev  # the sanitizers' runtime, which clang only recommends
  llvm                   # llvm-cov and llvm-profdata for make fuzz's coverage
  libjpeg62-turbo-dev libjpeg-turbo-progs libpng-dev
  libwebp-dev libheif-dev          # the WebP, HEIC and AVIF decoders, natively
  meson ninja-build                # dav1d's build, for Windows
  webp libheif-examples libavif-bin  # cwebp, heif-enc, avifenc: the benchmarks' files
  googletest libgtest-dev libgmock-dev libbenchmark-dev libpixman-1-dev
  g++-mingw-w64-x86-64-posix gcc-mingw-w64-x86-64-posix binutils-mingw-w64-x86-64 mingw-w64-x86-64-dev
  nasm dpkg-dev python3
  wine wine64 xvfb xserver-xephyr xauth xdotool imagemagick x11-apps x11-utils fonts-liberation fonts-dejavu-core
  nsis zip unzip icoutils
)

missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done

if [ "${#missing[@]}" -eq 0 ]; then
  exit 0
fi

echo "Installing: ${missing[*]}"
sudo=""
[ "$(id -u)" -eq 0 ] || sudo="sudo"
$sudo apt-get -o DPkg::Lock::Timeout=600 update -qq
DEBIAN_FRONTEND=noninteractive $sudo apt-get -o DPkg::Lock::Timeout=600 install -y -qq --no-install-recommends "${missing[@]}"
