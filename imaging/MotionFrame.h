// What the mask transition needs to draw a frame with motion sampling each pixel once: the
// outgoing picture only where the mask keeps it, the incoming one only where the mask lets
// it in, both only in the band where they blend.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/TransitionOps.h"

namespace corvelle {

// One DrawRotoZoom call: centre, factors and smoothing flag.
struct TRotoZoomCall {
  int32_t Cx, Cy, Sine, Cosine;
  bool Smooth;
};

// DrawRotoZoom of src into dest (without smoothing, or with the Packed8 smoothing) limited to
// the pixels whose mask levels `levels` admits; every other pixel keeps its content. Both
// 32 bits per pixel, the mask 8 bits and of dest's size; otherwise Exception.
void DrawRotoZoomMasked(const TFastDIB& src, TFastDIB& dest, const TRotoZoomCall& call, const TMaskLevels& levels,
                        TBandPool* pool = nullptr);

// The pixels of `moved` that `levels` admits and that `current` leaves alone (every admitted
// one when current is null) get what the latest of `earlier` (in drawing order, the latest
// last) that reaches them drew there: the content they would hold had every earlier draw
// covered the whole buffer. Those no draw reaches keep their content.
void RestoreUndrawn(const TFastDIB& src, TFastDIB& moved, const TRotoZoomCall* current,
                    const std::vector<TRotoZoomCall>& earlier, const TMaskLevels& levels, TBandPool* pool = nullptr);
// The same for the rows `rows` only.
void RestoreUndrawnRows(const TFastDIB& src, TFastDIB& moved, const TRotoZoomCall* current,
                        const std::vector<TRotoZoomCall>& earlier, const TMaskLevels& levels, TRowBand rows);

// Whether every fourth byte of a 32-bit buffer holds one value; that value in `value`.
bool UniformFourthByte(const TFastDIB& dib, uint8_t& value);

// One frame of the mask transition with motion: the outgoing picture Source drawn into Dest,
// the incoming Target into Moved, then the dissolve of Moved into Dest at Threshold. All of
// Dest's size (Mask 8 bits, the others 32), none empty; the threshold in -32..256.
//
// MovedTarget's history: the earlier frames' draws of Target (in order), and the levels
// from DestBelow to below KeptBelow, where Moved holds what every earlier draw left there.
// Below DestBelow (at most Threshold) an earlier frame has already copied Moved's colour
// into Dest, so Dest holds that history there: the fused frame draws Target straight into
// Dest at those levels, and Moved is neither read nor kept there any more. From DestBelow it
// reads and keeps Moved only below Threshold + 32, where the dissolve reads it, and gives the
// levels it reads for the first time what the earlier draws would have left (the caller then
// raises KeptBelow to Threshold + 32 and DestBelow to Threshold, and adds Incoming to the
// history). Dest equals the reference's as long as the fourth bytes of Source, Target and
// Dest cannot tell the frames apart (all one value), since the fused frame draws the incoming
// picture without drawing the outgoing one first.
struct TMotionFrame {
  const TFastDIB* Source;
  const TFastDIB* Target;
  TFastDIB* Dest;
  TFastDIB* Moved;
  const TFastDIB* Mask;
  uint8_t MaskXor;
  int32_t Threshold;
  TRotoZoomCall Outgoing, Incoming;
  const std::vector<TRotoZoomCall>* Earlier;
  int32_t KeptBelow;
  int32_t DestBelow;
};

// The unfused frame: both pictures drawn whole by the reference draws, then the reference
// dissolve; Moved ends as every earlier draw left it.
void MotionFrameReference(const TMotionFrame& frame, TRowBand rows);
// The fused frame over a set's masked draw and dissolve.
void FusedMotionFrame(TRotoZoomMaskedKernel* masked, TMaskDissolveKernel* dissolve, const TMotionFrame& frame,
                      TRowBand rows);
// The frame drawn with `kernel` in the bands of `pool`.
void DrawMotionFrame(TMotionFrameKernel* kernel, const TMotionFrame& frame, TBandPool* pool);

}  // namespace corvelle
