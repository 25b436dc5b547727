// HEIF pictures through libheif: HEIC (HEVC coded, through libde265) and AVIF (AV1 coded,
// through dav1d). The primary image, turned and mirrored as its own rotation and mirror
// properties say (libheif applies them; any EXIF orientation the file also carries describes
// the same turn and is not applied again); 10- and 12-bit pictures reduced to 8 bits with
// rounding, transparent parts laid over black. Colours are taken as they are coded: a wide-gamut
// or HDR picture shows with its values as sRGB ones, without tone mapping.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/formats/DecodeLimits.h"

namespace corvelle {

// The family a file's name promises; a file that carries the other one's brands is refused.
enum class THeifFamily { Heic, Avif };

// True when the program was built with an HEVC decoder (the CMake option CORVELLE_HEVC).
bool HeicSupported();

// Decodes into image, which takes the picture's size at 32 bits (blue, green, red, the
// fourth byte 0), stored top-down. A picture of more than maxPixels pixels is refused from
// its header, before any pixel is decoded. Any failure raises Exception, as does cancel.
void DecodeHeif(const uint8_t* data, size_t size, THeifFamily family, int64_t maxPixels, TFastDIB& image,
                const TDecodeControl& cancel = {});

// The TIFF structure of the EXIF block that a HEIF file carries for its primary image (where
// its date taken is); empty when it has none or the file cannot be read. Reads the file's
// boxes, decodes nothing.
std::vector<uint8_t> HeifExifTiff(const uint8_t* data, size_t size);

}  // namespace corvelle
