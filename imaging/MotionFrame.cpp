#include "imaging/MotionFrame.h"

#include <algorithm>

#include "base/Exceptions.h"
#include "imaging/Kernels.h"
#include "imaging/RotoZoomSpans.h"

namespace corvelle {
namespace {

// Rows that the fused frame draws and dissolves in one go: at 4K eight rows of the four
// buffers it touches are about half a megabyte.
constexpr int32_t kFusedRows = 8;

}  // namespace

void DrawRotoZoomMasked(const TFastDIB& src, TFastDIB& dest, const TRotoZoomCall& call, const TMaskLevels& levels,
                        TBandPool* pool) {
  const TFastDIB& mask = *levels.Mask;
  if (mask.Width() != dest.Width() || mask.AbsHeight() != dest.AbsHeight() || mask.Bpp() != 8)
    throw Exception("A masked draw needs a mask of the destination's size");
  if (src.Width() == 0 || src.AbsHeight() == 0 || dest.Width() == 0 || dest.AbsHeight() == 0) return;
  if (src.Bpp() != 32 || dest.Bpp() != 32) throw Exception("DrawRotoZoom needs 32-bit buffers");
  TRotoZoomMaskedKernel* const kernel = Kernels().RotoZoomMasked;
  // Into itself, a row reads rows that the same draw has written: one band, in order.
  RunInBands(&src == &dest ? nullptr : pool, dest.AbsHeight(), [&](TRowBand rows) {
    kernel(src, dest, call.Cx, call.Cy, call.Sine, call.Cosine, call.Smooth, levels, rows);
  });
}

void RestoreUndrawn(const TFastDIB& src, TFastDIB& moved, const TRotoZoomCall* current,
                    const std::vector<TRotoZoomCall>& earlier, const TMaskLevels& levels, TBandPool* pool) {
  if (earlier.empty() || src.Width() == 0 || src.AbsHeight() == 0) return;
  RunInBands(pool, moved.AbsHeight(),
             [&](TRowBand rows) { RestoreUndrawnRows(src, moved, current, earlier, levels, rows); });
}

void RestoreUndrawnRows(const TFastDIB& src, TFastDIB& moved, const TRotoZoomCall* current,
                        const std::vector<TRotoZoomCall>& earlier, const TMaskLevels& levels, TRowBand rows) {
  if (earlier.empty() || src.Width() == 0 || src.AbsHeight() == 0) return;
  const int32_t w = src.Width(), h = src.AbsHeight(), dw = moved.Width(), dh = moved.AbsHeight();
  const auto restore = [&](int32_t x, int32_t y) {
    if (!levels.Admits(levels.Mask->Row(y)[x])) return;
    uint8_t* out = moved.Row(y) + size_t{4} * static_cast<uint32_t>(x);
    for (auto call = earlier.rbegin(); call != earlier.rend(); ++call)
      if (RotoZoomPixel(src, dw, dh, call->Cx, call->Cy, call->Sine, call->Cosine, call->Smooth, x, y, out)) return;
  };
  if (!current) {
    for (int32_t y = rows.Begin; y < rows.End; ++y)
      for (int32_t x = 0; x < dw; ++x) restore(x, y);
    return;
  }
  const TRotoZoomCall& now = *current;
  const uint64_t uLimit = now.Smooth ? SmoothLimit(w) : NearestLimit(w);
  const uint64_t vLimit = now.Smooth ? SmoothLimit(h) : NearestLimit(h);
  for (int32_t y = rows.Begin; y < rows.End; ++y) {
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

void MotionFrameReference(const TMotionFrame& f, TRowBand rows) {
  const TImagingKernels& reference = KernelsOf(TKernelSet::Reference);
  const auto draw = [&](const TFastDIB& src, TFastDIB& dest, const TRotoZoomCall& call) {
    TRotoZoomKernel* const kernel = call.Smooth ? reference.RotoZoomSmooth : reference.RotoZoomNearest;
    kernel(src, dest, call.Cx, call.Cy, call.Sine, call.Cosine, rows);
  };
  draw(*f.Source, *f.Dest, f.Outgoing);
  draw(*f.Target, *f.Moved, f.Incoming);
  reference.MaskDissolve(*f.Dest, *f.Moved, *f.Mask, f.MaskXor, f.Threshold, 0, rows);
}

void FusedMotionFrame(TRotoZoomMaskedKernel* masked, TMaskDissolveKernel* dissolve, const TMotionFrame& f,
                      TRowBand rows) {
  const int32_t a = f.Threshold;
  // Levels below a take the incoming colour outright, levels from a + 32 keep the outgoing
  // picture; the dissolve reads Moved below a + 32 only, and from `direct` on only: below it
  // Dest holds Moved's history, and the incoming picture is drawn into Dest alone, one write
  // a pixel.
  const int32_t needed = std::min(a + 32, 256);
  const int32_t direct = std::clamp(f.DestBelow, 0, std::max(a, 0));
  const TRotoZoomCall& out = f.Outgoing;
  const TRotoZoomCall& in = f.Incoming;
  // The band's rows a few at a time, so that what the draws write is still in the cache when
  // the dissolve reads it; every row is drawn from its inputs alone, whatever the split.
  for (int32_t y = rows.Begin; y < rows.End; y += kFusedRows) {
    const TRowBand part{y, std::min(y + kFusedRows, rows.End)};
    masked(*f.Source, *f.Dest, out.Cx, out.Cy, out.Sine, out.Cosine, out.Smooth, {f.Mask, f.MaskXor, a, 256}, part);
    if (direct > 0)
      masked(*f.Target, *f.Dest, in.Cx, in.Cy, in.Sine, in.Cosine, in.Smooth, {f.Mask, f.MaskXor, 0, direct}, part);
    masked(*f.Target, *f.Moved, in.Cx, in.Cy, in.Sine, in.Cosine, in.Smooth, {f.Mask, f.MaskXor, direct, needed}, part);
    // Pixels read for the first time hold what the skipped draws would have left there.
    const int32_t kept = std::max(f.KeptBelow, direct);
    if (needed > kept)
      RestoreUndrawnRows(*f.Target, *f.Moved, &in, *f.Earlier, {f.Mask, f.MaskXor, kept, needed}, part);
    dissolve(*f.Dest, *f.Moved, *f.Mask, f.MaskXor, a, direct, part);
  }
}

void DrawMotionFrame(TMotionFrameKernel* kernel, const TMotionFrame& frame, TBandPool* pool) {
  RunInBands(pool, frame.Dest->AbsHeight(), [&](TRowBand rows) { kernel(frame, rows); });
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
