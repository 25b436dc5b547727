// What the mask transition needs to draw a frame with motion sampling each pixel once: the
// outgoing picture only where the mask keeps it, the incoming one only where the mask lets
// it in, both only in the band where they blend.
#pragma once

#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"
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
void DrawRotoZoomMasked(const TFastDIB& src, TFastDIB& dest, const TRotoZoomCall& call, const TMaskLevels& levels);

// The pixels of `moved` that `levels` admits and that `current` leaves alone (every admitted
// one when current is null) get what the latest of `earlier` (in drawing order, the latest
// last) that reaches them drew there: the content they would hold had every earlier draw
// covered the whole buffer. Those no draw reaches keep their content.
void RestoreUndrawn(const TFastDIB& src, TFastDIB& moved, const TRotoZoomCall* current,
                    const std::vector<TRotoZoomCall>& earlier, const TMaskLevels& levels);

// Whether every fourth byte of a 32-bit buffer holds one value; that value in `value`.
bool UniformFourthByte(const TFastDIB& dib, uint8_t& value);

}  // namespace corvelle
