// Whole frames of the show, drawn by the real transition objects in the middle of a
// transition, and the copy that presents every frame.
#include <cmath>
#include <memory>

#include "bench/BenchTable.h"
#include "bench/Operations.h"
#include "bench/PixmanAnchors.h"
#include "imaging/BandPool.h"
#include "imaging/PictureLoader.h"
#include "imaging/formats/JpegDecoder.h"
#include "transitions/uEffects.h"

namespace corvelle::bench {
namespace {

// Two catalogue pictures at the screen's size, and the frame buffer, as the show holds them.
struct TPictures {
  TFastDIB Source, Target, Dest;
  explicit TPictures(const TScreen& screen) {
    // The decoder and its buffer are local, so they are released before the timed loop begins.
    TJpegFriend decoder;
    TFastDIB decodeBuffer;
    for (TFastDIB* picture : {&Source, &Target, &Dest}) picture->Allocate(screen.Width, screen.Height, 32);
    LoadPicture(3, Source, decoder, decodeBuffer);
    LoadPicture(17, Target, decoder, decodeBuffer);
    // The frame buffer starts out as the outgoing picture.
    Dest.CopyFrom(Source, true);
  }
};

// The motion of frame k of a mask transition of `frames` frames, from the closed forms.
struct TMaskMotion {
  // The two steps are how much the target's zoom and angle shrink from this frame to the next.
  float SourceZoom, SourceAngle, TargetZoom, TargetAngle, TargetZoomStep, TargetAngleStep;
};
// The source grows and turns linearly with k, while the target settles geometrically, its
// remaining motion r falling from 1 at k = 1 to 0 at k = frames + 1. For 100 frames and k = 50, q
// is about 0.017 and r about 0.120, so the target's zoom is about 1.024 and its angle 1.93; the
// source has zoom 1.098 and angle 1.96. frames must be at least 1, or 1 - q is zero.
TMaskMotion MaskMotionAt(int frames, int k) {
  const double q = std::pow(0.96, frames), r = (std::pow(0.96, k - 1) - q) / (1 - q);
  // These come from subtracting frame k + 1 from frame k: the powers differ by 0.96^(k-1) * 0.04,
  // and q cancels out. Changing a range or the 0.96 above means changing them too.
  const double zoomStep = frames * 0.002 * 0.04 / (1 - q), angleStep = 0.04 * 16 / (1 - q);
  return {static_cast<float>(1 + 0.002 * (k - 1)),
          static_cast<float>(4.0 * (k - 1) / frames),
          static_cast<float>(1 + 0.002 * frames * r),
          static_cast<float>(16 * r),
          static_cast<float>(zoomStep * std::pow(0.96, k - 1)),
          static_cast<float>(angleStep * std::pow(0.96, k - 1))};
}

constexpr int kMaskFrames = 100, kMaskFrame = 50;  // the default speed, half-way
// One frame on each side of frame 96, where AddZoomInFrame's formulas for the incoming picture
// begin.
constexpr int kZoomInOutgoing = 50, kZoomInIncoming = 110;

// Frame kMaskFrame of a mask transition, drawn over and over; in the bands of a pool of
// `threads` threads when given (0: none, the frame drawn on the calling thread).
TBody MaskFrame(const TScreen& screen, bool motion, int threads = 0) {
  // Captures by value, since the body runs after MaskFrame has returned. Pictures, pool and effect
  // are set up ahead of the loop and are not timed.
  return [=](benchmark::State& state) {
    TPictures pictures(screen);
    // Declared before the effect, which holds a bare pointer to it, so that the pool is destroyed
    // after the effect.
    std::unique_ptr<TBandPool> pool;
    if (threads > 0) pool = std::make_unique<TBandPool>(threads);
    TMaskEff effect(&pictures.Dest, &pictures.Source, &pictures.Target);
    effect.Bands = pool.get();
    effect.MaskName = "swirl2";
    effect.Rotozoom = motion;
    effect.Smooth = true;
    effect.SetFrames(kMaskFrames);
    effect.Start();
    const TMaskMotion m = MaskMotionAt(kMaskFrames, kMaskFrame);
    for (auto _ : state) {
      // The frame number and motion are written back before each Step, so each iteration draws the
      // same frame whatever Step leaves in these fields.
      effect.Frame = kMaskFrame;
      effect.SourceZoom = m.SourceZoom;
      effect.SourceAngle = m.SourceAngle;
      effect.TargetZoom = m.TargetZoom;
      effect.TargetAngle = m.TargetAngle;
      effect.TargetZoomStep = m.TargetZoomStep;
      effect.TargetAngleStep = m.TargetAngleStep;
      effect.Step();
    }
  };
}

void AddMaskFrame(const TScreen& screen, bool motion) {
  AddRow("Whole frames", motion ? "mask + motion + smoothing" : "mask, no motion", screen, MaskFrame(screen, motion),
         CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
           TPictures pictures(screen);
           TFastDIB moved, mask;
           moved.Allocate(screen.Width, screen.Height, 32);
           PreparedMask(screen, "swirl2", mask);
           // The x8 format ignores the top byte of a pixel, so pictures count as opaque and the a8
           // mask alone decides the blend.
           TPixmanImage source(pictures.Source, PIXMAN_x8r8g8b8), target(pictures.Target, PIXMAN_x8r8g8b8),
               dest(pictures.Dest, PIXMAN_x8r8g8b8), movedImage(moved, PIXMAN_x8r8g8b8), maskImage(mask, PIXMAN_a8);
           const TMaskMotion m = MaskMotionAt(kMaskFrames, kMaskFrame);
           SetRotoZoom(source.get(), screen.Width, screen.Height, m.SourceAngle, m.SourceZoom, PIXMAN_FILTER_BILINEAR);
           SetRotoZoom(target.get(), screen.Width, screen.Height, m.TargetAngle, m.TargetZoom, PIXMAN_FILTER_BILINEAR);
           for (auto _ : state) {
             // With motion, the source is drawn into the frame, the target into a buffer of its
             // own, and that buffer is then blended over the frame through the unmoved mask.
             if (motion) {
               Composite(PIXMAN_OP_SRC, source.get(), nullptr, dest.get(), pictures.Dest);
               Composite(PIXMAN_OP_SRC, target.get(), nullptr, movedImage.get(), moved);
               Composite(PIXMAN_OP_OVER, movedImage.get(), maskImage.get(), dest.get(), pictures.Dest);
             } else {
               Composite(PIXMAN_OP_OVER, target.get(), maskImage.get(), dest.get(), pictures.Dest);
             }
           }
         }));
}

