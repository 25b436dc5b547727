// TMaskEff: the incoming picture replaces the outgoing one region by region, in the order of
// a grey-level mask, each pixel fading in over a band of 32 mask levels.
#include "transitions/uEffects.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>

#include "base/Exceptions.h"
#include "imaging/Kernels.h"
#include "imaging/MaskDissolve.h"
#include "imaging/PictureLoader.h"
#include "imaging/TransitionOps.h"  // kGaussianFilter

namespace corvelle {

TMaskEff::TMaskEff(TFastDIB* dest, TFastDIB* source, TFastDIB* target) : TTransitionEffect(dest, source, target) {}
TMaskEff::TMaskEff() = default;
TMaskEff::~TMaskEff() = default;

void TMaskEff::SetDirection(bool reversed) {
  MaskXor = reversed ? 255 : 0;
}

void TMaskEff::Start() {
  // A mask that cannot be loaded leaves MaskImage empty, and so every mask value 0.
  try {
    LoadMaskImage(MaskName, MaskImage);
  } catch (...) {
  }
  MovedTarget.CopyFrom(Buffer(Dest), false);
  PrepareMask();
  InitMotion();
  uint8_t sourceAlpha = 0, targetAlpha = 0, destAlpha = 0;
  // A band of the frame reads Source and Target anywhere while others write Dest.
  fuse_ = Rotozoom && Source && Target && Source != Dest && Target != Dest && UniformFourthByte(*Source, sourceAlpha) &&
          UniformFourthByte(*Target, targetAlpha) && UniformFourthByte(*Dest, destAlpha) && sourceAlpha == destAlpha &&
          targetAlpha == destAlpha;
  keptBelow_ = 0;
  destBelow_ = 0;
  incomingDraws_.clear();
  frameKernel_ = Kernels().MotionFrame;
  TTransitionEffect::Start();
}

void TMaskEff::PrepareMask() {
  try {
    const TFastDIB& dest = Buffer(Dest);
    Mask.Allocate(dest.Width(), dest.Height(), 8);
    MaskImage.Resample(Mask, kGaussianFilter);
  } catch (...) {
  }
}

void TMaskEff::Step() {
  try {
    if (Rotozoom) {
      if (!fuse_ || !StepFused()) {
        if (fuse_) StopFusing();
        StepMotion();
        Dissolve(MovedTarget);
      }
    } else {
      Dissolve(Buffer(Target));
    }
  } catch (...) {
    // Only this frame's drawing is lost; the base still counts it.
  }
  TTransitionEffect::Step();
}

int32_t DissolveThreshold(int32_t frame, int32_t frames) {
  const int32_t a = RoundToInt32((static_cast<long double>(frame) - 1) * 256 / static_cast<long double>(frames));
  return std::max(a, 0);
}

void TMaskEff::Dissolve(const TFastDIB& incoming) {
  MaskDissolve(Buffer(Dest), incoming, Mask, MaskXor, DissolveThreshold(Frame, Frames), Bands);
}

int32_t MaskFrameCount(int32_t effectSpeed) {
  // Exact in extended precision for every 32-bit speed; only the range needs care.
  const long double frames = 192 - std::nearbyint(static_cast<long double>(effectSpeed) * 18.5L);
  return static_cast<int32_t>(std::clamp(frames, static_cast<long double>(std::numeric_limits<int32_t>::min()),
                                         static_cast<long double>(std::numeric_limits<int32_t>::max())));
}

void ConfigureMaskEffect(TMaskEff& effect, int directionDraw, int maskDraw, bool rotozoom, bool smooth,
                         int32_t effectSpeed) {
  if (maskDraw < 0 || maskDraw >= static_cast<int>(kMaskNames.size()))
    throw Exception("No mask number " + std::to_string(maskDraw));
  effect.SetDirection(directionDraw != 0);
  effect.Rotozoom = rotozoom;
  effect.Smooth = smooth;
  effect.MaskName = kMaskNames[static_cast<size_t>(maskDraw)];
  effect.SetFrames(MaskFrameCount(effectSpeed));
}

}  // namespace corvelle
