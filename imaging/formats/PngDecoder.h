// PNG pictures through libpng's progressive reader: any PNG (palette, grey, 16 bits,
// interlaced, with or without transparency) becomes 24-bit blue-green-red, bottom-up.
//
// - Colours are taken as the file stores them when it has no gAMA or sRGB chunk (as sRGB, as
//   browsers take them, 16-bit files too); a file's gamma is corrected to sRGB's.
// - 16-bit samples become 8 bits as round(v * 255 / 65535), alpha too, before anything else.
// - Transparent parts are laid over black, the show's background, on the sRGB-encoded values
//   as browsers do: each 8-bit colour byte c of alpha a becomes (c * a + 127) / 255, that is
//   c * a / 255 rounded to nearest (never a tie, 255 being odd).
// - Only the chunks the pixels need are read; reading stops with the last row of the picture,
//   so data after it costs nothing. Limits are in DecodeLimits.h.
#pragma once

#include <cstddef>
#include <cstdint>

#include "imaging/FastDIB.h"
#include "imaging/formats/DecodeLimits.h"

namespace corvelle {

// Decodes into image, which takes the picture's size at 24 bits. Pictures of more than
// maxPixels pixels are refused before any pixel memory is allocated. Any failure raises
// Exception (TDecodeAbandoned when control's flag stopped it); image may then hold a part of
// the picture.
void DecodePng(const uint8_t* data, size_t size, int64_t maxPixels, TFastDIB& image,
               const TDecodeControl& control = {});

}  // namespace corvelle
