// The picture sizes that a HEIF file declares beyond its size properties: those of its HEVC
// streams' sequence parameter sets, and the canvases of its grid and overlay pictures. The
// decoders allocate their pictures at those sizes, whatever the size properties say, so a
// file of a few hundred bytes could otherwise ask for gigabytes.
#pragma once

#include <cstddef>
#include <cstdint>

namespace corvelle {

// The largest of them: pic_width x pic_height of each SPS in the hvcC properties and inside
// the data of the HEVC items, width x height of each grid and overlay canvas (0 when there is
// none); -1 when an SPS of a property cannot be read. Every read is checked against the bytes.
int64_t LargestHevcPicture(const uint8_t* data, size_t size);

}  // namespace corvelle
