// The rotate-and-zoom motion of the mask transition: the outgoing picture magnifies and
// turns at a steady rate, the incoming one settles from 16 degrees and a zoom of
// 1 + 0.002 x Frames towards rest along a geometric series of ratio 0.96.
//
// Every update is evaluated in extended precision from the single-precision fields and
// stored back with single precision.
#include <cmath>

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
  Buffer(Source).DrawRotoZoom(dest, cx, cy, outgoing.Sine, outgoing.Cosine, Smooth);
  SourceZoom = static_cast<float>(SourceZoom + 0.002L);
  SourceAngle = static_cast<float>(SourceAngle + 4.0L / Frames);

  const TRotoZoomFactors incoming = RotoZoomFactors(TargetAngle, TargetZoom, 2);
  Buffer(Target).DrawRotoZoom(MovedTarget, cx, cy, incoming.Sine, incoming.Cosine, Smooth);
  TargetZoom = static_cast<float>(TargetZoom - static_cast<long double>(TargetZoomStep));
  TargetAngle = static_cast<float>(TargetAngle - static_cast<long double>(TargetAngleStep));
  TargetZoomStep = static_cast<float>(0.96L * TargetZoomStep);
  TargetAngleStep = static_cast<float>(0.96L * TargetAngleStep);
}

}  // namespace corvelle
