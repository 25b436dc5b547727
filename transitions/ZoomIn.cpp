// TZoomIN: for three quarters of the frames the outgoing picture zooms in and turns slowly;
// then it stands still as last drawn, and over the last quarter the incoming picture,
// magnified and turned by 1 degree, settles to rest while it fades in over it.
#include "transitions/uEffects.h"

#include "base/Exceptions.h"

namespace corvelle {

TZoomIN::TZoomIN(TFastDIB* dest, TFastDIB* source, TFastDIB* target) : TTransitionEffect(dest, source, target) {}
TZoomIN::TZoomIN() = default;
TZoomIN::~TZoomIN() = default;

void TZoomIN::Start() {
  // If a buffer cannot be sized, the values after it stay 0: every frame then fails on its
  // zoom of 0 before drawing, and the transition ends with the copy of Target.
  try {
    Snapshot.CopyFrom(Buffer(Source), false);
    MovedTarget.CopyFrom(Snapshot, false);
    SourceZoom = 1;
    TargetZoom = static_cast<float>(Frames * 0.002L / 4 + 1);
    SourceAngle = 0;
    TargetAngle = 1;
  } catch (...) {
  }
  TTransitionEffect::Start();
}

void TZoomIN::Step() {
  try {
    const int64_t q = static_cast<int64_t>(Frames) * 3 / 4;  // the snapshot's frame
    const int64_t r = Frames / 4;                            // frames of the fade after it
    TFastDIB& dest = Buffer(Dest);
    const int32_t cx = dest.Width() / 2, cy = dest.Height() / 2;

    if (Frame == q) Snapshot.CopyFrom(dest, true);
    if (Frame < q) {
      const TRotoZoomFactors f = RotoZoomFactors(SourceAngle, SourceZoom, 2);
      Buffer(Source).DrawRotoZoom(dest, cx, cy, f.Sine, f.Cosine, Smooth, Bands);
      SourceZoom = static_cast<float>(SourceZoom + 0.002L);
      SourceAngle = static_cast<float>(SourceAngle + 4.0L / Frames);
    } else {
      const TRotoZoomFactors f = RotoZoomFactors(TargetAngle, TargetZoom, 1);
      Buffer(Target).DrawRotoZoom(MovedTarget, cx, cy, f.Sine, f.Cosine, Smooth, Bands);
      TargetZoom = static_cast<float>(TargetZoom - 0.002L);
      if (TargetZoom < 1) TargetZoom = 1;
      TargetAngle = static_cast<float>(TargetAngle - 4.0L / Frames);
      if (TargetAngle < 0) TargetAngle = 0;
      if (r == 0) throw Exception("Division by zero");
      const int64_t weight = (static_cast<int64_t>(Frame) - q) * 256 / r;
      if (weight < INT32_MIN || weight > INT32_MAX) throw Exception("Integer overflow");
      dest.CrossBlend(MovedTarget, Snapshot, static_cast<int32_t>(weight), Bands);
    }
  } catch (...) {
    // Only this frame's drawing is lost; the base still counts it.
  }
  TTransitionEffect::Step();
}

}  // namespace corvelle
