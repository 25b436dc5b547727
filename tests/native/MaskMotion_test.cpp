/*
 * Checks the rounding and fixed-point helpers behind a turning and zooming picture transition,
 * then the transition itself, one frame at a time. The helpers are tested from tables of worked
 * values. The MaskMotion fixture owns three bitmaps and one TMaskEff that points at them; Prepare
 * has to run before a tick, since it fills the bitmaps, links them to the effect and starts it.
 * From then on each Timer->Fire() draws and advances one frame by hand, and the tests read the
 * effect's motion values and compare the raw bytes of dest with source and target.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "base/Exceptions.h"
#include "tests/shared/TestImages.h"
#include "transitions/uEffects.h"

namespace corvelle {
namespace {

using namespace testutil;

struct RoundCase {
  long double value;
  int32_t rounded;
};

class RoundingToInt32 : public testing::TestWithParam<RoundCase> {};

TEST_P(RoundingToInt32, GoesToTheNearestWithHalvesToEven) {
  EXPECT_EQ(RoundToInt32(GetParam().value), GetParam().rounded) << static_cast<double>(GetParam().value);
}

// The last two rows sit at the edges of the range: 2147483647.4 rounds down to INT32_MAX, and
// -2147483648.5 is a tie whose even neighbour, INT32_MIN, still fits.
INSTANTIATE_TEST_SUITE_P(Table, RoundingToInt32,
                         testing::Values(RoundCase{0.5L, 0}, RoundCase{1.5L, 2}, RoundCase{2.5L, 2},
                                         RoundCase{-0.5L, 0}, RoundCase{-1.5L, -2}, RoundCase{2.4999L, 2},
                                         RoundCase{2147483647.4L, INT32_MAX}, RoundCase{-2147483648.5L, INT32_MIN}));

TEST(RoundingToInt32, ValuesThatDoNotFitAreErrors) {
  // 2147483647.5 is a tie too, but its even neighbour is 2147483648, one past INT32_MAX, so the
  // check has to look at the rounded result and not just at the input.
  for (long double v : {2147483647.5L, -2147483649.0L, 1e30L, std::numeric_limits<long double>::infinity(),
                        -std::numeric_limits<long double>::infinity(), std::numeric_limits<long double>::quiet_NaN()})
    EXPECT_THROW(RoundToInt32(v), Exception) << static_cast<double>(v);
}

// divisions is the number of times the cosine is divided by the zoom. Both factors are fixed point
// with 65536 standing for 1.
struct FactorCase {
  float angle, zoom;
  int divisions;
  int32_t sine, cosine;
};

class RotoZoomFactorTable : public testing::TestWithParam<FactorCase> {};

TEST_P(RotoZoomFactorTable, SineUntouchedByTheZoomCosineDividedByIt) {
  const FactorCase c = GetParam();
  const TRotoZoomFactors f = RotoZoomFactors(c.angle, c.zoom, c.divisions);
  EXPECT_EQ(f.Sine, c.sine);
  EXPECT_EQ(f.Cosine, c.cosine);
}

// For 16 degrees the sine is 0.27564 * 65536 = 18064 and the cosine 0.96126 * 65536 = 62997. One
// division by 1.2 gives 52498, two give 43748, and the sine stays 18064 in both rows.
INSTANTIATE_TEST_SUITE_P(Table, RotoZoomFactorTable,
                         testing::Values(FactorCase{0, 1, 2, 0, 65536}, FactorCase{90, 1, 1, 65536, 0},
                                         FactorCase{16, 1.2f, 2, 18064, 43748}, FactorCase{16, 1.2f, 1, 18064, 52498},
                                         FactorCase{-30, 0.5f, 2, -32768, 227023},
                                         FactorCase{1, 1.064f, 1, 1144, 61585}));

TEST(RotoZoomFactors, AZoomOfZeroOrAFactorBeyond32BitsIsAnError) {
  const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
  EXPECT_THROW(RotoZoomFactors(0, 0, 1), Exception);
  EXPECT_THROW(RotoZoomFactors(0, 0, 2), Exception);
  EXPECT_THROW(RotoZoomFactors(0, -0.0f, 2), Exception);
  // Not zero, but dividing twice by 1e-30 gives about 6.5e64, far beyond 32 bits.
  EXPECT_THROW(RotoZoomFactors(0, 1e-30f, 2), Exception);
  EXPECT_THROW(RotoZoomFactors(nan, 1, 2), Exception);
  EXPECT_THROW(RotoZoomFactors(inf, 1, 2), Exception);
  EXPECT_THROW(RotoZoomFactors(0, nan, 1), Exception);
}

// Bytes 1 to 255, never 0, so that undrawn (zero) pixels stand out.
std::function<uint8_t(int32_t, int32_t, int)> NonZero(uint32_t seed) {
  // Setting the low bit makes each byte odd, so 0 becomes 1. The lambda holds its own copy of
  // pattern because it outlives this function.
  auto pattern = Pattern(seed);
  return [pattern](int32_t x, int32_t y, int i) { return static_cast<uint8_t>(pattern(x, y, i) | 1); };
}

class MaskMotion : public testing::Test {
 protected:
  // The frame count is set before Start, because the start values and steps checked below depend
  // on it.
  void Prepare(int32_t frames, int32_t width = 64, int32_t height = 40) {
    Make(dest, width, height, 32, Constant(0));
    Make(source, width, height, 32, NonZero(1));
    Make(target, width, height, 32, NonZero(2));
    effect.Rotozoom = true;
    effect.SetFrames(frames);
    effect.Dest = &dest;
    effect.Source = &source;
    effect.Target = &target;
    effect.Start();
  }
  // Six floats of one size leave no padding between them, which lets a test compare two snapshots
  // with memcmp.
  struct Values {
    float sourceZoom, sourceAngle, targetZoom, targetAngle, zoomStep, angleStep;
  };
  Values Now() const {
    return {effect.SourceZoom,  effect.SourceAngle,    effect.TargetZoom,
            effect.TargetAngle, effect.TargetZoomStep, effect.TargetAngleStep};
  }
  // The bitmaps are declared before effect, so effect, which keeps pointers to them, is destroyed
  // first.
  TFastDIB dest, source, target;
  TMaskEff effect;
};

// Both rows fit targetZoom = 1 + 0.002 * frames. The steps shrink by 0.96 each frame and add up to
// the whole way: for 100 frames the sum of the powers is (1 - 0.96^100) / 0.04 = 24.578, so the
// zoom step is 0.2 / 24.578 = 0.0081373 and the angle step 16 / 24.578 = 0.65098.
struct StartCase {
  int32_t frames;
  float targetZoom;
  double zoomStep, angleStep;
  // After the first frame.
  double zoomAfter, angleAfter;
};

class MaskMotionStart : public MaskMotion, public testing::WithParamInterface<StartCase> {};

TEST_P(MaskMotionStart, StartValuesAndTheFirstUpdate) {
  const StartCase c = GetParam();
  Prepare(c.frames);
  EXPECT_EQ(effect.SourceZoom, 1.0f);
  EXPECT_EQ(effect.SourceAngle, 0.0f);
  EXPECT_EQ(effect.TargetZoom, c.targetZoom);
  EXPECT_EQ(effect.TargetAngle, 16.0f);
  EXPECT_NEAR(effect.TargetZoomStep, c.zoomStep, 5e-8);
  EXPECT_NEAR(effect.TargetAngleStep, c.angleStep, 5e-6);

  // Taken before the tick, because the tick overwrites the steps that the last two checks start
  // from.
  const Values start = Now();
  effect.Timer->Fire();
  // Exact equality holds only if the sum is formed in long double and rounded to float once, as it
  // is here.
  EXPECT_EQ(effect.SourceZoom, static_cast<float>(1 + 0.002L));
  EXPECT_EQ(effect.SourceAngle, static_cast<float>(4.0L / c.frames));
  // The step is taken off first, then shrinks by 0.96.
  EXPECT_NEAR(effect.TargetZoom, c.zoomAfter, 2e-7);
  EXPECT_NEAR(effect.TargetAngle, c.angleAfter, 2e-6);
  EXPECT_EQ(effect.TargetZoomStep, static_cast<float>(0.96L * start.zoomStep));
  EXPECT_EQ(effect.TargetAngleStep, static_cast<float>(0.96L * start.angleStep));
}

INSTANTIATE_TEST_SUITE_P(Speeds, MaskMotionStart,
                         testing::Values(
                             // Speed 5 and speed 10.
                             StartCase{100, 1.2f, 0.0081373, 0.65098, 1.1918628, 15.349018},
                             StartCase{7, 1.014f, 0.0022530, 2.57491, 1.0117470, 13.425091}));

TEST_F(MaskMotion, TheLastDrawnFrameOfOneHundred) {
  Prepare(100);
  // A tick draws with the current values and then updates them, so 99 ticks leave what frame 100
  // will use: a source zoom of 1 + 99 * 0.002 = 1.198 and an angle of 99 * 0.04 = 3.96.
  for (int k = 1; k < 100; ++k) effect.Timer->Fire();
  // The values frame 100 is drawn with.
  EXPECT_NEAR(effect.SourceZoom, 1.198, 1e-4);
  EXPECT_NEAR(effect.SourceAngle, 3.96, 1e-4);
  EXPECT_NEAR(effect.TargetZoom, 1.00014, 1e-5);
  EXPECT_NEAR(effect.TargetAngle, 0.0114, 1e-4);
  // The hundredth tick stops the timer and leaves the plain target in dest, so the small remaining
  // turn is not visible at the end.
  effect.Timer->Fire();
  EXPECT_FALSE(effect.Timer->Enabled());
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

TEST_F(MaskMotion, TheLastDrawnFrameOfSevenStillTurnsTheIncomingPicture) {
  Prepare(7);
  for (int k = 1; k < 7; ++k) effect.Timer->Fire();
  // With only 7 frames the last step is still large: 2.57491 * 0.96^6 = 2.0155 degrees remain
  // after six updates.
  EXPECT_NEAR(effect.TargetAngle, 2.0155, 1e-3);
  EXPECT_NEAR(effect.TargetZoom, 1.00176, 1e-5);
}

TEST_F(MaskMotion, TheFirstFrameShowsTheOutgoingPictureUnmoved) {
  effect.SetDirection(true);  // with every mask value 0 nothing comes in yet
  Prepare(100);
  // The first tick draws with zoom 1 and angle 0, the start values, so source comes through byte
  // for byte.
  effect.Timer->Fire();
  EXPECT_EQ(StorageBytes(dest), StorageBytes(source));
}

// At 16 degrees and zoom 1.2 on a 16:10 frame the bottom-left and top-right corners fall
// outside the incoming picture: MovedTarget keeps the zero bytes of its allocation there,
// and with every mask value 0 the dissolve shows that black.
TEST_F(MaskMotion, CornersOutsideTheTurnedIncomingPictureStayBlack) {
  Prepare(100);
  effect.Timer->Fire();
  const uint8_t black[4] = {0, 0, 0, 0};
  EXPECT_EQ(std::memcmp(Pixel(effect.MovedTarget, 0, 0), black, 4), 0);
  EXPECT_EQ(std::memcmp(Pixel(effect.MovedTarget, 63, 39), black, 4), 0);
  // The turn is about the middle of the frame, so this pixel keeps its place.
  EXPECT_EQ(std::memcmp(Pixel(effect.MovedTarget, 32, 20), Pixel(target, 32, 20), 4), 0);
  EXPECT_EQ(std::memcmp(Pixel(dest, 0, 0), black, 3), 0);
  EXPECT_EQ(std::memcmp(Pixel(dest, 63, 39), black, 3), 0);
  EXPECT_EQ(std::memcmp(Pixel(dest, 32, 20), Pixel(target, 32, 20), 3), 0);
  // The fourth byte comes from the outgoing picture drawn into Dest.
  EXPECT_EQ(Pixel(dest, 32, 20)[3], Pixel(source, 32, 20)[3]);
}

// Speeds of 11 and more give negative counts; 0 is reachable only by hand. Either way the
// first tick ends the transition, whatever its drawing made of the odd numbers.
TEST_F(MaskMotion, FrameCountsOfZeroOrLessEndOnTheFirstTick) {
  for (int32_t frames : {0, -12, INT32_MIN}) {
    // Each count gets a new effect, and the fixture's own one is not used. It is declared inside
    // the loop, so it goes before the bitmaps it points at are made again.
    TMaskEff e;
    e.Rotozoom = true;
    e.SetFrames(frames);
    Make(dest, 8, 6, 32, Constant(0));
    Make(source, 8, 6, 32, NonZero(1));
    Make(target, 8, 6, 32, NonZero(2));
    e.Dest = &dest;
    e.Source = &source;
    e.Target = &target;
    e.Start();
    e.Timer->Fire();
    EXPECT_FALSE(e.Timer->Enabled()) << frames;
    EXPECT_EQ(StorageBytes(dest), StorageBytes(target)) << frames;
  }
}

TEST_F(MaskMotion, WithoutRotozoomNoMotionValueChanges) {
  Prepare(100);
  // Prepare switches Rotozoom on, so it can be cleared only afterwards. Start has already run by
  // then, and MovedTarget has its storage.
  effect.Rotozoom = false;
  const Values start = Now();
  effect.Timer->Fire();
  const Values after = Now();
  EXPECT_EQ(std::memcmp(&start, &after, sizeof start), 0);
  // target has no zero byte, so an all-zero MovedTarget shows that nothing was drawn into it.
  EXPECT_EQ(StorageBytes(effect.MovedTarget), std::vector<uint8_t>(effect.MovedTarget.SizeBytes(), 0));
}

}  // namespace
}  // namespace corvelle
