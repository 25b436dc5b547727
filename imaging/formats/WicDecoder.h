// Every other format Windows itself can open, through the Windows Imaging Component: TIFF,
// GIF (its first frame), BMP, JPEG XR and whatever codecs the user has installed. Windows
// only; natively there are no such decoders.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/formats/DecodeLimits.h"

namespace corvelle {

// The file name extensions that the machine's WIC decoders take (lower case, with the dot),
// less those the program decodes itself. Asked of WIC once, on the first call.
const std::vector<std::wstring>& WicExtensions();

// Decodes the first frame into image, which takes its size at 32 bits (blue, green, red, the
// fourth byte 0), stored top-down, transparent parts laid over black. extension is the
// file's (lower case, with the dot): a file that WIC reads as a format of other extensions is
// refused. orientation receives a TIFF's EXIF orientation (1 otherwise). A picture of more than
// maxPixels pixels is refused before its pixels are read. Any failure raises Exception.
void DecodeWic(const uint8_t* data, size_t size, const std::wstring& extension, int64_t maxPixels, TFastDIB& image,
               int& orientation, const TDecodeControl& cancel = {});

}  // namespace corvelle
