// PNG pictures through libpng's simplified reading interface: any PNG (palette, grey, 16 bits,
// interlaced, with or without transparency) becomes 24-bit blue-green-red, bottom-up, with
// transparent parts laid over black, the show's background.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"

namespace corvelle {

// Decodes into image, which takes the picture's size at 24 bits. Pictures of more than
// maxPixels pixels are refused before any pixel memory is allocated. Any failure raises
// Exception; image may then hold a part of the picture.
void DecodePng(const uint8_t* data, size_t size, int64_t maxPixels, TFastDIB& image);

}  // namespace corvelle
