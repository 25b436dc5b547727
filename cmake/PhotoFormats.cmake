# The decoders of the photo formats the program carries itself: libwebp (with its demuxer,
# for an animation's first frame and the EXIF chunk) and libheif (HEIC through libde265,
# AVIF through dav1d). Natively Debian's shared libraries; for Windows the static ones that
# scripts/build-libwebp-windows.sh and scripts/build-libheif-windows.sh install, found
# through CORVELLE_DEPS_PREFIX.
option(CORVELLE_HEVC "Show HEIC and HEIF pictures (an HEVC decoder, libde265, is linked in)" ON)

find_path(CORVELLE_WEBP_INCLUDE_DIR webp/decode.h REQUIRED)
# The decoder-only library where it is installed (the Windows build), else the whole one.
find_library(CORVELLE_WEBP_LIBRARY NAMES webpdecoder webp REQUIRED)
find_library(CORVELLE_WEBPDEMUX_LIBRARY NAMES webpdemux REQUIRED)
add_library(Corvelle::WebP INTERFACE IMPORTED)
target_include_directories(Corvelle::WebP INTERFACE ${CORVELLE_WEBP_INCLUDE_DIR})
target_link_libraries(Corvelle::WebP INTERFACE ${CORVELLE_WEBPDEMUX_LIBRARY} ${CORVELLE_WEBP_LIBRARY})

find_path(CORVELLE_HEIF_INCLUDE_DIR libheif/heif.h REQUIRED)
find_library(CORVELLE_HEIF_LIBRARY NAMES heif REQUIRED)
add_library(Corvelle::Heif INTERFACE IMPORTED)
target_include_directories(Corvelle::Heif INTERFACE ${CORVELLE_HEIF_INCLUDE_DIR})
target_link_libraries(Corvelle::Heif INTERFACE ${CORVELLE_HEIF_LIBRARY})
if(WIN32)
  # Static: libheif's decoders and what they need come after it on the link line.
  find_library(CORVELLE_DAV1D_LIBRARY NAMES dav1d REQUIRED)
  if(CORVELLE_HEVC)
    find_library(CORVELLE_DE265_LIBRARY NAMES de265 REQUIRED)
  endif()
  find_package(Threads REQUIRED)
  target_link_libraries(Corvelle::Heif INTERFACE ${CORVELLE_DE265_LIBRARY} ${CORVELLE_DAV1D_LIBRARY} Threads::Threads)
  target_compile_definitions(Corvelle::Heif INTERFACE LIBHEIF_STATIC_BUILD LIBDE265_STATIC_BUILD)
endif()
