#!/usr/bin/env bash
# Builds libheif with its two decoders, libde265 (HEVC, for HEIC) and dav1d (AV1, for AVIF),
# for 64-bit Windows from Debian's own source packages, static, and installs them under the
# given prefix. Only the libraries: no tools, tests, docs, encoders or plugin loading. Built
# once: a later run finds the stamp and does nothing.
#
#   scripts/build-libheif-windows.sh <install-prefix> <toolchain-file>
#
# HEVC=OFF builds libheif without libde265, for a program configured with CORVELLE_HEVC=OFF
# (into a prefix of its own).
set -euo pipefail
. "$(dirname "$0")/debian-source.sh"

begin_windows_build "$@"
jobs=${JOBS:-$(nproc)}
triple=x86_64-w64-mingw32
cc=$(command -v $triple-gcc-posix || command -v $triple-gcc)
cxx=$(command -v $triple-g++-posix || command -v $triple-g++)

common=(-G "Unix Makefiles" -DCMAKE_TOOLCHAIN_FILE="$toolchain" -DCMAKE_BUILD_TYPE=Release
        -DCMAKE_INSTALL_PREFIX="$prefix" -DCORVELLE_DEPS_PREFIX="$prefix" -DBUILD_SHARED_LIBS=OFF)

hevc=${HEVC:-ON}
if [ "$hevc" = ON ]; then
  de265=$(fetch_debian_source libde265 "$work")
  # libde265 allocates its pictures at the size a parameter set declares, in the file's
  # properties or inside its stream, up to 65536 x 65536: none over the program's pixel budget.
  sed -i 's|  if (pic_width_in_luma_samples > MAX_PICTURE_WIDTH \|\||  if ((uint64_t)pic_width_in_luma_samples * pic_height_in_luma_samples > 200000000) {\n    return DE265_ERROR_CODED_PARAMETER_OUT_OF_RANGE;\n  }\n\n&|' \
    "$de265/libde265/sps.cc"
  grep -q '> 200000000' "$de265/libde265/sps.cc" || { echo "libde265 not patched" >&2; exit 1; }
  cmake -S "$de265" -B "$work/de265-build" "${common[@]}" \
    -DENABLE_SDL=OFF -DENABLE_DECODER=OFF -DENABLE_ENCODER=OFF >/dev/null
  cmake --build "$work/de265-build" -j "$jobs" >/dev/null
  cmake --install "$work/de265-build" >/dev/null
fi

dav1d=$(fetch_debian_source dav1d "$work")
cat > "$work/cross.meson" <<CROSS
[binaries]
c = '$cc'
cpp = '$cxx'
ar = '$triple-ar'
strip = '$triple-strip'
windres = '$triple-windres'

[host_machine]
system = 'windows'
cpu_family = 'x86_64'
cpu = 'x86_64'
endian = 'little'
CROSS
meson setup "$work/dav1d-build" "$dav1d" --cross-file "$work/cross.meson" --prefix "$prefix" \
  --libdir lib --buildtype release --default-library static -Denable_tools=false \
  -Denable_tests=false -Denable_examples=false -Denable_docs=false -Dlogging=false \
  -Dbitdepths=8,16 -Denable_asm=true >/dev/null
ninja -C "$work/dav1d-build" -j "$jobs" >/dev/null
ninja -C "$work/dav1d-build" install >/dev/null

heif=$(fetch_debian_source libheif "$work")
# libheif's AV1 plugin leaves dav1d at its defaults: a thread for every core of the machine
# and frames of up to 32768 x 32768. The show decodes on one worker while it runs: two
# threads, and no frame over the pixel budget the program holds every picture to.
sed -i -e 's|dav1d_default_settings(&decoder->settings);|&\n  decoder->settings.n_threads = 2;\n  decoder->settings.max_frame_delay = 1;|' \
       -e 's|settings.frame_size_limit = MAX_IMAGE_WIDTH \* MAX_IMAGE_HEIGHT;|settings.frame_size_limit = 200000000;|' \
       "$heif/libheif/plugins/heif_decoder_dav1d.cc"
grep -q 'n_threads = 2' "$heif/libheif/plugins/heif_decoder_dav1d.cc" || { echo "dav1d plugin not patched" >&2; exit 1; }
PKG_CONFIG_LIBDIR="$prefix/lib/pkgconfig" PKG_CONFIG_PATH="" \
  cmake -S "$heif" -B "$work/heif-build" "${common[@]}" \
  -DWITH_EXAMPLES=OFF -DENABLE_PLUGIN_LOADING=OFF -DBUILD_TESTING=OFF \
  -DWITH_LIBDE265="$hevc" -DWITH_DAV1D=ON -DWITH_X265=OFF -DWITH_AOM_DECODER=OFF \
  -DWITH_AOM_ENCODER=OFF -DWITH_RAV1E=OFF -DWITH_SvtEnc=OFF -DWITH_GDK_PIXBUF=OFF \
  -DCMAKE_DISABLE_FIND_PACKAGE_Doxygen=ON >/dev/null
cmake --build "$work/heif-build" -j "$jobs" >/dev/null
cmake --install "$work/heif-build" >/dev/null
finish_windows_build "libheif, libde265 and dav1d for Windows installed in $prefix"
