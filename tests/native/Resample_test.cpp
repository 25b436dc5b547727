/*
 * Checks TFastDIB::Resample with filter 11 against values worked out by hand and against LongForm,
 * then its handling of empty buffers, other filters and other depths. Planes go through Load into
 * a source buffer, are resampled into a destination, and come back through ReadPlane. Both
 * ResampleSizes tests share one table, so a size added there gets both checks.
 */
#include <gtest/gtest.h>

#include <random>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "tests/native/ResampleLongForm.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using namespace testutil;

// The width comes from the first row, so the plane needs at least one row and none longer than the
// first.
void Load(TFastDIB& buffer, const Plane& plane) {
  buffer.Allocate(static_cast<int32_t>(plane[0].size()), static_cast<int32_t>(plane.size()), 8);
  for (size_t y = 0; y < plane.size(); ++y)
    for (size_t x = 0; x < plane[y].size(); ++x) buffer.Row(static_cast<int32_t>(y))[x] = plane[y][x];
}

Plane Resampled(const Plane& src, int32_t dw, int32_t dh) {
  TFastDIB in, out;
  Load(in, src);
  // Resample takes the target size from the destination, so it must be allocated first.
  out.Allocate(dw, dh, 8);
  in.Resample(out, 11);
  return ReadPlane(out);
}

// Values worked out by hand from the formula (s = 1.5, reach 4; s = 0.4, reach 10).
TEST(Resample, SmallEnlargingAndShrinkingCases) {
  // The first centre is -1/6: weights 0.393 and 0.202 give 10 + 190 * 0.339 = 74. The middle
  // centre is 0.5, hence the plain mean, 105.
  EXPECT_EQ(Resampled({{10, 200}}, 3, 1), (Plane{{74, 105, 136}}));
  EXPECT_EQ(Resampled({{0, 50, 100, 150, 255}}, 2, 1), (Plane{{88, 131}}));
  // 2 x 5 to 3 x 2: enlarged across, shrunk down, rows in storage order.
  EXPECT_EQ(Resampled({{10, 200}, {0, 255}, {40, 40}, {90, 30}, {255, 0}}, 3, 2), (Plane{{79, 91, 103}, {90, 89, 86}}));
  // A column is resampled like a row.
  EXPECT_EQ(Resampled({{10}, {200}}, 1, 3), (Plane{{74}, {105}, {136}}));
}

TEST(Resample, ShrinkingWidensTheReachBeyondFourSourcePixels) {
  // Reducing 21 to 10 reaches 4 / (10/21) = 8.4 source pixels: destination pixel 2 (centre at
  // source 3.65) still takes a little of the bright pixel 10, 6.35 pixels away.
  std::vector<uint8_t> line(21, 0);
  line[10] = 255;
  // Destination pixel 1 (centre 2.65) is also within reach, but its share of about 0.1 rounds to
  // 0.
  EXPECT_EQ(Resampled({line}, 10, 1), (Plane{{0, 0, 2, 16, 43, 43, 16, 2, 0, 0}}));
}

struct SizeCase {
  int32_t sw, sh, dw, dh;
};

class ResampleSizes : public testing::TestWithParam<SizeCase> {};

// Near the edges part of the filter falls outside the source; without dividing by the weights
// actually used, the border would darken.
TEST_P(ResampleSizes, AConstantImageStaysConstant) {
  const SizeCase c = GetParam();
  for (uint8_t value : {uint8_t{0}, uint8_t{1}, uint8_t{128}, uint8_t{235}, uint8_t{255}}) {
    TFastDIB in, out;
    Make(in, c.sw, c.sh, 8, Constant(value));
    out.Allocate(c.dw, c.dh, 8);
    in.Resample(out, 11);
    for (int32_t y = 0; y < c.dh; ++y)
      for (int32_t x = 0; x < c.dw; ++x) ASSERT_EQ(out.Row(y)[x], value) << x << "," << y;
  }
}

TEST_P(ResampleSizes, MatchesTheLongForm) {
  const SizeCase c = GetParam();
  // Seeding from the sizes gives a case the same pixels on every run.
  std::mt19937 random(static_cast<uint32_t>(c.sw * 7919 + c.dh));
  Plane src(static_cast<size_t>(c.sh), std::vector<uint8_t>(static_cast<size_t>(c.sw)));
  for (auto& row : src)
    for (auto& v : row) v = static_cast<uint8_t>(random() % 236);
  // The match is exact, so rounding to bytes between the row and column passes counts too.
  EXPECT_EQ(Resampled(src, c.dw, c.dh), LongForm(src, c.dw, c.dh));
}

INSTANTIATE_TEST_SUITE_P(Table, ResampleSizes,
                         testing::Values(SizeCase{1, 1, 1, 1}, SizeCase{1, 1, 7, 5}, SizeCase{5, 5, 5, 5},
                                         SizeCase{3, 2, 17, 9}, SizeCase{74, 73, 61, 90}, SizeCase{64, 64, 320, 200},
                                         SizeCase{31, 13, 2, 1},
                                         // The largest mask on a smaller screen: shrunk both ways.
                                         SizeCase{666, 523, 320, 200}));

TEST(Resample, OnlyTheGaussianFilterExists) {
  TFastDIB in, out;
  Make(in, 4, 4, 8, Constant(9));
  Make(out, 4, 4, 8, Constant(1));
  // Sizes and depths are valid here, so only the filter number can cause the exception.
  for (int filter : {0, 10, 12, -11}) EXPECT_THROW(in.Resample(out, filter), Exception) << filter;
  EXPECT_EQ(out.Row(0)[0], 1);
}

TEST(Resample, NothingHappensWithAnEmptySourceOrDestination) {
  TFastDIB empty, in, out;
  Make(out, 4, 3, 8, Constant(0));
  empty.Resample(out, 11);  // a mask that never loaded: the mask stays all 0
  EXPECT_EQ(StorageBytes(out), std::vector<uint8_t>(out.SizeBytes(), 0));
  Make(in, 4, 3, 8, Constant(7));
  EXPECT_NO_THROW(in.Resample(empty, 11));
  TFastDIB zeroWide;
  zeroWide.Allocate(0, 5, 8);
  EXPECT_NO_THROW(in.Resample(zeroWide, 11));
}

TEST(Resample, OtherDepthsThanEightBitsAreRefused) {
  TFastDIB in8, out8, in32, out32;
  Make(in8, 4, 3, 8, Constant(7));
  Make(out8, 4, 3, 8, Constant(0));
  Make(in32, 4, 3, 32, Constant(7));
  Make(out32, 4, 3, 32, Constant(0));
  // One buffer is wrong at a time, so source and destination must each be checked.
  EXPECT_THROW(in32.Resample(out8, 11), Exception);
  EXPECT_THROW(in8.Resample(out32, 11), Exception);
}

}  // namespace
}  // namespace corvelle
