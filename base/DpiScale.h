// Dots per inch. Every pixel figure of the program's layout is meant at 96 DPI, the
// platform's default; on a scaled monitor it is multiplied by DPI / 96.
#pragma once

#include <cstdint>

namespace corvelle {

inline constexpr int32_t kDefaultDpi = 96;

// `value` (a 96-DPI figure, either sign) scaled to `dpi`, rounded to the nearest integer with
// halves to the even neighbour. A DPI of 0 or less counts as 96.
int32_t ScaleForDpi(int32_t value, int32_t dpi);

}  // namespace corvelle
