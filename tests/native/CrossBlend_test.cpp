/*
 * Checks how CrossBlend mixes two pictures into a third by a weight from 0 to 256. A table of
 * single bytes fixes the arithmetic and its rounding, patterned pictures pin both ends of the
 * weight range, and mismatched buffers must throw.
 */
#include <gtest/gtest.h>

#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using namespace testutil;

struct BlendCase {
  uint8_t a, b;
  int32_t weight;
  uint8_t expected;
};

class CrossBlendBytes : public testing::TestWithParam<BlendCase> {};

// Every byte of a 3 x 2 picture, the fourth byte of each pixel included.
TEST_P(CrossBlendBytes, MovesFromBTowardsARoundingTowardsMinusInfinity) {
  const BlendCase c = GetParam();
  TFastDIB a, b, dest;
  Make(a, 3, 2, 32, Constant(c.a));
  Make(b, 3, 2, 32, Constant(c.b));
  // 0x5A is no expected value in the table, so a byte the blend skipped would show up.
  Make(dest, 3, 2, 32, Constant(0x5A));
  dest.CrossBlend(a, b, c.weight);
  EXPECT_EQ(StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), c.expected));
}

// The results follow b + floor((a - b) * weight / 256). For 0, 255, 1 the step is -255 / 256,
// which floors to -1 and gives 254; truncation would leave 255.
INSTANTIATE_TEST_SUITE_P(Table, CrossBlendBytes,
                         testing::Values(BlendCase{0, 255, 1, 254}, BlendCase{255, 0, 1, 0}, BlendCase{0, 255, 0, 255},
                                         BlendCase{0, 255, 256, 0}, BlendCase{255, 0, 256, 255},
                                         BlendCase{100, 50, 128, 75}, BlendCase{50, 100, 128, 75},
                                         BlendCase{0, 255, 255, 0}, BlendCase{0, 1, 255, 0}, BlendCase{200, 7, 8, 13},
                                         BlendCase{7, 200, 8, 193}, BlendCase{9, 9, 77, 9}));

TEST(CrossBlend, WeightZeroGivesBAndFullWeightGivesAExactly) {
  TFastDIB a, b, dest;
  Make(a, 7, 5, 32, Pattern(1));
  Make(b, 7, 5, 32, Pattern(2));
  Make(dest, 7, 5, 32, Constant(0));
  dest.CrossBlend(a, b, 0);
  EXPECT_EQ(StorageBytes(dest), StorageBytes(b));
  dest.CrossBlend(a, b, 256);
  EXPECT_EQ(StorageBytes(dest), StorageBytes(a));
}

TEST(CrossBlend, BuffersOfDifferentFormatsAreRefused) {
  TFastDIB a, b, dest, small, deep;
  Make(a, 4, 3, 32, Pattern(1));
  Make(b, 4, 3, 32, Pattern(2));
  Make(dest, 4, 3, 32, Constant(0));
  Make(small, 4, 2, 32, Constant(0));
  Make(deep, 4, 3, 24, Constant(0));
  EXPECT_THROW(dest.CrossBlend(small, b, 8), Exception);
  EXPECT_THROW(dest.CrossBlend(a, deep, 8), Exception);
  EXPECT_THROW(small.CrossBlend(a, b, 8), Exception);
  // Still zero after the throws: the refusal has to come before the first byte is written.
  EXPECT_EQ(StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), 0));
}

}  // namespace
}  // namespace corvelle
