#include "imaging/MotionFrame.h"

#include "base/Exceptions.h"
#include "imaging/Kernels.h"
#include "imaging/RotoZoomSpans.h"

namespace corvelle {

void DrawRotoZoomMasked(const TFastDIB& src, TFastDIB& dest, const TRotoZoomCall& call, const TMaskLevels& levels) {
  const TFastDIB& mask = *levels.Mask;
  if (mask.Width() != dest.Width() || mask.AbsHeight() != dest.AbsHeight() || mask.Bpp() != 8)
    throw Exception("A masked draw needs a mask of the destination's size");
  if (src.Width() == 0 || src.AbsHeight() == 0 || dest.Width() == 0 || dest.AbsHeight() == 0) return;
  if (src.Bpp() != 32 || dest.Bpp() != 32) throw Exception("DrawRotoZoom needs 32-bit buffers");
  Kernels().RotoZoomMasked(src, dest, call.Cx, call.Cy, call.Sine, call.Cosine, call.Smooth, levels);
}

void RestoreUndrawn(const TFastDIB& src, TFastDIB& moved, const TRotoZoomCall* current,
                    const std::vector<TRotoZoomCall>& earlier, const TMaskLevels& levels) {
  if (earlier.empty() || src.Width() == 0 || src.AbsHeight() == 0) return;
  const int32_t w = src.Width(), h = src.AbsHeight(), dw = moved.Width(), dh = moved.AbsHeight();
  const auto restore = [&](int32_t x, int32_t y) {
    if (!levels.Admits(levels.Mask->Row(y)[x])) return;
    uint8_t* out = moved.Row(y) + size_t{4} * static_cast<uint32_t>(x);
    for (auto call = earlier.rbegin(); call != earlier.rend(); ++call)
      if (RotoZoomPixel(src, dw, dh, call->Cx, call->Cy, call->Sine, call->Cosine, call->Smooth, x, y, out)) return;
  };
  if (!current) {
    for (int32_t y = 0; y < dh; ++y)
      for (int32_t x = 0; x < dw; ++x) restore(x, y);
    return;
  }
  const TRotoZoomCall& now = *current;
  const uint64_t uLimit = now.Smooth ? SmoothLimit(w) : NearestLimit(w);
  const uint64_t vLimit = now.Smooth ? SmoothLimit(h) : NearestLimit(h);
  for (int32_t y = 0; y < dh; ++y) {
    // Only the pixels that the current draw leaves alone: the gaps between its runs.
    const TRotoZoomRow start = RotoZoomRowStart(w, h, dw, dh, now.Cx, now.Cy, now.Sine, now.Cosine, y);
    TRowRuns runs;
    if (!FindRowRuns(start.U, now.Cosine, uLimit, start.V, now.Sine, vLimit, dw, runs)) {
      uint8_t unused[4];
      for (int32_t x = 0; x < dw; ++x)
        if (!RotoZoomPixel(src, dw, dh, now.Cx, now.Cy, now.Sine, now.Cosine, now.Smooth, x, y, unused)) restore(x, y);
      continue;
    }
    int32_t x = 0;
    for (int k = 0; k <= runs.Count; ++k) {
      const int32_t gapEnd = k < runs.Count ? runs.Runs[k].Begin : dw;
      for (; x < gapEnd; ++x) restore(x, y);
      if (k < runs.Count) x = runs.Runs[k].End;
    }
  }
}

bool UniformFourthByte(const TFastDIB& dib, uint8_t& value) {
  if (dib.Bpp() != 32 || dib.Width() == 0 || dib.AbsHeight() == 0) return false;
  value = dib.Row(0)[3];
  uint8_t differs = 0;
  for (int32_t y = 0; y < dib.AbsHeight(); ++y) {
    const uint8_t* row = dib.Row(y);
    for (int32_t x = 0; x < dib.Width(); ++x) differs |= static_cast<uint8_t>(row[4 * x + 3] ^ value);
  }
  return differs == 0;
}

}  // namespace corvelle
