// The picture sizes that the HEVC streams of a HEIF file declare in their sequence parameter
// sets. The decoder allocates its pictures at that size, whatever the file's own size
// properties say, so a file of a few hundred bytes could otherwise ask for gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvelle {

// The largest pic_width x pic_height of the SPS in the hvcC properties of the file (0 when
// it has none); -1 when one of them cannot be read. Every read is checked against the bytes.
int64_t LargestHevcPicture(const uint8_t* data, size_t size);

}  // namespace corvelle
