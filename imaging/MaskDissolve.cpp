#include "imaging/MaskDissolve.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "imaging/BandPool.h"
#include "imaging/Kernels.h"
#include "imaging/TransitionOps.h"

namespace corvelle {

void MaskDissolveReference(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor,
                           int32_t threshold, int32_t fromLevel, TRowBand rows) {
  const int32_t a = threshold;
  for (int32_t y = rows.Begin; y < rows.End; ++y) {
    const uint8_t* m = mask.Row(y);
    const uint8_t* in = incoming.Row(y);
    uint8_t* out = dest.Row(y);
    for (int32_t x = 0; x < dest.Width(); ++x, in += 4, out += 4) {
      const int32_t b = m[x] ^ maskXor;
      if (b >= fromLevel) DissolvePixel(out, in, b, a);
    }
  }
}

void MaskDissolve(TFastDIB& dest, const TFastDIB& incoming, const TFastDIB& mask, uint8_t maskXor, int32_t threshold,
                  TBandPool* pool, int32_t fromLevel) {
  const bool sameSize = incoming.Width() == dest.Width() && mask.Width() == dest.Width() &&
                        incoming.AbsHeight() == dest.AbsHeight() && mask.AbsHeight() == dest.AbsHeight();
  if (!sameSize) throw Exception("The dissolve needs a frame, a picture and a mask of one size");
  if (dest.Width() == 0 || dest.AbsHeight() == 0) return;
  if (dest.Bpp() != 32 || incoming.Bpp() != 32 || mask.Bpp() != 8)
    throw Exception("The dissolve needs 32-bit pictures and an 8-bit mask");
  // Mask values are bytes: every threshold above 255 copies every pixel, every one at or
  // below -32 leaves every pixel alone, so the kernels see thresholds in -32..256 only (and
  // never form threshold + 32 beyond the 32-bit range).
  const int32_t a = std::clamp(threshold, -32, 256);
  const int32_t from = std::clamp(fromLevel, 0, 256);
  TMaskDissolveKernel* const kernel = Kernels().MaskDissolve;
  RunInBands(pool, dest.AbsHeight(), [&](TRowBand rows) { kernel(dest, incoming, mask, maskXor, a, from, rows); });
}

}  // namespace corvelle
