/*
 * Exercises TFastDIB's storage: allocating it, changing its depth, copying from another buffer and
 * loading from a bitmap handle. Tests typically fill a buffer with known or seeded bytes, snapshot
 * them with StorageBytes, run one operation and compare format and bytes, padding included.
 * Comparing Bits() before and after tells storage that was kept from storage that was replaced.
 * The shared rule is that an unchanged format keeps memory and pixels, a changed one starts from
 * zeroes, and the refused calls whose buffer is checked afterwards leave it intact.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <tuple>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/MemoryBitmap.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using testutil::FillBytes;
using testutil::FillRandom;
using testutil::StorageBytes;

// Looks at padding as well as pixels, since StorageBytes spans SizeBytes(). A buffer with no bytes
// passes too, so sizes need their own check.
bool AllZero(const TFastDIB& dib) {
  for (uint8_t byte : StorageBytes(dib))
    if (byte != 0) return false;
  return true;
}

// ---- Allocate

TEST(Allocate, LaysRowsOutPaddedToFourBytes) {
  TFastDIB dib;
  dib.Allocate(5, 3, 24);
  // 5 pixels of 3 bytes make 15, padded to 16; three such rows make 48 bytes.
  EXPECT_EQ(dib.Stride(), 16);
  EXPECT_EQ(dib.SizeBytes(), 48u);
  for (int32_t i = 0; i < 3; ++i) EXPECT_EQ(dib.Row(i), dib.Bits() + i * 16);
  EXPECT_TRUE(AllZero(dib));
}

TEST(Allocate, DepthZeroMeansTheDisplaysDepth) {
  TFastDIB dib;
  dib.Allocate(4, 4, 0);
  EXPECT_EQ(dib.Bpp(), 32);
}

TEST(Allocate, SameFormatKeepsThePixels) {
  TFastDIB dib;
  dib.Allocate(5, 4, 24);
  FillRandom(dib, 1);
  const auto before = StorageBytes(dib);
  const uint8_t* bits = dib.Bits();

  dib.Allocate(5, 4, 24);

  // The same address shows that nothing was reallocated, and the same bytes show that the kept
  // storage was not cleared either.
  EXPECT_EQ(dib.Bits(), bits);
  EXPECT_EQ(StorageBytes(dib), before);
}

// The format asked for in the second Allocate, after a first one of 5 x 4 at 24 bits.
struct Change {
  int32_t width, height;
  int bpp;
};
// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// Change; failures then name the format instead of dumping raw bytes.
void PrintTo(const Change& c, std::ostream* os) {
  *os << c.width << "x" << c.height << " at " << c.bpp << " bits";
}

class AllocateChange : public testing::TestWithParam<Change> {};

TEST_P(AllocateChange, GivesZeroFilledStorage) {
  const Change& c = GetParam();
  TFastDIB dib;
  dib.Allocate(5, 4, 24);
  // Without this fill, leftover storage could be zero by chance and the final check would prove
  // nothing.
  FillBytes(dib, 0xAB);

  dib.Allocate(c.width, c.height, c.bpp);

  EXPECT_EQ(dib.Width(), c.width);
  EXPECT_EQ(dib.Height(), c.height);
  EXPECT_EQ(dib.Bpp(), c.bpp);
  EXPECT_EQ(dib.Stride(), RowBytes(c.width, c.bpp));
  EXPECT_TRUE(AllZero(dib));
}

// The first five cases alter one property each. Height -4 needs the same 64 bytes as height 4, yet
// it counts as a new format and must be cleared.
INSTANTIATE_TEST_SUITE_P(Table, AllocateChange,
                         testing::Values(Change{6, 4, 24}, Change{5, 3, 24}, Change{5, -4, 24}, Change{5, 4, 32},
                                         Change{5, 4, 8}, Change{4, 5, 24}));

// HasStorage() must not be derived from the byte count: width 0 gives 0 bytes but an allocated
// buffer.
TEST(Allocate, ZeroAreaStillCountsAsAllocated) {
  TFastDIB dib;
  dib.Allocate(0, 7, 32);
  EXPECT_TRUE(dib.HasStorage());
  EXPECT_EQ(dib.SizeBytes(), 0u);
}

TEST(Allocate, RefusesInvalidArguments) {
  TFastDIB dib;
  EXPECT_THROW(dib.Allocate(4, 4, 12), Exception);
  EXPECT_THROW(dib.Allocate(-1, 4, 24), Exception);
  // INT32_MIN has no positive counterpart in 32 bits, so its row count could not be expressed as
  // an int32_t.
  EXPECT_THROW(dib.Allocate(4, INT32_MIN, 24), Exception);
}

// A size the platform could not describe is refused; the buffer stays whole and usable.
TEST(Allocate, TooLargeLeavesTheBufferAsItWas) {
  TFastDIB dib;
  dib.Allocate(3, 2, 32);
  FillRandom(dib, 2);
  const auto before = StorageBytes(dib);

  // 100000 x 100000 x 4 is 40,000,000,000 bytes, which overflows 32-bit arithmetic; a wrapped
  // product must not pass for a small size.
  EXPECT_THROW(dib.Allocate(100000, 100000, 32), Exception);

  EXPECT_EQ(dib.Width(), 3);
  EXPECT_EQ(dib.Height(), 2);
  EXPECT_EQ(StorageBytes(dib), before);
  // Row addressing must survive the refusal as well: the old stride is 3 x 4 = 12.
  EXPECT_EQ(dib.Row(1), dib.Bits() + 12);
}

// ---- ConvertDepth

TEST(ConvertDepth, SameDepthChangesNothing) {
  TFastDIB dib;
  dib.Allocate(5, 3, 24);
  FillRandom(dib, 3);
  const auto before = StorageBytes(dib);
  const uint8_t* bits = dib.Bits();

  dib.ConvertDepth(24);

  EXPECT_EQ(dib.Bits(), bits);
  EXPECT_EQ(StorageBytes(dib), before);
}

class ConvertDepth24To32 : public testing::TestWithParam<int32_t> {};

TEST_P(ConvertDepth24To32, MovesEachPixelAndLeavesTheFourthByteZero) {
  const int32_t height = GetParam();
  TFastDIB dib;
  dib.Allocate(5, height, 24);  // 15 bytes of pixels and one of padding per row
  FillRandom(dib, 4);           // the padding too: it must not leak into the result
  const auto before = StorageBytes(dib);

  dib.ConvertDepth(32);

  ASSERT_EQ(dib.Bpp(), 32);
  ASSERT_EQ(dib.Width(), 5);
  ASSERT_EQ(dib.Height(), height);
  for (int32_t y = 0; y < dib.AbsHeight(); ++y)
    for (int32_t x = 0; x < 5; ++x) {
      const uint8_t* p = dib.Row(y) + x * 4;
      // The snapshot still has the 24-bit layout, 16 bytes per row, while the converted rows are
      // 20 bytes long. Both are indexed by storage row, so the check holds for either sign of the
      // height.
      const uint8_t* s = before.data() + y * 16 + x * 3;
      EXPECT_EQ(p[0], s[0]);
      EXPECT_EQ(p[1], s[1]);
      EXPECT_EQ(p[2], s[2]);
      EXPECT_EQ(p[3], 0);
    }
}

// The negative height is the top-down order, whose sign must survive the conversion.
INSTANTIATE_TEST_SUITE_P(RowOrders, ConvertDepth24To32, testing::Values(3, -3));

// 300 distinct colours, in storage order, then the first one again.
TEST(ConvertDepth, To8BitsPalettesTheFirst256ColoursInStorageOrder) {
  TFastDIB dib;
  dib.Allocate(20, 16, 24);
  // Splits i over blue and green to keep the colours distinct beyond 255: 299 is 0x12B, so blue is
  // 43 and green 1. The constant red of 7 keeps colour 0 from looking like an unused black entry.
  auto colorOf = [](int i) { return TFColorQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8), 7, 0}; };
  for (int i = 0; i < 320; ++i) {
    const int k = i < 300 ? i : i - 300;  // the last 20 pixels repeat the first colours
    uint8_t* p = dib.Row(i / 20) + (i % 20) * 3;
    p[0] = colorOf(k).b;
    p[1] = colorOf(k).g;
    p[2] = colorOf(k).r;
  }

  dib.ConvertDepth(8);

  ASSERT_EQ(dib.Bpp(), 8);
  ASSERT_EQ(dib.Height(), 16);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(dib.Colors()[static_cast<size_t>(i)], colorOf(i)) << i;
  for (int i = 0; i < 320; ++i) {
    const int k = i < 300 ? i : i - 300;
    // Colours 256 to 299 find the palette full and fall back to index 0. The repeats at the end
    // must find their existing entries: pixel 319 has colour 19 and so index 19.
    EXPECT_EQ(dib.Row(i / 20)[i % 20], k < 256 ? k : 0) << "pixel " << i;
  }
}

TEST(ConvertDepth, FewColoursLeaveTheRestOfThePaletteBlack) {
  TFastDIB dib;
  dib.Allocate(3, 1, 24);
  uint8_t* p = dib.Row(0);
  p[0] = 9;
  p[1] = 8;
  p[2] = 7;  // pixel 0
  p[3] = 1;
  p[4] = 2;
  p[5] = 3;  // pixel 1
  p[6] = 9;
  p[7] = 8;
  p[8] = 7;  // pixel 2 repeats pixel 0

  dib.ConvertDepth(8);

  EXPECT_EQ(dib.Colors()[0], (TFColorQuad{9, 8, 7, 0}));
  EXPECT_EQ(dib.Colors()[1], (TFColorQuad{1, 2, 3, 0}));
  for (size_t i = 2; i < 256; ++i) EXPECT_EQ(dib.Colors()[i], TFColorQuad{}) << i;
  EXPECT_EQ(dib.Row(0)[0], 0);
  EXPECT_EQ(dib.Row(0)[1], 1);
  EXPECT_EQ(dib.Row(0)[2], 0);
}

// Other pairs go through each pixel's colour.
TEST(ConvertDepth, PaletteAndMaskedPixelsBecomeTheirColours) {
  TFastDIB grey;
  grey.Allocate(2, 1, 8);
  TFPalette palette{};
  palette[5] = {10, 20, 30, 0};
  palette[6] = {40, 50, 60, 0};
  grey.SetPalette(palette);
  grey.Row(0)[0] = 5;
  grey.Row(0)[1] = 6;
  grey.ConvertDepth(32);
  const uint8_t expected32[] = {10, 20, 30, 0, 40, 50, 60, 0};
  EXPECT_EQ(std::vector<uint8_t>(grey.Row(0), grey.Row(0) + 8),
            std::vector<uint8_t>(std::begin(expected32), std::end(expected32)));

  TFastDIB high;
  high.Allocate(2, 1, 16);  // 5-5-5
  high.Row(0)[0] = 0xFF;    // pixel 0: 0x7FFF, white
  high.Row(0)[1] = 0x7F;
  high.Row(0)[2] = 0x1F;  // pixel 1: 0x001F, full blue
  high.Row(0)[3] = 0x00;
  high.ConvertDepth(24);
  // A full 5-bit channel, 31, has to widen to 255; a plain shift left by three would stop at 248.
  const uint8_t expected24[] = {255, 255, 255, 255, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(high.Row(0), high.Row(0) + 6),
            std::vector<uint8_t>(std::begin(expected24), std::end(expected24)));
}

TEST(ConvertDepth, InvalidDepthLeavesTheBufferAsItWas) {
  TFastDIB dib;
  dib.Allocate(4, 2, 24);
  FillRandom(dib, 5);
  const auto before = StorageBytes(dib);
  EXPECT_THROW(dib.ConvertDepth(7), Exception);
  EXPECT_EQ(dib.Bpp(), 24);
  EXPECT_EQ(StorageBytes(dib), before);
}

// ---- CopyFrom

enum class Start { Empty, SameFormat, OtherFormat };
// Like the other PrintTo, it must share its type's namespace for GoogleTest to pick it up.
void PrintTo(Start s, std::ostream* os) {
  *os << (s == Start::Empty ? "empty" : s == Start::SameFormat ? "same format" : "other format");
}

class CopyFromCase : public testing::TestWithParam<std::tuple<Start, bool>> {};

// Runs the three starting states with and without pixels. Size, depth and palette are taken over
// in all six; only the bytes depend on the flag.
TEST_P(CopyFromCase, TakesTheFormatAndCopiesPixelsOnlyWhenAsked) {
  const auto [start, copyPixels] = GetParam();
  TFastDIB src;
  src.Allocate(5, 3, 8);
  FillRandom(src, 6);  // padding bytes included
  TFPalette palette{};
  palette[1] = {1, 2, 3, 0};
  src.SetPalette(palette);

  TFastDIB dib;
  if (start == Start::SameFormat) dib.Allocate(5, 3, 8);
  // Differs from the source in width, height, row order and depth, so the storage cannot be reused
  // as it is.
  if (start == Start::OtherFormat) dib.Allocate(7, -2, 32);
  if (start != Start::Empty) FillBytes(dib, 0x77);
  const uint8_t* bitsBefore = dib.Bits();

  dib.CopyFrom(src, copyPixels);

  EXPECT_EQ(dib.Width(), 5);
  EXPECT_EQ(dib.Height(), 3);
  EXPECT_EQ(dib.Bpp(), 8);
  EXPECT_EQ(dib.Stride(), src.Stride());
  EXPECT_EQ(dib.Colors(), src.Colors());
  if (start == Start::SameFormat) {
    EXPECT_EQ(dib.Bits(), bitsBefore) << "storage kept";
  }
  if (copyPixels) {
    EXPECT_EQ(StorageBytes(dib), StorageBytes(src));
  } else if (start == Start::SameFormat) {
    // Without the pixels, storage of a matching format is left untouched, so the 0x77 fill
    // remains; callers cannot count on a cleared buffer here.
    EXPECT_EQ(StorageBytes(dib), std::vector<uint8_t>(dib.SizeBytes(), 0x77));
  } else {
    EXPECT_TRUE(AllZero(dib));
  }
}

INSTANTIATE_TEST_SUITE_P(Table, CopyFromCase,
                         testing::Combine(testing::Values(Start::Empty, Start::SameFormat, Start::OtherFormat),
                                          testing::Bool()));

// Both buffers are 2 x 2 at 16 bits and differ only in their masks. A format comparison that
// ignored masks would keep 5-5-5 and misread the green channel.
TEST(CopyFrom, ChannelMasksAreAPartOfTheFormat) {
  TMemoryBitmap bitmap = MakeMemoryBitmap(2, 2, 16);
  bitmap.RMask = 0xF800u;  // 5-6-5
  bitmap.GMask = 0x07E0u;
  bitmap.BMask = 0x001Fu;
  TFastDIB src, dib;
  src.LoadFromBitmapHandle(HandleOf(bitmap));
  dib.Allocate(2, 2, 16);  // 5-5-5
  dib.CopyFrom(src, false);
  EXPECT_EQ(dib.RMask(), 0xF800u);
  EXPECT_EQ(dib.GMask(), 0x07E0u);
  EXPECT_EQ(dib.BMask(), 0x001Fu);
}

// ---- LoadFromBitmapHandle

TEST(LoadFromBitmapHandle, Takes24BitsWithTheirPaddingUnchanged) {
  TMemoryBitmap bitmap = MakeMemoryBitmap(5, 3, 24);
  ASSERT_EQ(bitmap.Pixels.size(), 48u);
  // Since 7 is odd, the 48 values are all different modulo 256, so a shifted or swapped row cannot
  // go unnoticed.
  for (size_t i = 0; i < bitmap.Pixels.size(); ++i) bitmap.Pixels[i] = static_cast<uint8_t>(i * 7 + 1);

  TFastDIB dib;
  dib.Allocate(5, 3, 24);  // as the picture path does: the copy finds the storage in place
  const uint8_t* bits = dib.Bits();
  dib.LoadFromBitmapHandle(HandleOf(bitmap));

  EXPECT_EQ(dib.Bits(), bits);
  EXPECT_EQ(dib.Width(), 5);
  EXPECT_EQ(dib.Height(), 3);
  EXPECT_EQ(dib.Bpp(), 24);
  EXPECT_EQ(StorageBytes(dib), bitmap.Pixels);
}

TEST(LoadFromBitmapHandle, Takes8BitsWithTheirPalette) {
  TMemoryBitmap bitmap = MakeMemoryBitmap(6, 2, 8);
  bitmap.ColorCount = 236;
  for (size_t i = 0; i < 256; ++i) {
    const auto v = static_cast<uint8_t>(i);
    bitmap.Colors[i] = {v, v, v, 0};  // entries past the count must not be taken
  }
  // The modulo keeps each index below the 236 colours that the bitmap declares.
  for (size_t i = 0; i < bitmap.Pixels.size(); ++i) bitmap.Pixels[i] = static_cast<uint8_t>(i * 31 % 236);

  TFastDIB dib;
  dib.Allocate(6, 2, 24);
  dib.LoadFromBitmapHandle(HandleOf(bitmap));

  EXPECT_EQ(dib.Bpp(), 8);
  EXPECT_EQ(dib.Width(), 6);
  EXPECT_EQ(dib.Height(), 2);
  EXPECT_EQ(StorageBytes(dib), bitmap.Pixels);
  // Entries 236 to 255 must be default colours, although the source array holds greys there.
  for (size_t i = 0; i < 256; ++i) EXPECT_EQ(dib.Colors()[i], i < 236 ? bitmap.Colors[i] : TFColorQuad{}) << i;
}

TEST(LoadFromBitmapHandle, KeepsATopDownRowOrder) {
  TMemoryBitmap bitmap = MakeMemoryBitmap(2, -3, 32);
  for (size_t i = 0; i < bitmap.Pixels.size(); ++i) bitmap.Pixels[i] = static_cast<uint8_t>(i);

  TFastDIB dib;
  dib.LoadFromBitmapHandle(HandleOf(bitmap));

  EXPECT_EQ(dib.Height(), -3);
  EXPECT_EQ(dib.AbsHeight(), 3);
  EXPECT_EQ(dib.Row(0)[0], 0);  // storage row 0 is the top row here
  EXPECT_EQ(StorageBytes(dib), bitmap.Pixels);
}

TEST(LoadFromBitmapHandle, CopiesNoMoreThanEitherSideHolds) {
  TMemoryBitmap shortBitmap = MakeMemoryBitmap(4, 4, 32);
  // 4 x 4 at 32 bits needs 64 bytes but only 20 are supplied; the other 44 must read as zero.
  shortBitmap.Pixels.assign(20, 0xCD);  // reports fewer bytes than its size needs
  TFastDIB dib;
  dib.LoadFromBitmapHandle(HandleOf(shortBitmap));
  const auto bytes = StorageBytes(dib);
  for (size_t i = 0; i < bytes.size(); ++i) EXPECT_EQ(bytes[i], i < 20 ? 0xCD : 0) << i;

  TMemoryBitmap longBitmap = MakeMemoryBitmap(2, 2, 32);
  // Now the source is the longer side: 1000 bytes against the 16 that 2 x 2 at 32 bits holds, so
  // the copy must stop at the destination's size.
  longBitmap.Pixels.resize(1000, 0xEE);
  EXPECT_NO_THROW(dib.LoadFromBitmapHandle(HandleOf(longBitmap)));
  EXPECT_EQ(dib.SizeBytes(), 16u);
}

TEST(LoadFromBitmapHandle, RefusesWhatIsNoBitmap) {
  TFastDIB dib;
  EXPECT_THROW(dib.LoadFromBitmapHandle(nullptr), Exception);
  TMemoryBitmap odd = MakeMemoryBitmap(2, 2, 24);
  // Set after creation, so that the depth is the only thing wrong with an otherwise well-formed
  // bitmap.
  odd.BitCount = 12;
  EXPECT_THROW(dib.LoadFromBitmapHandle(HandleOf(odd)), Exception);
}

}  // namespace
}  // namespace corvelle
