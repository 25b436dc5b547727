// One frame of the mask dissolve, the pixel loop of the mask transition.
#pragma once

#include <cstdint>

#include "imaging/FastDIB.h"

namespace corvelle {

class TBandPool;

// One pixel of the dissolve, the arithmetic every path shares: below the threshold a the
// incoming colour is copied; within the 32 levels above it, it is mixed with what the pixel
// holds now (so without motion the blend accumulates over frames); the fourth byte is
// never written.
inline void DissolvePixel(uint8_t* out, const uint8_t* in, int32_t b, int32_t a) {
  if (b < a) {
    out[0] = in[0];
    out[1] = in[1];
    out[2] = in[2];
  } else if (b < a + 32) {
    const int32_t inWeight = a - b + 32, outWeight = b - a;
    for (int i = 0; i < 3; ++i) out[i] = static_cast<uint8_t>((in[i] * inWeight + out[i] * outWeight) / 32);
  }
}

// Mixes `incoming` into `dest` along `mask` at the given threshold (see
// MaskDissolveReference), in the bands of `pool` when given; pixels whose level is below
// fromLevel are left alone. Dest and incoming must be 32-bit and the mask 8-bit, all of one
// size; otherwise Exception is raised and nothing is drawn.
void MaskDissolve(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor, int32_t threshold,
                  TBandPool* pool = nullptr, int32_t fromLevel = 0);

}  // namespace corvelle
