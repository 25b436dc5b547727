// The transitions of the show: the timer-driven framework TTransitionEffect, the mask
// dissolve TMaskEff (with its rotate-and-zoom motion) and the zoom-in TZoomIN.
//
// An owner uses an effect in this order: construct it without buffers, configure it
// (SetFrames and the subclass's settings), assign Source, Target, Dest, OnFinish and
// OnFrame, call Start, and show Dest on every OnFrame. It must not destroy the effect from
// inside OnFinish or OnFrame: the tick that called them is still running. Each effect object
// serves one transition.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "base/Events.h"
#include "base/Timer.h"
#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/MotionFrame.h"

namespace corvelle {

class TTransitionEffect : public TObject {
 public:
  // Stores the three buffers in Dest, Source and Target.
  TTransitionEffect(TFastDIB* dest, TFastDIB* source, TFastDIB* target);
  // The buffers stay null until the owner assigns them.
  TTransitionEffect();
  // Frees Timer, which stops it; the buffers are not touched.
  ~TTransitionEffect() override;

  // Draws frame number Frame into Dest and advances. The base counts the frame and, once
  // Frame passes Frames or Aborted is set, ends the transition: timer off, Dest := copy of
  // Target, OnFrame(nullptr), DoFinish. Errors are dropped. An override draws first and
  // calls the base as its very last action, whether its drawing succeeded or not.
  virtual void Step();
  // Calls OnFinish with this effect as the sender.
  virtual void DoFinish();
  // Enables the timer, then Frame := 1. An override prepares its own state first and calls
  // the base as its very last action.
  virtual void Start();

  // The timer's tick handler: Step, then OnFrame(nullptr).
  void TimerTick(TObject* sender);
  // Interval, Duration and the timer's period.
  void SetInterval(int32_t value);
  // Frames and Duration; the timer is not touched.
  void SetFrames(int32_t value);

  std::unique_ptr<TTimer> Timer;  // owned; disabled until Start, ticks TimerTick
  int32_t Duration = 0;           // Interval x Frames, milliseconds (wrapping in 32 bits)
  int32_t Interval = 0;           // milliseconds; change it through SetInterval
  int32_t Frames = 0;             // change it through SetFrames; 0 or less ends on the first tick
  int32_t Frame = 0;              // number of the frame the next tick draws, from 1
  TFastDIB* Dest = nullptr;       // not owned: every frame is drawn here
  TFastDIB* Source = nullptr;     // not owned: the outgoing picture
  TFastDIB* Target = nullptr;     // not owned: the incoming picture
  TNotifyEvent OnFinish;          // once, when the transition has ended; sender: the effect
  TNotifyEvent OnFrame;           // whenever Dest holds a frame to show; sender: null
  bool Aborted = false;           // when set, the next tick ends the transition
  // Not owned: the threads that draw each frame in bands, handed over by the owner, which
  // keeps them until the effect is gone; null draws every frame on the calling thread. A
  // transition never makes threads of its own.
  TBandPool* Bands = nullptr;

  // Not an event of the show, which never assigns it: a hook for tests and tools that need
  // every frame as drawn. Called with the effect as sender at the start of the base Step,
  // while Dest holds the frame just drawn and Frame is still its number, so also for the
  // last frame, which the final copy of Target overwrites before anyone sees it. Errors it
  // raises are not caught.
  TNotifyEvent OnFrameDrawn;

 protected:
  // The buffer a pointer field refers to; Exception when the owner left it unassigned.
  static TFastDIB& Buffer(TFastDIB* buffer);
};

// ---- The mask transition ----------------------------------------------------------------

// The masks built into the program, in the order of the random draw that picks one.
inline constexpr std::array<const char*, 6> kMaskNames{"brush", "cwipe", "chekdoor", "plasma", "squaret", "swirl2"};

class TMaskEff : public TTransitionEffect {
 public:
  TMaskEff(TFastDIB* dest, TFastDIB* source, TFastDIB* target);
  TMaskEff();
  ~TMaskEff() override;

  // MaskXor := 255 when reversed (high mask values arrive first), else 0.
  void SetDirection(bool reversed);

  // Loads and scales the mask (a mask that cannot be loaded leaves every mask value 0),
  // sizes MovedTarget like Dest, initialises the motion, then starts the timer.
  void Start() override;
  // The motion (when Rotozoom is on) and the dissolve of frame Frame; errors dropped.
  void Step() override;

  // Draws one frame of the dissolve into Dest, new pixels coming from incoming.
  void Dissolve(const TFastDIB& incoming);
  // Gives Mask Dest's size, 8 bits per pixel, and fills it from MaskImage; errors dropped.
  void PrepareMask();

