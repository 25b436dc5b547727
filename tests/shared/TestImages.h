// Test pictures for the tests of the pixel operations and the transitions: small buffers with
// recognisable or seeded random content, and the views of their bytes the tests compare.
#pragma once

#include <cstdint>
#include <functional>
#include <random>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/TransitionOps.h"

namespace corvelle::testutil {

// A buffer whose byte i of pixel (x, y) (storage row y) is value(x, y, i).
inline void Fill(TFastDIB& buffer, const std::function<uint8_t(int32_t x, int32_t y, int i)>& value) {
  const int bytesPerPixel = buffer.Bpp() / 8;
  for (int32_t y = 0; y < buffer.Height(); ++y)
    for (int32_t x = 0; x < buffer.Width(); ++x)
      for (int i = 0; i < bytesPerPixel; ++i) buffer.Row(y)[x * bytesPerPixel + i] = value(x, y, i);
}

inline void Make(TFastDIB& buffer, int32_t width, int32_t height, int bpp,
                 const std::function<uint8_t(int32_t x, int32_t y, int i)>& value) {
  buffer.Allocate(width, height, bpp);
  Fill(buffer, value);
}

// A different value for every byte of a small picture, seeded so that two pictures differ.
inline std::function<uint8_t(int32_t, int32_t, int)> Pattern(uint32_t seed) {
  return [seed](int32_t x, int32_t y, int i) {
    uint32_t h = seed * 2654435761u ^ static_cast<uint32_t>(x) * 40503u ^ static_cast<uint32_t>(y) * 9973u ^
                 static_cast<uint32_t>(i) * 131u;
    h ^= h >> 13;
    h *= 0x5bd1e995u;
    h ^= h >> 15;
    return static_cast<uint8_t>(h);
  };
}

inline std::function<uint8_t(int32_t, int32_t, int)> Constant(uint8_t v) {
  return [v](int32_t, int32_t, int) { return v; };
}

// Seeded random bytes in every byte of the storage, padding included.
inline void FillRandom(TFastDIB& dib, uint32_t seed) {
  std::mt19937 random(seed);
  for (size_t i = 0; i < dib.SizeBytes(); ++i) dib.Bits()[i] = static_cast<uint8_t>(random());
}

// One value in every byte of the storage, padding included.
inline void FillBytes(TFastDIB& dib, uint8_t value) {
  for (size_t i = 0; i < dib.SizeBytes(); ++i) dib.Bits()[i] = value;
}

// Every byte of the storage, padding included.
inline std::vector<uint8_t> StorageBytes(const TFastDIB& dib) {
  return std::vector<uint8_t>(dib.Bits(), dib.Bits() + dib.SizeBytes());
}

inline const uint8_t* Pixel(const TFastDIB& buffer, int32_t x, int32_t y) {
  return buffer.Row(y) + static_cast<size_t>(x) * (buffer.Bpp() / 8);
}

// Row y as seen on screen, counted from the top, whatever the storage order.
inline uint8_t* ScreenRow(TFastDIB& dib, int32_t y) {
  return dib.Row(dib.Height() > 0 ? dib.AbsHeight() - 1 - y : y);
}
inline const uint8_t* ScreenRow(const TFastDIB& dib, int32_t y) {
  return dib.Row(dib.Height() > 0 ? dib.AbsHeight() - 1 - y : y);
}

}  // namespace corvelle::testutil
