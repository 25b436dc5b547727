// Decoded colour to the show's pixels: 8-bit blue, green, red with the fourth byte 0; what is
// transparent is laid over black, the show's background, as the stored values say (colour
// times alpha, as browsers composite), and more than 8 bits are reduced with rounding.
#pragma once

#include <cstdint>

namespace corvelle {

// value * 255 / max, rounded to nearest: a sample of `bits` bits (9 to 16) as 8 bits.
inline uint8_t ReduceTo8(uint32_t value, int bits) {
  const uint32_t max = (1u << bits) - 1;
  if (value > max) value = max;
  return static_cast<uint8_t>((value * 255u + max / 2) / max);
}

// An 8-bit colour sample over black with an 8-bit alpha, rounded to nearest.
inline uint8_t OverBlack8(uint32_t colour, uint32_t alpha) {
  return static_cast<uint8_t>((colour * alpha + 127) / 255);
}

// A sample of `bits` bits over black with an alpha of as many bits, to 8 bits, rounded once.
inline uint8_t OverBlackTo8(uint32_t colour, uint32_t alpha, int bits) {
  const uint64_t max = (1u << bits) - 1;
  if (colour > max) colour = static_cast<uint32_t>(max);
  if (alpha > max) alpha = static_cast<uint32_t>(max);
  return static_cast<uint8_t>((uint64_t{colour} * alpha * 255 + max * max / 2) / (max * max));
}

}  // namespace corvelle
