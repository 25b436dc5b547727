// One frame of the mask dissolve, the pixel loop of the mask transition.
#pragma once

#include <cstdint>

#include "imaging/FastDIB.h"

namespace corvelle {

// Mixes `incoming` into `dest` along `mask` at the given threshold (see
// MaskDissolveReference). Dest and incoming must be 32-bit and the mask 8-bit, all of one
// size; otherwise Exception is raised and nothing is drawn.
void MaskDissolve(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor, int32_t threshold);

}  // namespace corvelle
