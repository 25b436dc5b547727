/*
 * Checks the mask transition from its arithmetic up to whole runs. A speed becomes a frame count,
 * and each frame number becomes a threshold a that climbs from 0 towards 256. A mask byte b,
 * inverted when the direction is reversed, is then held against a: up to a the pixel is Target's,
 * over the next 32 levels it is a mix of Target and Dest, and beyond that Dest stays as it was.
 * The fixture runs need Start first, because it sizes the mask, then the test's own mask values,
 * then ticks fired by hand. When the run ends Target is copied whole, so the tests look at Dest
 * both during the frames and after them.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/ResourceStream.h"
#include "imaging/MaskDissolve.h"
#include "tests/native/ResampleLongForm.h"
#include "tests/shared/TestImages.h"
#include "transitions/uEffects.h"

namespace corvelle {
namespace {

using namespace testutil;

struct SpeedCase {
  int32_t speed;
  int32_t frames;
};

class MaskFrameCounts : public testing::TestWithParam<SpeedCase> {};

// The rows fit 192 less 18.5 per step of speed, with the product rounded half to even. Speed 3
// gives 55.5, which goes to 56 and leaves 136 frames; speed 5 gives 92.5, which goes to 92 and
// leaves 100.
TEST_P(MaskFrameCounts, FollowTheSpeedWithHalvesToEven) {
  EXPECT_EQ(MaskFrameCount(GetParam().speed), GetParam().frames) << GetParam().speed;
}

INSTANTIATE_TEST_SUITE_P(Table, MaskFrameCounts,
                         testing::Values(SpeedCase{0, 192}, SpeedCase{1, 174}, SpeedCase{2, 155}, SpeedCase{3, 136},
                                         SpeedCase{4, 118}, SpeedCase{5, 100}, SpeedCase{6, 81}, SpeedCase{7, 62},
                                         SpeedCase{8, 44}, SpeedCase{9, 26}, SpeedCase{10, 7},
                                         // Beyond the dialog's range: 203.5 rounds to 204, the first tick ends it.
                                         SpeedCase{11, -12}, SpeedCase{-1, 210}, SpeedCase{1000, -18308},
                                         SpeedCase{100000000, -1849999808},
                                         // Hand-edited extremes are clamped into 32 bits.
                                         SpeedCase{200000000, INT32_MIN}, SpeedCase{INT32_MAX, INT32_MIN},
                                         SpeedCase{INT32_MIN, INT32_MAX}));

struct DrawCase {
  int directionDraw;
  int maskDraw;
  uint8_t maskXor;
  const char* maskName;
};

class MaskConfiguration : public testing::TestWithParam<DrawCase> {};

// Rotozoom and smooth are derived from the mask draw so that the six rows cover all four
// combinations of the two: draw 0 sets both, 1 neither, 2 only rotozoom, 3 only smooth. The speed
// is fixed at 3, hence 136 frames at 32 a tick, a duration of 4352.
TEST_P(MaskConfiguration, TakesTheDrawsAndTheChoices) {
  const DrawCase c = GetParam();
  const bool rotozoom = c.maskDraw % 2 == 0;
  const bool smooth = c.maskDraw % 3 == 0;
  TMaskEff effect;
  ConfigureMaskEffect(effect, c.directionDraw, c.maskDraw, rotozoom, smooth, 3);
  EXPECT_EQ(effect.MaskXor, c.maskXor);
  EXPECT_EQ(effect.MaskName, c.maskName);
  EXPECT_EQ(effect.Rotozoom, rotozoom);
  EXPECT_EQ(effect.Smooth, smooth);
  EXPECT_EQ(effect.Frames, 136);
  EXPECT_EQ(effect.Duration, 136 * 32);
  EXPECT_EQ(effect.Interval, 32);
}

INSTANTIATE_TEST_SUITE_P(Draws, MaskConfiguration,
                         testing::Values(DrawCase{0, 0, 0, "brush"}, DrawCase{1, 1, 255, "cwipe"},
                                         DrawCase{0, 2, 0, "chekdoor"}, DrawCase{1, 3, 255, "plasma"},
                                         DrawCase{0, 4, 0, "squaret"}, DrawCase{1, 5, 255, "swirl2"}));

// A plain TEST can share the fixture's name because the parameterised suite is registered with its
// prefix, as Draws/MaskConfiguration. The draws 6 and -1 lie just past either end of the valid
// range 0 to 5.
TEST(MaskConfiguration, AMaskDrawOutsideTheSixIsRefused) {
  TMaskEff effect;
  EXPECT_THROW(ConfigureMaskEffect(effect, 0, 6, true, true, 5), Exception);
  EXPECT_THROW(ConfigureMaskEffect(effect, 0, -1, true, true, 5), Exception);
}

struct ThresholdCase {
  int32_t frame, frames, threshold;
};

class DissolveThresholds : public testing::TestWithParam<ThresholdCase> {};

// The rows fit (frame - 1) * 256 / frames, rounded half to even and held at 0 or above. Frame 92
// of 100 gives 232.96, so 233; frame 8 of 512 gives 3.5, so 4. As the count starts from frame - 1,
// the last frame stays short of 256: frame 100 of 100 gives 253.
TEST_P(DissolveThresholds, RunFromZeroTowards256) {
  const ThresholdCase c = GetParam();
  EXPECT_EQ(DissolveThreshold(c.frame, c.frames), c.threshold) << c.frame << "/" << c.frames;
}

INSTANTIATE_TEST_SUITE_P(Table, DissolveThresholds,
                         testing::Values(ThresholdCase{1, 100, 0}, ThresholdCase{2, 100, 3}, ThresholdCase{3, 100, 5},
                                         ThresholdCase{4, 100, 8}, ThresholdCase{92, 100, 233},
                                         ThresholdCase{93, 100, 236}, ThresholdCase{99, 100, 251},
                                         ThresholdCase{100, 100, 253},
                                         // Speed 10: the six shown frames.
                                         ThresholdCase{1, 7, 0}, ThresholdCase{2, 7, 37}, ThresholdCase{3, 7, 73},
                                         ThresholdCase{4, 7, 110}, ThresholdCase{5, 7, 146}, ThresholdCase{6, 7, 183},
                                         // 2.5 and 3.5 go to the even neighbour.
                                         ThresholdCase{2, 512, 0}, ThresholdCase{3, 1024, 0}, ThresholdCase{6, 512, 2},
                                         ThresholdCase{8, 512, 4},
                                         // A negative frame count gives at least 0.
                                         ThresholdCase{1, -12, 0}, ThresholdCase{3, -12, 0}));

// The frame count is the divisor, so zero has no threshold to give, whereas a negative count is
// accepted and yields 0.
TEST(DissolveThresholds, NoFramesIsAnError) {
  EXPECT_THROW(DissolveThreshold(1, 0), Exception);
}

// A mask transition over small buffers, without motion unless a test asks for it. Start
// finds no mask named "", so every mask value is 0 until a test writes its own.
class MaskTransition : public testing::Test {
 protected:
  // Different fourth bytes in Dest and Target show which buffer that byte came from. Drawn frames
  // must leave Dest's in place; only the copy at the end brings in Target's.
  static constexpr uint8_t kOldFourth = 0x77, kNewFourth = 0xEE;

  // Dest starts black and Target is white, so after one blend a colour byte of Dest is simply
  // Target's share of 255. The frame count and the three buffers are set before Start, which sizes
  // the work buffers from Dest.
  void Prepare(int32_t width, int32_t height, int32_t frames) {
    Make(dest, width, height, 32, [](int32_t, int32_t, int i) { return i == 3 ? kOldFourth : uint8_t(0); });
    Make(source, width, height, 32, Pattern(1));
    Make(target, width, height, 32, [](int32_t, int32_t, int i) { return i == 3 ? kNewFourth : uint8_t(255); });
    effect.SetFrames(frames);
    effect.Dest = &dest;
    effect.Source = &source;
    effect.Target = &target;
    effect.Start();
  }
  // Call this after Prepare, since Start is what gives Mask its size.
  void SetMask(const std::function<uint8_t(int32_t x, int32_t y)>& value) {
    Fill(effect.Mask, [&](int32_t x, int32_t y, int) { return value(x, y); });
  }
  // Colour byte i of Dest at (x, y).
  uint8_t At(int32_t x, int32_t y, int i = 0) const { return Pixel(dest, x, y)[i]; }
  // Whether all three colour bytes of every pixel came from Target.
  bool ColoursAreTarget() const {
    // Three bytes are compared, not four, because the fourth still differs from Target's while
    // frames are being drawn.
    for (int32_t y = 0; y < dest.Height(); ++y)
      for (int32_t x = 0; x < dest.Width(); ++x)
        if (std::memcmp(Pixel(dest, x, y), Pixel(target, x, y), 3) != 0) return false;
    return true;
  }
  // Calls `check(frame)` on every frame as drawn, until the transition ends.
  void RunChecking(const std::function<void(int32_t)>& check) {
    // The event takes a plain function and a pointer, so the lambda can capture nothing and
    // reaches the effect and the check through this struct.
    struct Context {
      TMaskEff* effect;
      const std::function<void(int32_t)>* check;
    } context{&effect, &check};
    effect.OnFrameDrawn = TNotifyEvent::Of(
        [](void* c, TObject*) {
          auto* ctx = static_cast<Context*>(c);
          (*ctx->check)(ctx->effect->Frame);
        },
        &context);
    // Firing the timer by hand runs the transition without waiting. The guard ends the loop if the
    // timer is never disabled, and must stay above the longest frame count used here.
    for (int guard = 0; effect.Timer->Enabled() && guard < 1000; ++guard) effect.Timer->Fire();
    // The event still points at the local context, so it has to be cleared before this function
    // returns.
    effect.OnFrameDrawn.Clear();
  }

  // The effect holds the addresses of these buffers. Being declared before it, they are destroyed
  // after it.
  TFastDIB dest, source, target;
  TMaskEff effect;
};

TEST_F(MaskTransition, StartSizesTheWorkBuffersLikeDest) {
  Prepare(9, 4, 100);
  EXPECT_EQ(effect.MovedTarget.Width(), 9);
  EXPECT_EQ(effect.MovedTarget.Height(), 4);
  EXPECT_EQ(effect.MovedTarget.Bpp(), 32);
  EXPECT_EQ(StorageBytes(effect.MovedTarget), std::vector<uint8_t>(effect.MovedTarget.SizeBytes(), 0));
  EXPECT_EQ(effect.Mask.Width(), 9);
  EXPECT_EQ(effect.Mask.Height(), 4);
  EXPECT_EQ(effect.Mask.Bpp(), 8);
  EXPECT_TRUE(effect.Timer->Enabled());
  EXPECT_EQ(effect.Frame, 1);
}

// One buffer can serve as Dest, Source and Target here because no frame is drawn.
TEST(MaskEffStart, AMissingMaskLeavesEveryMaskValueZero) {
  for (const char* name : {"", "no-such-mask", "#1"}) {
    TFastDIB d;
    Make(d, 11, 7, 32, Constant(3));
    TMaskEff e;
    e.MaskName = name;
    e.Dest = &d;
    e.Source = &d;
    e.Target = &d;
    EXPECT_NO_THROW(e.Start()) << name;
    EXPECT_EQ(e.Mask.Width(), 11) << name;
    EXPECT_EQ(e.Mask.Height(), 7) << name;
    EXPECT_EQ(StorageBytes(e.Mask), std::vector<uint8_t>(e.Mask.SizeBytes(), 0)) << name;
  }
}

// Frame 1 has threshold 0, and b = a already takes Target at full weight, so a mask of zeros lets
// every pixel in at once.
TEST_F(MaskTransition, WithoutAMaskTheNormalDirectionTakesTheWholePictureOnTheFirstFrame) {
  Prepare(6, 3, 100);
  effect.Timer->Fire();
  EXPECT_TRUE(ColoursAreTarget());
  EXPECT_EQ(At(5, 2, 3), kOldFourth);
}

TEST_F(MaskTransition, WithoutAMaskTheReversedDirectionWaitsUntilTheThresholdNears255) {
  effect.SetDirection(true);
  Prepare(4, 2, 100);
  std::vector<uint8_t> firstByte;
  RunChecking([&](int32_t) { firstByte.push_back(At(0, 0)); });
  ASSERT_EQ(firstByte.size(), 100u);
  // Thresholds up to 223 (frame 88) leave b = 255 outside the band; frame 89 has 225.
  for (size_t k = 0; k < 88; ++k) EXPECT_EQ(firstByte[k], 0) << "frame " << k + 1;
  // At threshold 225 the distance is 255 - 225 = 30, leaving Target a weight of 2/32, or about 15.
  // The last frame has 253 and a weight of 30/32, so the byte stays below 255 until the final
  // copy.
  EXPECT_GT(firstByte[88], 0);
  EXPECT_LT(firstByte[99], 255);
  EXPECT_TRUE(ColoursAreTarget());
}

TEST_F(MaskTransition, FirstFrameCopiesMaskValueZeroAndBlendsTheBandAbove) {
  Prepare(64, 2, 100);
  // Dest starts at colour (40, 40, 40); the band mixes it with Target's 255.
  Fill(dest, [](int32_t, int32_t, int i) { return i == 3 ? kOldFourth : uint8_t(40); });
  // The second row runs the levels backwards, so each b is met at two different columns. For b =
  // 31 the mix is (255 * 1 + 40 * 31) / 32 = 46, and from b = 32 on the old 40 remains.
  SetMask([](int32_t x, int32_t y) { return static_cast<uint8_t>(y == 0 ? x : 63 - x); });
  effect.Timer->Fire();
  for (int32_t y = 0; y < 2; ++y) {
    for (int32_t x = 0; x < 64; ++x) {
      const int b = y == 0 ? x : 63 - x;
      const int expected = b < 32 ? (255 * (32 - b) + 40 * b) / 32 : 40;
      for (int i = 0; i < 3; ++i) EXPECT_EQ(At(x, y, i), expected) << "b=" << b;
      EXPECT_EQ(At(x, y, 3), kOldFourth) << "b=" << b;
    }
  }
}

TEST_F(MaskTransition, NormalDirectionIsCompleteFromFrame93Of100) {
  Prepare(236, 1, 100);
  SetMask([](int32_t x, int32_t) { return static_cast<uint8_t>(x); });  // every level 0 to 235
  std::vector<int32_t> completeFrames;
  // Frame 92 has threshold 233, which leaves levels 234 and 235 still mixed. Frame 93 has 236,
  // above the highest level in the mask.
  RunChecking([&](int32_t frame) {
    if (ColoursAreTarget()) completeFrames.push_back(frame);
    EXPECT_EQ(At(235, 0, 3), kOldFourth);
  });
  std::vector<int32_t> expected;
  for (int32_t k = 93; k <= 100; ++k) expected.push_back(k);
  EXPECT_EQ(completeFrames, expected);
}

TEST_F(MaskTransition, ReversedDirectionNeverCopiesBlackMaskPartsOutright) {
  effect.SetDirection(true);
  Prepare(236, 1, 100);
  SetMask([](int32_t x, int32_t) { return static_cast<uint8_t>(x); });  // b = 255 - x: 20 to 255
  std::vector<int32_t> framesWithBlackPartIn;
  // Column 0 has b = 255, while the threshold ends at 253, so its weight never reaches 32/32.
  RunChecking([&](int32_t frame) {
    if (At(0, 0) == 255) framesWithBlackPartIn.push_back(frame);
  });
  EXPECT_TRUE(framesWithBlackPartIn.empty());
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));  // the final copy brings it in
}

TEST_F(MaskTransition, WithoutMotionTheBlendAccumulatesOverFrames) {
  Prepare(3, 2, 100);
  SetMask([](int32_t, int32_t) { return uint8_t{20}; });
  std::vector<uint8_t> values;
  // Each frame mixes Target into what the frame before left in Dest, so the pixel fills faster
  // than its weight alone suggests. A single blend over black at a = 5 would give 255 x 17 / 32 =
  // 135, not 215.
  for (int k = 0; k < 3; ++k) {
    effect.Timer->Fire();
    values.push_back(At(1, 1));
  }
  // a = 0: 255 x 12 / 32; a = 3: (255 x 15 + 95 x 17) / 32; a = 5: (255 x 17 + 170 x 15) / 32.
  EXPECT_EQ(values, (std::vector<uint8_t>{95, 170, 215}));
  // The moved picture is sized but never drawn without motion.
  EXPECT_EQ(StorageBytes(effect.MovedTarget), std::vector<uint8_t>(effect.MovedTarget.SizeBytes(), 0));
}

TEST_F(MaskTransition, SpeedTenStopsFarFromCompleteAndTheEndCopiesTarget) {
  Prepare(256, 1, 7);
  SetMask([](int32_t x, int32_t) { return static_cast<uint8_t>(x); });
  std::vector<int> copied;  // pixels fully in after each drawn frame
  RunChecking([&](int32_t) {
    int n = 0;
    // A value of 255 marks a pixel as fully in, since the division rounds down and any smaller
    // weight over a darker byte stays below it. The seventh threshold is 219, so levels 0 to 219
    // make 220 pixels and the other 36 wait for the final copy.
    for (int32_t x = 0; x < 256; ++x) n += At(x, 0) == 255;
    copied.push_back(n);
  });
  // Pixels with b < a are copied, b = a takes the full weight too.
  EXPECT_EQ(copied, (std::vector<int>{1, 38, 74, 111, 147, 184, 220}));
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

TEST(MaskDissolveOperation, RefusesBuffersOfDifferentSizesOrDepths) {
  TFastDIB dest, incoming, mask, smallMask, mask32;
  Make(dest, 4, 3, 32, Constant(1));
  Make(incoming, 4, 3, 32, Constant(2));
  Make(mask, 4, 3, 8, Constant(0));
  Make(smallMask, 4, 2, 8, Constant(0));
  Make(mask32, 4, 3, 32, Constant(0));
  EXPECT_THROW(MaskDissolve(dest, incoming, smallMask, 0, 0), Exception);
  EXPECT_THROW(MaskDissolve(dest, incoming, mask32, 0, 0), Exception);
  EXPECT_THROW(MaskDissolve(dest, mask, mask, 0, 0), Exception);
  // The refused calls must not have written anything, so Dest still holds its fill of 1
  // throughout. The matching trio after this shows that the sizes and depths alone caused the
  // refusals.
  EXPECT_EQ(StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), 1));
  MaskDissolve(dest, incoming, mask, 0, 0);
  EXPECT_EQ(Pixel(dest, 3, 2)[0], 2);
}

// The built-in masks, scaled to a frame smaller than the largest of them.
TEST(BuiltInMasks, LoadAndScaleToTheFrame) {
  for (const char* name : kMaskNames) {
    try {
      // Start does not report a missing mask, it just leaves the values at 0, so opening the
      // resource first is what tells an absent mask from a wrongly loaded one. The first absent
      // name skips the rest of the test.
      TResourceStream probe(name, kBinaryResourceType);
    } catch (const Exception&) {
      GTEST_SKIP() << "mask " << name << " is not built in";
    }
    TFastDIB d;
    Make(d, 320, 200, 32, Constant(0));
    TMaskEff e;
    e.MaskName = name;
    e.Dest = &d;
    e.Source = &d;
    e.Target = &d;
    e.Start();
    ASSERT_EQ(e.MaskImage.Bpp(), 8) << name;
    ASSERT_GT(e.MaskImage.Width(), 0) << name;
    ASSERT_EQ(e.Mask.Width(), 320) << name;
    ASSERT_EQ(e.Mask.Height(), 200) << name;
    // Scaled with the widened reach wherever the mask is larger than the frame.
    const Plane image = ReadPlane(e.MaskImage);
    // The whole scaled plane is compared with a separate calculation from the unscaled mask, so a
    // difference in a single pixel fails.
    EXPECT_EQ(ReadPlane(e.Mask), LongForm(image, 320, 200)) << name;
    if (std::string(name) == "swirl2") {
      EXPECT_EQ(e.MaskImage.Width(), 666);
      EXPECT_EQ(e.MaskImage.Height(), 523);
    }
    // The normal direction relies on this bound: with levels no higher than 235, a threshold of
    // 236 takes in the whole picture before the run ends.
    uint8_t highest = 0;
    for (const auto& row : image)
      for (uint8_t v : row) highest = std::max(highest, v);
    EXPECT_LE(highest, 235) << name;  // level indices, not grey values
  }
}

}  // namespace
}  // namespace corvelle