  TFastDIB Mask;         // one mask value per frame pixel, 8 bits per pixel
  TFastDIB MaskImage;    // the decoded mask at its own size
  TFastDIB MovedTarget;  // the incoming picture as drawn by the motion; Dest's size and format
  float SourceZoom = 0;
  float SourceAngle = 0;
  float TargetZoom = 0;
  float TargetAngle = 0;
  uint8_t MaskXor = 0;
  std::string MaskName;  // resource name of the mask, type "BINARY"
  bool Smooth = false;
  bool Rotozoom = false;
  float TargetZoomStep = 0;
  float TargetAngleStep = 0;

 private:
  // The motion's starting values, set by Start, and the motion's frame, drawn first by Step
  // with Rotozoom on.
  void InitMotion();
  void StepMotion();
  // The motion and the dissolve of one frame, each pixel sampled from the one picture that
  // the mask shows there (both in the blend band). Dest ends as StepMotion and Dissolve
  // leave it; MovedTarget is kept only where the dissolve reads it. False, with nothing
  // drawn, where this frame cannot be drawn so.
  bool StepFused();
  // Makes MovedTarget whole, as the unfused frames leave it, and draws the frames to come
  // unfused.
  void StopFusing();

  // Chosen by Start: the motion frame of the kernel table in use, drawn as long as the buffers
  // allow it and the fourth bytes of Dest cannot tell the frames apart (Source's and Target's
  // are all one value, and Dest's the same), since the dissolve never writes them where the
  // fused frame draws the incoming picture instead of the outgoing one.
  bool fuse_ = false;
  TMotionFrameKernel* frameKernel_ = nullptr;
  std::vector<TRotoZoomCall> incomingDraws_;  // the fused frames' draws of Target, in order
  int32_t keptBelow_ = 0;                     // levels below this: MovedTarget kept current
  int32_t destBelow_ = 0;                     // levels below this: Dest holds MovedTarget's colour
};

// Frames of a mask transition: 192 - Round(speed x 18.5), ties to even. Any stored speed is
// accepted; one far outside 0..10 gives a count clamped into the 32-bit range.
int32_t MaskFrameCount(int32_t effectSpeed);

// Configures a new TMaskEff as the slide show does, given its two random draws, the
// direction (0 normal, 1 reversed) and the mask (0 to 5, an index into kMaskNames; anything
// else raises Exception), and the user's choices of motion, smoothing and speed.
void ConfigureMaskEffect(TMaskEff& effect, int directionDraw, int maskDraw, bool rotozoom, bool smooth,
                         int32_t effectSpeed);

// The dissolve's threshold for frame `frame` of `frames`: (frame - 1) x 256 / frames in
// floating point, rounded ties to even, at least 0. Exception when it is not a number that
// fits (frames = 0).
int32_t DissolveThreshold(int32_t frame, int32_t frames);

// ---- The zoom-in transition -------------------------------------------------------------

class TZoomIN : public TTransitionEffect {
 public:
  TZoomIN(TFastDIB* dest, TFastDIB* source, TFastDIB* target);
  TZoomIN();
  ~TZoomIN() override;

  // Sizes Snapshot and MovedTarget like Source and sets the four motion values (all under
  // one guard: a failure leaves the rest unset), then starts the timer.
  void Start() override;
  // The outgoing phase before three quarters of the frames, the snapshot at three quarters,
  // the fading incoming phase after; errors dropped.
  void Step() override;

  TFastDIB Snapshot;     // Dest as it was at three quarters of the frames
  TFastDIB MovedTarget;  // the incoming picture as drawn rotated and zoomed
  float SourceZoom = 0;
  float TargetZoom = 0;
  float SourceAngle = 0;
  float TargetAngle = 0;
  bool Smooth = false;
};

// ---- Numbers of the motion --------------------------------------------------------------

// Rounds to the nearest integer, halves to even; Exception for a value that is not a number,
// infinite or outside the 32-bit range.
int32_t RoundToInt32(long double value);

// The 16.16 factors of DrawRotoZoom for an angle in degrees and a zoom divisor:
// sine = sin(a pi / 180) x 65536 and cosine = cos(a pi / 180) x 65536 / z, divided by z once
// or twice, each rounded ties to even, in extended precision. A zoom of 0 raises Exception
// before anything else is computed from it.
struct TRotoZoomFactors {
  int32_t Sine;
  int32_t Cosine;
};
TRotoZoomFactors RotoZoomFactors(float angle, float zoom, int zoomDivisions);

}  // namespace corvelle
