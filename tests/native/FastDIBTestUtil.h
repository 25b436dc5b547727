// Small helpers for tests of TFastDIB and its operations.
#pragma once

#include <cstdint>
#include <random>
#include <vector>

#include "imaging/FastDIB.h"

namespace corvelle::testutil {

// Every byte of the storage, padding included.
inline std::vector<uint8_t> StorageBytes(const TFastDIB& dib) {
  return std::vector<uint8_t>(dib.Bits(), dib.Bits() + dib.SizeBytes());
}

// Seeded random bytes in every byte of the storage.
inline void FillRandom(TFastDIB& dib, uint32_t seed) {
  std::mt19937 random(seed);
  for (size_t i = 0; i < dib.SizeBytes(); ++i) dib.Bits()[i] = static_cast<uint8_t>(random());
}

inline void FillBytes(TFastDIB& dib, uint8_t value) {
  for (size_t i = 0; i < dib.SizeBytes(); ++i) dib.Bits()[i] = value;
}

// Row y as seen on screen, counted from the top, whatever the storage order.
inline uint8_t* ScreenRow(TFastDIB& dib, int32_t y) {
  return dib.Row(dib.Height() > 0 ? dib.AbsHeight() - 1 - y : y);
}
inline const uint8_t* ScreenRow(const TFastDIB& dib, int32_t y) {
  return dib.Row(dib.Height() > 0 ? dib.AbsHeight() - 1 - y : y);
}

}  // namespace corvelle::testutil
