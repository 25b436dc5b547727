// WebP pictures through libwebp: lossy or lossless, with or without alpha; of an animation
// the first frame, on its canvas. Transparent parts are laid over black.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"
#include "imaging/formats/DecodeLimits.h"

namespace corvelle {

// Decodes into image, which takes the canvas's size at 32 bits (blue, green, red, the fourth
// byte 0), stored top-down. orientation receives the EXIF chunk's orientation (1 without
// one). A canvas of more than maxPixels pixels is refused before any pixel memory is
// allocated. A file that is not a complete WebP file raises Exception, as does cancel.
void DecodeWebp(const uint8_t* data, size_t size, int64_t maxPixels, TFastDIB& image, int& orientation,
                const TDecodeControl& cancel = {});

}  // namespace corvelle
