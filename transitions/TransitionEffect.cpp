// TTransitionEffect: the frame clock, the frame count and the end of every transition.
#include "transitions/uEffects.h"

#include "base/Exceptions.h"

namespace corvelle {

TTransitionEffect::TTransitionEffect(TFastDIB* dest, TFastDIB* source, TFastDIB* target) : TTransitionEffect() {
  Dest = dest;
  Source = source;
  Target = target;
}

TTransitionEffect::TTransitionEffect() {
  Aborted = false;
  Interval = 32;
  Frames = 128;
  Duration = 4096;
  Timer = std::make_unique<TTimer>();
  Timer->SetInterval(Interval);
  Timer->SetEnabled(false);
  Timer->OnTimer = TNotifyEvent::Of<&TTransitionEffect::TimerTick>(this);
}

TTransitionEffect::~TTransitionEffect() = default;

namespace {

// Interval x Frames as the 32-bit field holds it: formed in 64 bits, wrapped to 32.
int32_t DurationOf(int32_t interval, int32_t frames) {
  return static_cast<int32_t>(static_cast<uint32_t>(static_cast<int64_t>(interval) * frames));
}

}  // namespace

void TTransitionEffect::SetInterval(int32_t value) {
  Interval = value;
  Duration = DurationOf(Interval, Frames);
  Timer->SetInterval(value);
}

void TTransitionEffect::SetFrames(int32_t value) {
  Frames = value;
  Duration = DurationOf(Interval, Frames);
}

void TTransitionEffect::Start() {
  Timer->SetEnabled(true);
  Frame = 1;
}

void TTransitionEffect::TimerTick(TObject*) {
  Step();
  if (OnFrame.Assigned()) OnFrame(nullptr);
}

void TTransitionEffect::Step() {
  if (OnFrameDrawn.Assigned()) OnFrameDrawn(this);
  try {
    Frame = static_cast<int32_t>(static_cast<uint32_t>(Frame) + 1u);
    if (Frame <= Frames && !Aborted) return;
    Timer->SetEnabled(false);
    Buffer(Dest).CopyFrom(Buffer(Target), true);
    if (OnFrame.Assigned()) OnFrame(nullptr);
    DoFinish();
  } catch (...) {
    // A failure here, as in any frame, is dropped without a message.
  }
}

void TTransitionEffect::DoFinish() {
  if (OnFinish.Assigned()) OnFinish(this);
}

TFastDIB& TTransitionEffect::Buffer(TFastDIB* buffer) {
  if (!buffer) throw Exception("Transition buffer not assigned");
  return *buffer;
}

}  // namespace corvelle
