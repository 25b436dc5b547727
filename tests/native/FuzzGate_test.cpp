// The fuzz targets' size gate: it must let the mask path see what the mask path really gets.
#include <gtest/gtest.h>

#include "base/ResourceStream.h"
#include "tests/fuzz/JpegGate.h"

namespace corvelle {
namespace {

// The largest built-in mask, 666 x 523 greyscale: 340 KiB at 8 bits, over the gate at 32.
TEST(JpegFuzzGate, AGreyscaleMaskReachesTheMaskPathButNotThePicturePath) {
  const TResourceStream mask("swirl2", kBinaryResourceType);
  EXPECT_TRUE(fuzz::JpegFitsFuzzRun(mask.Data(), mask.Size(), 1));
  EXPECT_FALSE(fuzz::JpegFitsFuzzRun(mask.Data(), mask.Size(), 4));
}

TEST(JpegFuzzGate, UnreadableHeadersPassSoThatTheirRefusalIsFuzzed) {
  const uint8_t notJpeg[] = {'n', 'o', 't'};
  EXPECT_TRUE(fuzz::JpegFitsFuzzRun(notJpeg, sizeof notJpeg, 4));
  EXPECT_TRUE(fuzz::JpegFitsFuzzRun(nullptr, 0, 4));
}

}  // namespace
}  // namespace corvelle
