#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/TransitionOps.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using namespace testutil;

constexpr int32_t kOne = 65536;  // 1.0 in 16.16

enum class TDraw { Nearest, Packed8, Wide16 };

// Draws with the smoothing path the case names: the show's own (Packed8 on every x86-64
// processor) through DrawRotoZoom, the path of processors without MMX by its reference.
void Draw(TDraw how, const TFastDIB& src, TFastDIB& dest, int32_t cx, int32_t cy, int32_t sine, int32_t cosine) {
  if (how == TDraw::Wide16)
    RotoZoomSmoothWide16Reference(src, dest, cx, cy, sine, cosine, {0, dest.AbsHeight()});
  else
    src.DrawRotoZoom(dest, cx, cy, sine, cosine, how != TDraw::Nearest);
}

bool SamePixel(const TFastDIB& a, int32_t ax, int32_t ay, const TFastDIB& b, int32_t bx, int32_t by, int bytes = 4) {
  return std::memcmp(Pixel(a, ax, ay), Pixel(b, bx, by), static_cast<size_t>(bytes)) == 0;
}

TEST(RotoZoomSmoothPath, TheReferencesSmoothAsTheProcessorDoes) {
#if defined(__x86_64__) || defined(_M_X64)
  EXPECT_EQ(KernelsOf(TKernelSet::Reference).RotoZoomSmooth, RotoZoomSmoothPacked8Reference);
#else
  EXPECT_EQ(KernelsOf(TKernelSet::Reference).RotoZoomSmooth, RotoZoomSmoothWide16Reference);
#endif
}

class RotoZoomIdentity : public testing::TestWithParam<TDraw> {};