void AddZoomInFrame(const TScreen& screen, bool incoming) {
  // The phase picks the frame: 110 for incoming, 50 for outgoing. The values below are computed
  // once here and captured, so both bodies draw with the same motion.
  const int frame = incoming ? kZoomInIncoming : kZoomInOutgoing;
  // Frames 128: Q = 96 and R = 32.
  const float sourceZoom = static_cast<float>(1 + 0.002 * (frame - 1)),
              sourceAngle = static_cast<float>(0.03125 * (frame - 1));
  // Runs down to zoom 1 and angle 0 at frame 128. At frame 110 the zoom is 1.064 - 0.028 = 1.036
  // and the angle 1 - 0.4375 = 0.5625.
  const float targetZoom = static_cast<float>(1.064 - 0.002 * (frame - 96)),
              targetAngle = static_cast<float>(1 - 0.03125 * (frame - 96));
  AddRow(
      "Whole frames", incoming ? "zoom-in, incoming phase" : "zoom-in, outgoing phase", screen,
      [=](benchmark::State& state) {
        TPictures pictures(screen);
        TZoomIN effect(&pictures.Dest, &pictures.Source, &pictures.Target);
        effect.Smooth = true;
        effect.Start();
        // The frames before this one are not drawn here, so the snapshot is given the source
        // picture directly.
        effect.Snapshot.CopyFrom(pictures.Source, true);
        for (auto _ : state) {
          effect.Frame = frame;
          effect.SourceZoom = sourceZoom;
          effect.SourceAngle = sourceAngle;
          effect.TargetZoom = targetZoom;
          effect.TargetAngle = targetAngle;
          effect.Step();
        }
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        TPictures pictures(screen);
        TFastDIB moved, mask;
        moved.Allocate(screen.Width, screen.Height, 32);
        mask.Allocate(screen.Width, screen.Height, 8);
        // A constant mask makes a plain cross-fade: at frame 110 each byte is 8 * 14 = 112, about
        // 44 % of the incoming picture. The outgoing branch composites without a mask and does not
        // read it.
        for (size_t i = 0; i < mask.SizeBytes(); ++i) mask.Bits()[i] = static_cast<uint8_t>(8 * (frame - 96));
        TPixmanImage source(pictures.Source, PIXMAN_x8r8g8b8), target(pictures.Target, PIXMAN_x8r8g8b8),
            dest(pictures.Dest, PIXMAN_x8r8g8b8), movedImage(moved, PIXMAN_x8r8g8b8), maskImage(mask, PIXMAN_a8);
        SetRotoZoom(source.get(), screen.Width, screen.Height, sourceAngle, sourceZoom, PIXMAN_FILTER_BILINEAR);
        // The incoming picture's zoom divides once.
        SetRotoZoom(target.get(), screen.Width, screen.Height, targetAngle, std::sqrt(targetZoom),
                    PIXMAN_FILTER_BILINEAR);
        // The incoming phase takes two passes, moving the target and then fading it in; the
        // outgoing phase takes one, the moved source.
        for (auto _ : state) {
          if (incoming) {
            Composite(PIXMAN_OP_SRC, target.get(), nullptr, movedImage.get(), moved);
            Composite(PIXMAN_OP_OVER, movedImage.get(), maskImage.get(), dest.get(), pictures.Dest);
          } else {
            Composite(PIXMAN_OP_SRC, source.get(), nullptr, dest.get(), pictures.Dest);
          }
        }
      }));
}

