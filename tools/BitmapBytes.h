// The little-endian fields of Windows' bitmap and icon files, for the image generators.
#pragma once

#include <cstdint>
#include <vector>

namespace corvelle {

inline void Put16(std::vector<uint8_t>& out, uint32_t v) {
  out.push_back(static_cast<uint8_t>(v));
  out.push_back(static_cast<uint8_t>(v >> 8));
}

inline void Put32(std::vector<uint8_t>& out, uint32_t v) {
  Put16(out, v & 0xFFFF);
  Put16(out, v >> 16);
}

// A BITMAPINFOHEADER of uncompressed (BI_RGB) pixels, with no resolution and no palette.
inline void PutInfoHeader(std::vector<uint8_t>& out, int32_t width, int32_t height, uint32_t bitCount,
                          uint32_t imageBytes) {
  Put32(out, 40);
  Put32(out, static_cast<uint32_t>(width));
  Put32(out, static_cast<uint32_t>(height));
  Put16(out, 1);
  Put16(out, bitCount);
  Put32(out, 0);  // BI_RGB
  Put32(out, imageBytes);
  for (int i = 0; i < 4; ++i) Put32(out, 0);
}

}  // namespace corvelle
