// The most pixels a picture may declare. A few hundred bytes of header can ask for gigabytes
// and seconds of decoding; pictures over the budget are refused as soon as their header is
// read, before any pixel memory is allocated, whatever decoder reads them. Data that runs out
// early is completed, never re-read, so its cost is bounded by the declared size as well.
#pragma once

#include <cstdint>
#include <string>

#include "base/Exceptions.h"

namespace corvelle {

// 200 megapixels: the largest photographs cameras make today (16320 x 12240) still fit.
inline constexpr int64_t kPixelBudget = 200'000'000;

// Raises Exception for a declared size over the budget.
inline void CheckPixelBudget(int64_t width, int64_t height) {
  if (width * height > kPixelBudget)
    throw Exception("Picture too large: " + std::to_string(width) + " x " + std::to_string(height) + " pixels");
}

}  // namespace corvelle
