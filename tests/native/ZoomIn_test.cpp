/*
 * Runs the effect tick by tick without waiting for real time: the tests fire its timer by hand and
 * compare image storage byte for byte with what a frame should show. The fixture wires three small
 * 32-bit images and a finish counter into the effect, and a test sets its options, calls Start and
 * then Run or Fire. Start has to come first, because Run goes on only while the timer is enabled.
 * Run pairs the motion values read before a tick with the pictures seen in the frame hook, under
 * one frame number.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <functional>
#include <map>
#include <vector>

#include "tests/shared/TestImages.h"
#include "transitions/uEffects.h"

namespace corvelle {
namespace {

using namespace testutil;

class ZoomIn : public testing::Test {
 protected:
  void SetUp() override {
    Make(dest, 16, 12, 32, Pattern(30));
    Make(source, 16, 12, 32, Pattern(31));
    Make(target, 16, 12, 32, Pattern(32));
    // Kept for the failed start, where no frame may change Dest.
    destAtStart = StorageBytes(dest);
    effect.Dest = &dest;
    effect.Source = &source;
    effect.Target = &target;
    effect.OnFinish = TNotifyEvent::Of([](void* c, TObject*) { ++*static_cast<int*>(c); }, &finishes);
  }

  // What each frame was drawn with, and what it left, seen through the frame hook.
  struct Frame {
    float sourceZoom, sourceAngle, targetZoom, targetAngle;  // before the frame
    std::vector<uint8_t> dest, snapshot, movedTarget;        // after its drawing
  };
  // Fires the timer until the effect disables it. The guard stops after 1000 ticks, so an effect
  // that does not end fails a check on the frame count instead of hanging the test.
  std::map<int32_t, Frame> Run() {
    std::map<int32_t, Frame> frames;
    struct Context {
      TZoomIN* effect;
      std::map<int32_t, Frame>* frames;
    } context{&effect, &frames};
    effect.OnFrameDrawn = TNotifyEvent::Of(
        [](void* c, TObject*) {
          auto* ctx = static_cast<Context*>(c);
          Frame& f = (*ctx->frames)[ctx->effect->Frame];
          f.dest = StorageBytes(*ctx->effect->Dest);
          f.snapshot = StorageBytes(ctx->effect->Snapshot);
          f.movedTarget = StorageBytes(ctx->effect->MovedTarget);
        },
        &context);
    for (int guard = 0; effect.Timer->Enabled() && guard < 1000; ++guard) {
      // The values have to be read before Fire, which moves them on for the next frame. The hook
      // then finds this same entry by the frame number and adds the pictures.
      Frame& f = frames[effect.Frame];
      f.sourceZoom = effect.SourceZoom;
      f.sourceAngle = effect.SourceAngle;
      f.targetZoom = effect.TargetZoom;
      f.targetAngle = effect.TargetAngle;
      effect.Timer->Fire();
    }
    return frames;
  }

  TFastDIB dest, source, target;
  std::vector<uint8_t> destAtStart;
  int finishes = 0;
  // Declared last, so it is destroyed first, while the images and the counter it points to still
  // exist.
  TZoomIN effect;
};

// Mixes a over b with weight w of 256: 0 gives b, 256 gives a. The floor matters when a is the
// smaller: a = 10, b = 13, w = 128 gives 13 + floor(-1.5) = 11, where truncation would give 12.
std::vector<uint8_t> Blend(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b, int32_t w) {
  std::vector<uint8_t> out(a.size());
  for (size_t i = 0; i < a.size(); ++i)
    out[i] = static_cast<uint8_t>(b[i] + static_cast<int>(std::floor((a[i] - b[i]) * w / 256.0)));
  return out;
}

TEST_F(ZoomIn, StartSizesItsBuffersAndSetsTheMotion) {
  effect.Start();
  EXPECT_EQ(effect.Snapshot.Width(), 16);
  EXPECT_EQ(effect.Snapshot.Height(), 12);
  EXPECT_EQ(effect.Snapshot.Bpp(), 32);
  EXPECT_EQ(effect.MovedTarget.Width(), 16);
  EXPECT_EQ(effect.MovedTarget.Bpp(), 32);
  EXPECT_EQ(StorageBytes(effect.MovedTarget), std::vector<uint8_t>(effect.MovedTarget.SizeBytes(), 0));
  EXPECT_EQ(effect.SourceZoom, 1.0f);
  EXPECT_EQ(effect.TargetZoom, static_cast<float>(1.064L));
  EXPECT_EQ(effect.SourceAngle, 0.0f);
  EXPECT_EQ(effect.TargetAngle, 1.0f);
  EXPECT_FALSE(effect.Smooth);
  EXPECT_EQ(effect.Frames, 128);
}

TEST_F(ZoomIn, TheScheduleOf128Frames) {
  effect.Start();
  const auto frames = Run();
  ASSERT_EQ(frames.size(), 128u);

  // Frame 1 draws Source unmoved.
  EXPECT_EQ(frames.at(1).dest, StorageBytes(source));
  // Outgoing phase: zoom and angle grow, the incoming values wait.
  for (int32_t k = 1; k <= 95; ++k) {
    const Frame& f = frames.at(k);
    // A step of 1/32 is exact in a float, so the angles are compared for equality; 0.002 is not,
    // so the zoom gets a tolerance. Frame 95 comes after 94 steps: 94 / 32 = 2.9375.
    EXPECT_EQ(f.sourceAngle, 0.03125f * static_cast<float>(k - 1)) << k;
    EXPECT_NEAR(f.sourceZoom, 1 + 0.002 * (k - 1), 1e-5) << k;
    EXPECT_EQ(f.targetZoom, static_cast<float>(1.064L)) << k;
    EXPECT_EQ(f.targetAngle, 1.0f) << k;
  }
  EXPECT_NEAR(frames.at(95).sourceZoom, 1.188, 1e-5);
  EXPECT_EQ(frames.at(95).sourceAngle, 2.9375f);

  // Frame 96 freezes the picture of frame 95 and shows it unchanged (weight 0).
  EXPECT_EQ(frames.at(96).snapshot, frames.at(95).dest);
  EXPECT_EQ(frames.at(96).dest, frames.at(95).dest);
  // Incoming phase: weights 8 to 256 over the frozen picture.
  for (int32_t k = 96; k <= 128; ++k) {
    // One more step follows the drawing of frame 95, which leaves the outgoing angle at 95 / 32 =
    // 2.96875. The weight climbs by 8 a frame, from 0 at frame 96 to 8 * 32 = 256 at frame 128.
    const Frame& f = frames.at(k);
    EXPECT_EQ(f.targetAngle, 1.0f - 0.03125f * static_cast<float>(k - 96)) << k;
    EXPECT_EQ(f.sourceAngle, 2.96875f) << k;  // the outgoing values stand still
    EXPECT_EQ(f.snapshot, frames.at(95).dest) << k;
    EXPECT_EQ(f.dest, Blend(f.movedTarget, f.snapshot, 8 * (k - 96))) << k;
  }
  EXPECT_EQ(frames.at(128).dest, frames.at(128).movedTarget);
  // The last frame is still drawn a trace above zoom 1, which tells it from the exact 1 found
  // after the run.
  EXPECT_GT(frames.at(128).targetZoom, 1.0f);
  EXPECT_NEAR(frames.at(128).targetZoom, 1.0000008, 1.5e-7);
  EXPECT_EQ(frames.at(128).targetAngle, 0.0f);

  // The clamps act only after the last frame; the end shows Target.
  EXPECT_EQ(effect.TargetZoom, 1.0f);
  EXPECT_EQ(effect.TargetAngle, 0.0f);
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
  EXPECT_EQ(finishes, 1);
}

TEST_F(ZoomIn, WithSmoothingTheFirstFrameLeavesTheLastColumnAndRow) {
  effect.Smooth = true;
  effect.Start();
  TFastDIB before;
  // Copied between Start and the first tick, so that only the drawing of frame 1 can make a
  // difference.
  before.CopyFrom(dest, true);
  effect.Timer->Fire();
  for (int32_t y = 0; y < 12; ++y) {
    for (int32_t x = 0; x < 16; ++x) {
      const TFastDIB& expected = (x < 15 && y < 11) ? source : before;
      EXPECT_EQ(std::memcmp(Pixel(dest, x, y), Pixel(expected, x, y), 4), 0) << x << "," << y;
    }
  }
}

TEST_F(ZoomIn, AFailedStartLeavesDestUntouchedAndStillEndsWithTarget) {
  effect.Source = nullptr;  // the snapshot cannot be sized: the zooms stay 0
  effect.Start();
  EXPECT_TRUE(effect.Timer->Enabled());
  EXPECT_EQ(effect.Frame, 1);
  EXPECT_EQ(effect.SourceZoom, 0.0f);
  EXPECT_EQ(effect.TargetZoom, 0.0f);
  const auto frames = Run();
  ASSERT_EQ(frames.size(), 128u);
  for (const auto& [k, f] : frames) EXPECT_EQ(f.dest, destAtStart) << k;
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
  EXPECT_EQ(finishes, 1);
}

TEST_F(ZoomIn, NoFramesEndsOnTheFirstTick) {
  effect.SetFrames(0);
  effect.Start();
  // Frame numbers start at 1, already past a count of 0, so this one tick has to finish the
  // effect.
  effect.Timer->Fire();
  EXPECT_FALSE(effect.Timer->Enabled());
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
  EXPECT_EQ(finishes, 1);
}

TEST_F(ZoomIn, TooFewFramesForAFadeLoseOnlyTheFadeFrames) {
  effect.SetFrames(3);  // three quarters: frame 2; a quarter: no frame at all
  effect.Start();
  const auto frames = Run();
  ASSERT_EQ(frames.size(), 3u);
  // Frame 2 freezes what frame 1 drew, which is Source unmoved, so no motion shows in the three
  // frames.
  EXPECT_EQ(frames.at(1).dest, StorageBytes(source));
  EXPECT_EQ(frames.at(2).dest, StorageBytes(source));
  EXPECT_EQ(frames.at(3).dest, StorageBytes(source));
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

}  // namespace
}  // namespace corvelle
