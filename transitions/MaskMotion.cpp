// The rotate-and-zoom motion of the mask transition: the outgoing picture magnifies and
// turns at a steady rate, the incoming one settles from 16 degrees and a zoom of
// 1 + 0.002 x Frames towards rest along a geometric series of ratio 0.96.
//
// Every update is evaluated in extended precision from the single-precision fields and
// stored back with single precision.
#include <algorithm>
#include <cmath>

#include "imaging/MaskDissolve.h"
#include "imaging/MotionFrame.h"
#include "transitions/uEffects.h"

namespace corvelle {

void TMaskEff::InitMotion() {
  SourceZoom = 1;
  SourceAngle = 0;
  TargetZoom = static_cast<float>(Frames * 0.002L + 1);
  TargetAngle = 16;
  // The Frames decrements then add up to the whole offset: 0.04 = 1 - 0.96.
  const long double remaining = 1 - std::pow(0.96L, static_cast<long double>(Frames));
  TargetZoomStep = static_cast<float>(Frames * 0.002L * 0.04L / remaining);
  TargetAngleStep = static_cast<float>(0.04L * TargetAngle / remaining);
}

void TMaskEff::StepMotion() {
  TFastDIB& dest = Buffer(Dest);
  const int32_t cx = dest.Width() / 2, cy = dest.Height() / 2;

  const TRotoZoomFactors outgoing = RotoZoomFactors(SourceAngle, SourceZoom, 2);
  Buffer(Source).DrawRotoZoom(dest, cx, cy, outgoing.Sine, outgoing.Cosine, Smooth, Bands);
  SourceZoom = static_cast<float>(SourceZoom + 0.002L);
  SourceAngle = static_cast<float>(SourceAngle + 4.0L / Frames);

  const TRotoZoomFactors incoming = RotoZoomFactors(TargetAngle, TargetZoom, 2);
  Buffer(Target).DrawRotoZoom(MovedTarget, cx, cy, incoming.Sine, incoming.Cosine, Smooth, Bands);
  TargetZoom = static_cast<float>(TargetZoom - static_cast<long double>(TargetZoomStep));
  TargetAngle = static_cast<float>(TargetAngle - static_cast<long double>(TargetAngleStep));
  TargetZoomStep = static_cast<float>(0.96L * TargetZoomStep);
  TargetAngleStep = static_cast<float>(0.96L * TargetAngleStep);
}

void TMaskEff::StopFusing() {
  fuse_ = false;
  // The unfused frames read MovedTarget wherever the dissolve needs it: the pixels that no
  // fused frame kept get what the skipped draws would have left there.
  const bool sameSize = Target && Mask.Width() == MovedTarget.Width() && Mask.AbsHeight() == MovedTarget.AbsHeight();
  if (sameSize && Mask.Bpp() == 8 && MovedTarget.Bpp() == 32) {
    RestoreUndrawn(*Target, MovedTarget, nullptr, incomingDraws_, {&Mask, MaskXor, 0, destBelow_}, Bands);
    RestoreUndrawn(*Target, MovedTarget, nullptr, incomingDraws_, {&Mask, MaskXor, keptBelow_, 256}, Bands);
  }
}

bool TMaskEff::StepFused() {
  // A frame that the unfused frame would draw in part before failing is left to it.
  if (!Dest || !Source || !Target) return false;
  TFastDIB& dest = Buffer(Dest);
  const TFastDIB& source = Buffer(Source);
  const TFastDIB& target = Buffer(Target);
  const auto sameFrame = [&](const TFastDIB& b, int bpp) {
    return b.Width() == dest.Width() && b.AbsHeight() == dest.AbsHeight() && b.Bpp() == bpp;
  };
  // Anything unusual (buffers of other sizes, which make the unfused frame fail part-way or
  // draw from pictures of other sizes, a frame without a threshold) takes the unfused frame.
  if (dest.Bpp() != 32 || !sameFrame(source, 32) || !sameFrame(target, 32) || !sameFrame(MovedTarget, 32) ||
      !sameFrame(Mask, 8) || dest.Width() == 0 || dest.AbsHeight() == 0)
    return false;
  int32_t a;
  try {
    a = std::clamp(DissolveThreshold(Frame, Frames), -32, 256);
  } catch (...) {
    return false;
  }
  // Dest holds MovedTarget's history below destBelow_ only as long as the threshold never
  // goes back.
  if (a < destBelow_) return false;
  const int32_t cx = dest.Width() / 2, cy = dest.Height() / 2;

  const TRotoZoomFactors outgoing = RotoZoomFactors(SourceAngle, SourceZoom, 2);
  SourceZoom = static_cast<float>(SourceZoom + 0.002L);
  SourceAngle = static_cast<float>(SourceAngle + 4.0L / Frames);
  const TRotoZoomCall outgoingCall{cx, cy, outgoing.Sine, outgoing.Cosine, Smooth};
  TRotoZoomFactors incoming;
  try {
    incoming = RotoZoomFactors(TargetAngle, TargetZoom, 2);
  } catch (...) {
    // As the unfused frame: the outgoing picture drawn, then the error.
    source.DrawRotoZoom(dest, cx, cy, outgoing.Sine, outgoing.Cosine, Smooth, Bands);
    throw;
  }
  const TRotoZoomCall incomingCall{cx, cy, incoming.Sine, incoming.Cosine, Smooth};

  DrawMotionFrame(frameKernel_,
                  {&source, &target, &dest, &MovedTarget, &Mask, MaskXor, a, outgoingCall, incomingCall,
                   &incomingDraws_, keptBelow_, destBelow_},
                  Bands);
  // The dissolve has read MovedTarget below a + 32: kept current from now on. Below a, Dest
  // has its colour: the next frames draw there into Dest only.
  keptBelow_ = std::max(keptBelow_, std::min(a + 32, 256));
  destBelow_ = a;
  incomingDraws_.push_back(incomingCall);

  TargetZoom = static_cast<float>(TargetZoom - static_cast<long double>(TargetZoomStep));
  TargetAngle = static_cast<float>(TargetAngle - static_cast<long double>(TargetAngleStep));
  TargetZoomStep = static_cast<float>(0.96L * TargetZoomStep);
  TargetAngleStep = static_cast<float>(0.96L * TargetAngleStep);
  return true;
}

}  // namespace corvelle