// PresentFrame's copy of the transition's output into the frame that gets the clock.
void AddPresentCopy(const TScreen& screen) {
  AddRow(
      "Whole frames", "PresentFrame's copy (CopyRect)", screen,
      [=](benchmark::State& state) {
        TFastDIB effectFrame, screenFrame;
        // Different seeds give the two frames different contents.
        MakeRandom(effectFrame, screen, 32, 20);
        MakeRandom(screenFrame, screen, 32, 21);
        for (auto _ : state) screenFrame.CopyRect(effectFrame, 0, 0, effectFrame.Width(), effectFrame.Height(), 0, 0);
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        TFastDIB effectFrame, screenFrame;
        MakeRandom(effectFrame, screen, 32, 20);
        MakeRandom(screenFrame, screen, 32, 21);
        // pixman_blt counts strides in 32-bit words, hence the division by 4: a stride of 7680
        // bytes is passed as 1920.
        for (auto _ : state)
          pixman_blt(reinterpret_cast<uint32_t*>(effectFrame.Bits()), reinterpret_cast<uint32_t*>(screenFrame.Bits()),
                     effectFrame.Stride() / 4, screenFrame.Stride() / 4, 32, 32, 0, 0, 0, 0, screen.Width,
                     screen.Height);
      }));
}

}  // namespace

// The rows of "Whole frames" are added back to back, which keeps them under one heading in the
// table.
void AddFrames() {
  for (const TScreen& screen : kScreens) {
    AddMaskFrame(screen, true);
    AddMaskFrame(screen, false);
    AddZoomInFrame(screen, false);
    AddZoomInFrame(screen, true);
    AddPresentCopy(screen);
  }
  // Three screens by four thread counts give twelve benchmarks. The count of 1 uses a pool as well
  // and is the base of the efficiency column, so it must stay in the list.
  for (const TScreen& screen : kThreadScreens)
    for (int threads : kThreadCounts) AddThreadRow(screen, threads, MaskFrame(screen, true, threads));
}

}  // namespace corvelle::bench