// Angle 0 and zoom 1 between buffers of one size: every sample falls exactly on a pixel.
TEST_P(RotoZoomIdentity, CopiesTheSourceWhereTheDrawingPathWrites) {
  TFastDIB src, dest, before;
  Make(src, 7, 5, 32, Pattern(3));
  Make(dest, 7, 5, 32, Pattern(4));
  before.CopyFrom(dest, true);
  Draw(GetParam(), src, dest, 3, 2, 0, kOne);
  for (int32_t y = 0; y < 5; ++y) {
    for (int32_t x = 0; x < 7; ++x) {
      switch (GetParam()) {
        case TDraw::Nearest:
          EXPECT_TRUE(SamePixel(dest, x, y, src, x, y)) << x << "," << y;
          break;
        case TDraw::Packed8:
          // The last column and row have no square of four neighbours inside the source.
          if (x < 6 && y < 4)
            EXPECT_TRUE(SamePixel(dest, x, y, src, x, y)) << x << "," << y;
          else
            EXPECT_TRUE(SamePixel(dest, x, y, before, x, y)) << x << "," << y;
          break;
        case TDraw::Wide16:
          // Every pixel, but only its three colour bytes.
          EXPECT_TRUE(SamePixel(dest, x, y, src, x, y, 3)) << x << "," << y;
          EXPECT_EQ(Pixel(dest, x, y)[3], Pixel(before, x, y)[3]) << x << "," << y;
          break;
      }
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Paths, RotoZoomIdentity, testing::Values(TDraw::Nearest, TDraw::Packed8, TDraw::Wide16));

TEST(RotoZoom, ASourceTwoPixelsWiderShiftsEverySampleOnePixel) {
  TFastDIB src, dest;
  Make(src, 9, 5, 32, Pattern(5));
  Make(dest, 7, 5, 32, Constant(0));
  src.DrawRotoZoom(dest, 3, 2, 0, kOne, false);
  for (int32_t y = 0; y < 5; ++y)
    for (int32_t x = 0; x < 7; ++x) EXPECT_TRUE(SamePixel(dest, x, y, src, x + 1, y)) << x << "," << y;
}

TEST(RotoZoom, PositionsOutsideTheSourceLeaveTheDestinationAsItWas) {
  // A 4 x 4 source drawn at natural size into the middle of an 8 x 8 destination.
  TFastDIB src, dest, before;
  Make(src, 4, 4, 32, Pattern(6));
  Make(dest, 8, 8, 32, Pattern(7));
  before.CopyFrom(dest, true);
  src.DrawRotoZoom(dest, 4, 4, 0, kOne, false);
  for (int32_t y = 0; y < 8; ++y) {
    for (int32_t x = 0; x < 8; ++x) {
      const bool inside = x >= 2 && x < 6 && y >= 2 && y < 6;
      if (inside)
        EXPECT_TRUE(SamePixel(dest, x, y, src, x - 2, y - 2)) << x << "," << y;
      else
        EXPECT_TRUE(SamePixel(dest, x, y, before, x, y)) << x << "," << y;
    }
  }
}

struct TurnCase {
  const char* name;
  int32_t sine, cosine;
  // Source pixel sampled by destination pixel (x, y) of a 4 x 4 picture about (2, 2).
  int32_t (*sx)(int32_t x, int32_t y);
  int32_t (*sy)(int32_t x, int32_t y);
};

class RotoZoomTurns : public testing::TestWithParam<TurnCase> {};

// Negative factors and positions wrap through the unsigned bounds test: whatever falls
// before column or row 0 is left alone.
TEST_P(RotoZoomTurns, SamplesTheTurnedPositionAndSkipsTheRest) {
  const TurnCase c = GetParam();
  TFastDIB src, dest, before;
  Make(src, 4, 4, 32, Pattern(8));
  Make(dest, 4, 4, 32, Pattern(9));
  before.CopyFrom(dest, true);
  src.DrawRotoZoom(dest, 2, 2, c.sine, c.cosine, false);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 4; ++x) {
      const int32_t sx = c.sx(x, y), sy = c.sy(x, y);
      if (sx >= 0 && sx < 4 && sy >= 0 && sy < 4)
        EXPECT_TRUE(SamePixel(dest, x, y, src, sx, sy)) << c.name << " " << x << "," << y;
      else
        EXPECT_TRUE(SamePixel(dest, x, y, before, x, y)) << c.name << " " << x << "," << y;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Table, RotoZoomTurns,
                         testing::Values(TurnCase{"half turn", 0, -kOne, [](int32_t x, int32_t) { return 4 - x; },
                                                  [](int32_t, int32_t y) { return 4 - y; }},
                                         TurnCase{"quarter turn", kOne, 0, [](int32_t, int32_t y) { return 4 - y; },
                                                  [](int32_t x, int32_t) { return x; }},
                                         TurnCase{"zoom 2", 0, kOne / 2, [](int32_t x, int32_t) { return 1 + x / 2; },
                                                  [](int32_t, int32_t y) { return 1 + y / 2; }}));

// One destination pixel sampling the square of a 2 x 2 source at u = 0x3456, v = 0xC0DE
// (with centre (1, 1): u = 1.5 - C + S, v = 1.5 - C - S in 16.16).
class RotoZoomSmoothing : public testing::Test {
 protected:
  void SetUp() override {
    src.Allocate(2, 2, 32);
    const uint8_t p00[4] = {10, 200, 0, 77}, p10[4] = {200, 10, 255, 77}, p01[4] = {50, 255, 255, 77},
                  p11[4] = {255, 0, 0, 77};
    std::memcpy(src.Row(0), p00, 4);
    std::memcpy(src.Row(0) + 4, p10, 4);
    std::memcpy(src.Row(1), p01, 4);
    std::memcpy(src.Row(1) + 4, p11, 4);
    Make(dest, 1, 1, 32, Constant(0x99));
  }
  static constexpr int32_t kSine = -17988, kCosine = 66918;
  TFastDIB src, dest;
};

TEST_F(RotoZoomSmoothing, Packed8InterpolatesAllFourBytesWithEightBitFractions) {
  // fx = 0x34, fy = 0xC0; e.g. byte 0: top (10 x 204 + 200 x 52) div 256 = 48, bottom
  // (50 x 204 + 255 x 52) div 256 = 91, result (48 x 64 + 91 x 192) div 256 = 80.
  Draw(TDraw::Packed8, src, dest, 1, 1, kSine, kCosine);
  EXPECT_EQ(StorageBytes(dest), (std::vector<uint8_t>{80, 192, 165, 77}));
}

TEST_F(RotoZoomSmoothing, Wide16InterpolatesThreeBytesWithSixteenBitFractionsRoundingDown) {
  // fx = 13398, fy = 49374; byte 1: top 200 + floor(-190 x 13398 / 65536) = 161, bottom
  // 255 + floor(-255 x 13398 / 65536) = 202, result 161 + floor(41 x 49374 / 65536) = 191.
  Draw(TDraw::Wide16, src, dest, 1, 1, kSine, kCosine);
  EXPECT_EQ(StorageBytes(dest), (std::vector<uint8_t>{80, 191, 165, 0x99}));
}

TEST(RotoZoom, Wide16FadesThePicturesEdgeIntoTheDestination) {
  // u = -0.5: column -1, half way to column 0; the neighbours outside the 1 x 1 source are
  // the destination pixel itself.
  TFastDIB src, dest, before;
  src.Allocate(1, 1, 32);
  const uint8_t s[4] = {201, 100, 255, 1};
  std::memcpy(src.Row(0), s, 4);
  dest.Allocate(1, 1, 32);
  const uint8_t d[4] = {100, 201, 0, 2};
  std::memcpy(dest.Row(0), d, 4);
  before.CopyFrom(dest, true);

  const int32_t cosine = kOne + kOne / 2;  // u = 1 - 1.5
  Draw(TDraw::Nearest, src, dest, 1, 0, 0, cosine);
  EXPECT_EQ(StorageBytes(dest), StorageBytes(before));
  Draw(TDraw::Packed8, src, dest, 1, 0, 0, cosine);
  EXPECT_EQ(StorageBytes(dest), StorageBytes(before));
  Draw(TDraw::Wide16, src, dest, 1, 0, 0, cosine);
  // d + floor((s - d) / 2): 100 + 50, 201 + floor(-50.5), 0 + floor(127.5); byte 4 kept.
  EXPECT_EQ(StorageBytes(dest), (std::vector<uint8_t>{150, 150, 127, 2}));
}

class RotoZoomExtremes : public testing::TestWithParam<TDraw> {};

// Wrapping factors and centres far off the picture never reach outside the source (the
// sanitizers watch every read).
TEST_P(RotoZoomExtremes, WrappingArithmeticStaysInsideTheSource) {
  TFastDIB src, dest;
  Make(src, 13, 11, 32, Pattern(10));
  Make(dest, 17, 9, 32, Constant(0));
  const int32_t values[] = {INT32_MIN, -kOne * 3, -1, 0, 1, 12345, kOne, kOne * 7 + 3, INT32_MAX};
  for (int32_t sine : values)
    for (int32_t cosine : values)
      for (const auto& [cx, cy] : {std::pair{INT32_MIN, INT32_MAX}, std::pair{-5, 8}, std::pair{0, 0}, std::pair{8, -5},
                                   std::pair{INT32_MAX, INT32_MIN}})
        Draw(GetParam(), src, dest, cx, cy, sine, cosine);
  SUCCEED();
}

INSTANTIATE_TEST_SUITE_P(Paths, RotoZoomExtremes, testing::Values(TDraw::Nearest, TDraw::Packed8, TDraw::Wide16));

TEST(RotoZoom, EmptyBuffersDrawNothingAndOtherDepthsAreRefused) {
  TFastDIB empty, src, dest, dest24;
  Make(src, 3, 3, 32, Pattern(11));
  Make(dest, 3, 3, 32, Constant(5));
  EXPECT_NO_THROW(empty.DrawRotoZoom(dest, 1, 1, 0, kOne, true));
  EXPECT_EQ(StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), 5));
  EXPECT_NO_THROW(src.DrawRotoZoom(empty, 1, 1, 0, kOne, false));
  Make(dest24, 3, 3, 24, Constant(5));
  EXPECT_THROW(src.DrawRotoZoom(dest24, 1, 1, 0, kOne, false), Exception);
}

}  // namespace
}  // namespace corvelle
