// CrossBlend: this buffer := B + floor((A - B) * w / 256), byte by byte, the fourth byte of
// each pixel included. It works on the rows' bytes without regard to pixels.
#include "base/Exceptions.h"
#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/TransitionOps.h"

namespace corvelle {

void CrossBlendReference(TFastDIB& dest, const TFastDIB& a, const TFastDIB& b, int32_t weight, TRowBand rows) {
  // The pixel data of a row, without the padding up to four bytes.
  const int64_t rowBytes = (static_cast<int64_t>(dest.Width()) * dest.Bpp() + 7) / 8;
  for (int32_t y = rows.Begin; y < rows.End; ++y) {
    const uint8_t* pa = a.Row(y);
    const uint8_t* pb = b.Row(y);
    uint8_t* out = dest.Row(y);
    for (int64_t i = 0; i < rowBytes; ++i) {
      const int64_t difference = static_cast<int64_t>(pa[i]) - pb[i];
      // >> 8 of a negative product is floor division (arithmetic shift).
      out[i] = static_cast<uint8_t>(pb[i] + ((difference * weight) >> 8));
    }
  }
}

void TFastDIB::CrossBlend(const TFastDIB& a, const TFastDIB& b, int32_t weight, TBandPool* pool) {
  const bool sameFormat = a.Width() == Width() && b.Width() == Width() && a.AbsHeight() == AbsHeight() &&
                          b.AbsHeight() == AbsHeight() && a.Bpp() == Bpp() && b.Bpp() == Bpp();
  if (!sameFormat) throw Exception("CrossBlend needs three buffers of one size and format");
  if (Width() == 0 || AbsHeight() == 0) return;
  // Each byte is read and written in its own row, into one of the sources as well.
  TCrossBlendKernel* const kernel = Kernels().CrossBlend;
  RunInBands(pool, AbsHeight(), [&](TRowBand rows) { kernel(*this, a, b, weight, rows); });
}

}  // namespace corvelle
