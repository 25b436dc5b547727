// A user's photograph: EXIF orientation, fill-and-crop geometry, the DCT scale, PNG decoding
// and the files that must be refused.
#include <gtest/gtest.h>
#include <png.h>
#include <zlib.h>

#include <atomic>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/FillPicture.h"
#include "imaging/MemoryBitmap.h"
#include "imaging/UserPicture.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/JpegDecoder.h"
#include "tests/native/DjpegOracle.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using testutil::ScreenRow;

// A file that cannot be opened gives an empty vector, not an error, so a missing fixture shows up
// later in the test that uses it.
std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(CORVELLE_FIXTURES_DIR) + "/" + name, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// A TIFF structure with one directory entry: the orientation as a SHORT.
std::vector<uint8_t> Tiff(bool bigEndian, uint16_t orientation, uint16_t type = 3) {
  const auto u16 = [&](std::vector<uint8_t>& v, uint16_t x) {
    if (bigEndian)
      v.insert(v.end(), {uint8_t(x >> 8), uint8_t(x)});
    else
      v.insert(v.end(), {uint8_t(x), uint8_t(x >> 8)});
  };
  // Writes the two halves in the chosen byte order as well: 8 becomes 00 00 00 08 for big-endian
  // and 08 00 00 00 for little-endian.
  const auto u32 = [&](std::vector<uint8_t>& v, uint32_t x) {
    if (bigEndian) {
      u16(v, uint16_t(x >> 16));
      u16(v, uint16_t(x));
    } else {
      u16(v, uint16_t(x));
      u16(v, uint16_t(x >> 16));
    }
  };
  // The block is 38 bytes: byte order mark at 0, the number 42 at 2, the directory's offset at 4,
  // the entry count at 8, 12-byte entries at 10 and 22, and the next directory's offset at 34.
  // Tests damage single bytes by these positions, so a change of layout must be carried over to
  // them.
  std::vector<uint8_t> t;
  t.push_back(bigEndian ? 'M' : 'I');
  t.push_back(bigEndian ? 'M' : 'I');
  u16(t, 42);
  u32(t, 8);
  u16(t, 2);  // two entries: another tag first
  u16(t, 0x010F), u16(t, 2), u32(t, 4), u32(t, 0);
  // A SHORT fills the first two of the entry's four value bytes in either byte order, hence the
  // zero after it.
  u16(t, 0x0112), u16(t, type), u32(t, 1), u16(t, orientation), u16(t, 0);
  u32(t, 0);
  return t;
}

// A JPEG file with an EXIF APP1 segment carrying `tiff` inserted after its SOI (and after an
// APP0 and an XMP APP1 that come first, as cameras write them).
std::vector<uint8_t> WithExif(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& tiff) {
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  const std::string xmp = "http://ns.adobe.com/xap/1.0/";
  // A segment's length counts its own two bytes but not the marker: 2 + 28 characters + the
  // closing zero = 31. The high byte is fixed at 0, so the text has to stay short. This segment
  // has the same marker as EXIF, so a reader must look at the identifier to tell them apart.
  out.insert(out.end(), {0xFF, 0xE1, 0, uint8_t(2 + xmp.size() + 1)});
  out.insert(out.end(), xmp.begin(), xmp.end());
  out.push_back(0);
  // Two length bytes, six for the identifier with its two zeros, and the block: 46 for the 38
  // bytes that Tiff builds.
  const size_t length = 2 + 6 + tiff.size();
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length)});
  out.insert(out.end(), {'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), tiff.begin(), tiff.end());
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

TEST(ExifOrientation, ReadFromEitherByteOrder) {
  const std::vector<uint8_t> jpeg = ReadFixture("colour-444.jpg");
  for (bool bigEndian : {false, true})
    for (uint16_t o = 1; o <= 8; ++o) {
      const std::vector<uint8_t> file = WithExif(jpeg, Tiff(bigEndian, o));
      EXPECT_EQ(JpegExifOrientation(file.data(), file.size()), o) << bigEndian;
    }
  EXPECT_EQ(JpegExifOrientation(jpeg.data(), jpeg.size()), 1);  // no EXIF
}

TEST(ExifOrientation, DamagedOrStrangeBlocksReadAsUpright) {
  const std::vector<uint8_t> jpeg = ReadFixture("colour-444.jpg");
  std::vector<uint8_t> offsetOut = Tiff(false, 6);
  // The offset is little-endian, so this makes it 240, while the block has 38 bytes.
  offsetOut[4] = 0xF0;  // first directory far beyond the block
  std::vector<uint8_t> countOut = Tiff(true, 6);
  countOut[9] = 200;  // more entries than the block holds, the orientation's among them not read
  std::vector<uint8_t> magic = Tiff(false, 6);
  magic[2] = 43;
  // In turn: orientations on either side of the valid 1 to 8, a type other than SHORT, an offset
  // out of the block, a wrong magic number, and a block that ends before its directory offset.
  const std::vector<std::vector<uint8_t>> tiffs = {Tiff(false, 0), Tiff(false, 9), Tiff(true, 6, 4),
                                                   offsetOut,      magic,          std::vector<uint8_t>{'I', 'I', 42}};
  for (const auto& t : tiffs) {
    const std::vector<uint8_t> file = WithExif(jpeg, t);
    EXPECT_EQ(JpegExifOrientation(file.data(), file.size()), 1);
  }
  // A cut short anywhere in the headers never reads beyond the end.
  const std::vector<uint8_t> full = WithExif(jpeg, Tiff(true, 6));
  // The start marker and the two inserted segments take 2 + 33 + 48 = 83 bytes, so 120 lengths
  // cover a cut at each position within them and some beyond. Until the orientation can be read
  // the answer is 1, afterwards 6.
  for (size_t n = 0; n < 120; ++n) {
    const std::vector<uint8_t> part(full.begin(), full.begin() + static_cast<ptrdiff_t>(n));
    const int o = JpegExifOrientation(part.data(), part.size());
    EXPECT_TRUE(o == 1 || o == 6);
  }
  // The entry count may run over; the entries that are there are still read.
  const std::vector<uint8_t> over = WithExif(jpeg, countOut);
  // 200 entries would need 2400 bytes, but the orientation is the second of those really present,
  // so it is found before the block runs out.
  EXPECT_EQ(JpegExifOrientation(over.data(), over.size()), 6);
  EXPECT_EQ(TiffOrientation(nullptr, 0), 1);
}

// A 3 x 2 picture of six different pixels; pixel (x, y) seen from the top left has blue
// 10 * y + x.
void MakeFixture(TFastDIB& dib, int bitCount) {
  dib.Allocate(3, 2, bitCount);
  for (int32_t y = 0; y < 2; ++y)
    for (int32_t x = 0; x < 3; ++x) {
      uint8_t* p = ScreenRow(dib, y) + x * (bitCount / 8);
      p[0] = static_cast<uint8_t>(10 * y + x);
      // Green and red are fixed, so Blue can notice swapped or shifted channels while the blue
      // byte alone identifies the pixel.
      p[1] = 100;
      p[2] = 200;
      // A fourth byte other than zero: Blue expects 0 there, so copying whole 32-bit pixels would
      // fail the test.
      if (bitCount == 32) p[3] = 77;
    }
}

// The blue bytes of a 32-bit picture, row by row from the top.
std::vector<std::vector<int>> Blue(const TFastDIB& dib) {
  std::vector<std::vector<int>> rows;
  for (int32_t y = 0; y < dib.AbsHeight(); ++y) {
    std::vector<int> row;
    for (int32_t x = 0; x < dib.Width(); ++x) {
      // Steps 4 bytes a pixel, so it suits only 32-bit pictures, which is what OrientCrop makes
      // from 24-bit sources too.
      const uint8_t* p = ScreenRow(dib, y) + 4 * x;
      row.push_back(p[0]);
      EXPECT_EQ(p[1], 100);
      EXPECT_EQ(p[2], 200);
      EXPECT_EQ(p[3], 0);
    }
    rows.push_back(row);
  }
  return rows;
}

TEST(OrientCrop, AllEightOrientations) {
  // Stored: 0 1 2 / 10 11 12.
  const std::vector<std::vector<std::vector<int>>> expected = {
      {{0, 1, 2}, {10, 11, 12}},    // 1
      {{2, 1, 0}, {12, 11, 10}},    // 2 mirrored
      {{12, 11, 10}, {2, 1, 0}},    // 3 turned 180
      {{10, 11, 12}, {0, 1, 2}},    // 4 mirrored top to bottom
      {{0, 10}, {1, 11}, {2, 12}},  // 5 transposed
      {{10, 0}, {11, 1}, {12, 2}},  // 6 turned clockwise
      {{12, 2}, {11, 1}, {10, 0}},  // 7 transversed
      {{2, 12}, {1, 11}, {0, 10}},  // 8 turned counter-clockwise
  };
  for (int bitCount : {24, 32}) {
    TFastDIB src, dst;
    MakeFixture(src, bitCount);
    for (int o = 1; o <= 8; ++o) {
      // Orientations 5 to 8 turn the 3 x 2 picture into 2 x 3. The crop is given as left, top,
      // width and height of the upright picture, so its sides swap too.
      const bool swaps = OrientationSwapsSides(o);
      OrientCrop(src, o, TCropRect{0, 0, swaps ? 2 : 3, swaps ? 3 : 2}, dst);
      EXPECT_EQ(dst.Bpp(), 32);
      EXPECT_GT(dst.Height(), 0);
      EXPECT_EQ(Blue(dst), expected[static_cast<size_t>(o - 1)]) << "orientation " << o << ", " << bitCount;
    }
  }
}

TEST(OrientCrop, CropsTheUprightPictureAndRefusesOutsideRects) {
  TFastDIB src, dst;
  MakeFixture(src, 24);
  OrientCrop(src, 6, TCropRect{1, 1, 1, 2}, dst);  // upright 2 x 3: 10 0 / 11 1 / 12 2
  EXPECT_EQ(Blue(dst), (std::vector<std::vector<int>>{{1}, {2}}));
  // Turned by 180 degrees the top row reads 12 11 10; two pixels from column 1 are 11 and 10.
  OrientCrop(src, 3, TCropRect{1, 0, 2, 1}, dst);
  EXPECT_EQ(Blue(dst), (std::vector<std::vector<int>>{{11, 10}}));
  // A 3 x 2 rectangle fits the stored picture but not the upright 2 x 3 one, so the bounds have to
  // be checked after the sides are swapped.
  EXPECT_THROW(OrientCrop(src, 6, TCropRect{0, 0, 3, 2}, dst), Exception);
  EXPECT_THROW(OrientCrop(src, 1, TCropRect{-1, 0, 1, 1}, dst), Exception);
  // An empty rectangle is refused, not treated as an empty result.
  EXPECT_THROW(OrientCrop(src, 1, TCropRect{0, 0, 0, 1}, dst), Exception);
}

TEST(FillCropRect, Geometry) {
  struct Case {
    const char* what;
    int32_t w, h, sw, sh;
    TCropRect crop;
  };
  // The crop is the largest centred part with the screen's ratio. 3000 x 4000 on 1920 x 1080 keeps
  // the full width, and 3000 x 1080 / 1920 = 1687.5 rounds to the even 1688; the top is (4000 -
  // 1688) / 2 = 1156. Offsets drop their half instead: one row out of 500 leaves 499, and the crop
  // starts at 249.
  const Case cases[] = {
      {"portrait on a wide screen", 3000, 4000, 1920, 1080, {0, 1156, 3000, 1688}},
      {"landscape wider than the screen", 4000, 1000, 1920, 1080, {1111, 0, 1778, 1000}},
      {"4:3 landscape on 16:9", 1024, 768, 1920, 1080, {0, 96, 1024, 576}},
      {"square", 1000, 1000, 1920, 1080, {0, 219, 1000, 562}},  // 562.5
      {"square on a portrait screen", 1000, 1000, 1080, 1920, {219, 0, 562, 1000}},
      {"exactly the screen's ratio", 3840, 2160, 1920, 1080, {0, 0, 3840, 2160}},
      {"1 pixel wide", 1, 500, 1920, 1080, {0, 249, 1, 1}},
      {"1 pixel high", 500, 1, 1920, 1080, {249, 0, 2, 1}},
      {"a half rounds to even", 10, 10, 4, 1, {0, 4, 10, 2}},       // 2.5 -> 2
      {"a half rounds to even, odd", 14, 14, 4, 1, {0, 5, 14, 4}},  // 3.5 -> 4
  };
  for (const Case& c : cases) EXPECT_EQ(FillCropRect(c.w, c.h, c.sw, c.sh), c.crop) << c.what;
}

// Both sides of the scaled, upright picture must reach the screen's. 4000 x 3000 halves to 2000 x
// 1500, which covers 1920 x 1080, but a quarter is 1000 x 750 and does not. Scaled sides round up,
// so 15359 / 8 counts as 1920 and still passes, while 15352 / 8 is exactly 1919 and falls back to
// 4. A picture smaller than the screen stays at 1.
TEST(ChooseDctScale, SmallestScaleStillCoveringTheScreen) {
  struct Case {
    int32_t w, h;
    int orientation;
    int32_t sw, sh;
    int expected;
  };
  const Case cases[] = {
      {4000, 3000, 1, 1920, 1080, 2},  // 12 MP: 2000 x 1500
      {8000, 6000, 1, 1920, 1080, 4},  // 48 MP: 2000 x 1500
      {8000, 6000, 1, 3840, 2160, 2},  {4000, 3000, 1, 3840, 2160, 1},
      {15360, 8640, 1, 1920, 1080, 8},                                // exactly 8 times the screen
      {15359, 8640, 1, 1920, 1080, 8},                                // rounded up, 1920 still
      {15352, 8640, 1, 1920, 1080, 4},                                // 1919 at 1/8
      {3000, 4000, 1, 1920, 1080, 1},                                 // portrait: its width is what counts
      {4000, 3000, 6, 1920, 1080, 1},                                 // turned upright it is 3000 wide
      {4000, 3000, 6, 1080, 1920, 2},  {640, 480, 1, 1920, 1080, 1},  // smaller than the screen
  };
  for (const Case& c : cases)
    EXPECT_EQ(ChooseDctScale(c.w, c.h, c.orientation, c.sw, c.sh), c.expected) << c.w << " x " << c.h;
}

TEST(JpegDecoder, DctScalingMatchesDjpeg) {
  const std::string path = std::string(CORVELLE_FIXTURES_DIR) + "/colour-420.jpg";
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  TJpegFriend decoder;
  decoder.LoadFromMemory(jpeg.data(), jpeg.size());
  for (int d : {1, 2, 4, 8}) {
    // The file is loaded once and only the scale changes, so the bitmap is asked for again after
    // each change.
    decoder.SetScaleDenominator(d);
    EXPECT_EQ(decoder.Width(), 37);  // the full-scale size stays
    const auto* bitmap = static_cast<const TMemoryBitmap*>(decoder.Bitmap());
    const testutil::TBmpFile oracle = testutil::Djpeg("-scale 1/" + std::to_string(d), path);
    // Scaled sides round up: at 1/8, 37 x 23 becomes 5 x 3.
    EXPECT_EQ(bitmap->Width, (37 + d - 1) / d);
    EXPECT_EQ(bitmap->Height, (23 + d - 1) / d);
    EXPECT_EQ(bitmap->Width, oracle.Width);
    EXPECT_EQ(bitmap->Pixels, oracle.Pixels) << "1/" << d;
  }
  // A denominator the test's list of scales does not hold ends up as full size.
  decoder.SetScaleDenominator(3);
  EXPECT_EQ(decoder.ScaleDenominator(), 1);
}

TEST(PictureKindOfName, ExtensionsInAnyCase) {
  EXPECT_EQ(PictureKindOfName(L"a.jpg"), TPictureKind::Jpeg);
  EXPECT_EQ(PictureKindOfName(L"A.JPEG"), TPictureKind::Jpeg);
  EXPECT_EQ(PictureKindOfName(L"b.JpG"), TPictureKind::Jpeg);
  EXPECT_EQ(PictureKindOfName(L"c.Png"), TPictureKind::Png);
  // The dot is required, only the last extension counts, and it must match to its end: a.jpg.txt
  // and .png~ are both refused.
  for (const wchar_t* other : {L"jpg", L"a.jpg.txt", L"a.jpe", L"a.gif", L"a.pn", L".png~", L""})
    EXPECT_EQ(PictureKindOfName(other), TPictureKind::None) << std::wstring(other).size();
}

std::vector<uint8_t> EncodePng(uint32_t width, uint32_t height, uint32_t format, const std::vector<uint8_t>& pixels) {
  // Zeroing the structure matters: libpng expects its opaque pointer to be null and the version to
  // be set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = width;
  image.height = height;
  image.format = format;
  png_alloc_size_t size = 0;
  // Without a buffer the call only reports the size needed; the second call does the writing and
  // sets size to the bytes used. The row stride of 0 means rows packed without gaps.
  EXPECT_TRUE(png_image_write_to_memory(&image, nullptr, &size, 0, pixels.data(), 0, nullptr));
  std::vector<uint8_t> out(size);
  EXPECT_TRUE(png_image_write_to_memory(&image, out.data(), &size, 0, pixels.data(), 0, nullptr));
  out.resize(size);
  return out;
}

TEST(UserPicture, PngWithTransparencyOverBlack) {
  // 2 x 1, RGBA: opaque red, then white at half transparency.
  const std::vector<uint8_t> png = EncodePng(2, 1, PNG_FORMAT_RGBA, {255, 0, 0, 255, 255, 255, 255, 128});
  TFastDIB dest, work;
  dest.Allocate(2, 1, 32);
  TJpegFriend decoder;
  LoadUserPicture(png.data(), png.size(), TPictureKind::Png, dest, decoder, work);
  // Pixels are stored as blue, green, red and a zero byte. Opaque red gives 0, 0, 255, 0, and
  // white at alpha 128 gives 128 in each colour.
  const uint8_t* p = dest.Row(0);
  // Laid over black on the stored values, as browsers do: 255 * 128 / 255.
  EXPECT_EQ(std::vector<int>(p, p + 8), (std::vector<int>{0, 0, 255, 0, 128, 128, 128, 0}));
}

TEST(UserPicture, AGreyJpegKeepsAll256Levels) {
  // On a screen of its own size the picture is copied as decoded: djpeg's levels, unquantised.
  const std::vector<uint8_t> jpeg = ReadFixture("grey.jpg");
  const testutil::TBmpFile levels = testutil::Djpeg("-grayscale", std::string(CORVELLE_FIXTURES_DIR) + "/grey.jpg");
  TJpegFriend decoder;
  TFastDIB dest, work;
  dest.Allocate(37, 23, 32);
  LoadUserPicture(jpeg.data(), jpeg.size(), TPictureKind::Jpeg, dest, decoder, work);
  for (int32_t row = 0; row < 23; ++row)
    for (int32_t x = 0; x < 37; ++x) {
      // An 8-bit row may be padded, so the stride comes from RowBytes, not from the width of 37.
      // Both pictures are indexed by storage row and therefore have to share their row order.
      const uint8_t level = levels.Pixels[static_cast<size_t>(row * RowBytes(37, 8) + x)];
      const uint8_t* p = dest.Row(row) + 4 * x;
      // ASSERT stops at the first wrong pixel, where EXPECT could print up to 851 failures.
      ASSERT_EQ(std::vector<int>(p, p + 4), (std::vector<int>{level, level, level, 0})) << x << ", " << row;
    }
  // And the decoder is back at the built-in pictures' 236 levels.
  EXPECT_FALSE(decoder.GreyToRgb());
}

TEST(UserPicture, ACancelledLoadIsAbandonedAndLeavesDestAsItWas) {
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  const std::vector<uint8_t> png = EncodePng(1, 1, PNG_FORMAT_RGB, {1, 2, 3});
  // Set before the load begins, so the outcome does not depend on timing.
  const std::atomic<bool> cancel{true};
  TJpegFriend decoder;
  TFastDIB dest, work;
  dest.Allocate(4, 3, 32);
  // A known fill shows whether an abandoned load wrote anything into the destination.
  testutil::FillBytes(dest, 0x5A);
  EXPECT_THROW(LoadUserPicture(jpeg.data(), jpeg.size(), TPictureKind::Jpeg, dest, decoder, work, {&cancel, nullptr}),
               TDecodeAbandoned);
  EXPECT_THROW(LoadUserPicture(png.data(), png.size(), TPictureKind::Png, dest, decoder, work, {&cancel, nullptr}),
               TDecodeAbandoned);
  EXPECT_EQ(testutil::StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), 0x5A));
  // The same decoder and work bitmap must still serve a normal load after being abandoned twice.
  EXPECT_NO_THROW(LoadUserPicture(jpeg.data(), jpeg.size(), TPictureKind::Jpeg, dest, decoder, work));
}

TEST(UserPicture, AJpegTurnedUprightAndFilled) {
  // colour-444 is 37 x 23; with orientation 8 it stands 23 x 37. On a 23 x 37 screen that is
  // exactly the decoded picture turned counter-clockwise.
  const std::vector<uint8_t> jpeg = ReadFixture("colour-444.jpg");
  const std::vector<uint8_t> file = WithExif(jpeg, Tiff(false, 8));
  TJpegFriend decoder;
  TFastDIB dest, work, decoded, expected;
  dest.Allocate(23, 37, 32);
  LoadUserPicture(file.data(), file.size(), TPictureKind::Jpeg, dest, decoder, work);
  EXPECT_EQ(decoder.ScaleDenominator(), 1);

  // The expected picture is built separately: the same JPEG without the EXIF block, decoded at
  // full size and turned by OrientCrop. The bytes can be equal only because the screen has the
  // upright picture's exact size, so nothing is resampled.
  decoder.LoadFromMemory(jpeg.data(), jpeg.size());
  decoded.LoadFromBitmapHandle(decoder.Bitmap());
  OrientCrop(decoded, 8, TCropRect{0, 0, 23, 37}, expected);
  EXPECT_EQ(testutil::StorageBytes(dest), testutil::StorageBytes(expected));
}

TEST(UserPicture, BrokenFilesAreRefusedAndLeaveDestAsItWas) {
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  const std::vector<uint8_t> png = EncodePng(1, 1, PNG_FORMAT_RGB, {1, 2, 3});
  std::vector<uint8_t> noise(64 * 64 * 3);
  // The product is taken first, then shifted and cut to a byte. Such noise hardly compresses,
  // which gives the file a long stretch of pixel data. Cutting 40 bytes off its end then reaches
  // past the 12-byte closing chunk into that data.
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  const std::vector<uint8_t> bigImage = EncodePng(64, 64, PNG_FORMAT_RGB, noise);
  // 20000 x 20000 declared: over 200 megapixels, in a PNG header and a JPEG frame header.
  std::vector<uint8_t> bigPng = png;
  // In a PNG the width is at byte 16 and the height at 20, after the 8-byte signature and the
  // header chunk's length and type. Both are big-endian, and 0x4E20 is 20000, so the file declares
  // 400 megapixels.
  bigPng[16] = 0, bigPng[17] = 0, bigPng[18] = 0x4E, bigPng[19] = 0x20;
  bigPng[20] = 0, bigPng[21] = 0, bigPng[22] = 0x4E, bigPng[23] = 0x20;
  // The checksum covers the chunk's type and its 13 data bytes, 17 from offset 12, and is stored
  // at 29. Left as it was, the file could be refused for a bad checksum and the size limit would
  // go untested.
  const uLong crc = crc32(0, bigPng.data() + 12, 17);  // the header chunk's own check
  bigPng[29] = uint8_t(crc >> 24), bigPng[30] = uint8_t(crc >> 16), bigPng[31] = uint8_t(crc >> 8),
  bigPng[32] = uint8_t(crc);
  std::vector<uint8_t> bigJpeg = jpeg;
  for (size_t i = 2; i + 8 < bigJpeg.size(); ++i)
    if (bigJpeg[i] == 0xFF && bigJpeg[i + 1] == 0xC0) {
      // After the FF C0 marker come two length bytes and one for precision, so the height starts
      // at + 5 and the width at + 7.
      bigJpeg[i + 5] = 0x4E, bigJpeg[i + 6] = 0x20, bigJpeg[i + 7] = 0x4E, bigJpeg[i + 8] = 0x20;
      break;
    }
  // Ended early with an end-of-image marker: cut in half, and right after the start of scan.
  std::vector<uint8_t> halfWithEnd(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(jpeg.size() / 2));
  halfWithEnd.insert(halfWithEnd.end(), {0xFF, 0xD9});
  size_t sos = 2;
  while (!(jpeg[sos] == 0xFF && jpeg[sos + 1] == 0xDA)) ++sos;
  // Keeps the scan's header but none of its coded data: 2 marker bytes plus the segment length,
  // whose low byte is at sos + 3 and is enough for so short a segment.
  std::vector<uint8_t> scanThenEnd(jpeg.begin(), jpeg.begin() + static_cast<ptrdiff_t>(sos + 2 + jpeg[sos + 3]));
  scanThenEnd.insert(scanThenEnd.end(), {0xFF, 0xD9});
  struct Case {
    const char* what;
    std::vector<uint8_t> data;
    TPictureKind kind;
  };
  // The kind comes from the caller, as from a file's name, so sound data under the wrong kind must
  // fail as well. The 30 bytes of PNG stop inside the header chunk, which ends at 33.
  const Case cases[] = {
      {"empty", {}, TPictureKind::Jpeg},
      {"a JPEG cut in half, end of image appended", halfWithEnd, TPictureKind::Jpeg},
      {"a JPEG ending right after its start of scan", scanThenEnd, TPictureKind::Jpeg},
      {"a JPEG's first bytes", std::vector<uint8_t>(jpeg.begin(), jpeg.begin() + 20), TPictureKind::Jpeg},
      {"a PNG's first bytes", std::vector<uint8_t>(png.begin(), png.begin() + 30), TPictureKind::Png},
      {"a truncated JPEG", ReadFixture("truncated-baseline.jpg"), TPictureKind::Jpeg},
      {"a truncated progressive JPEG", ReadFixture("truncated-progressive.jpg"), TPictureKind::Jpeg},
      {"a PNG cut in its pixel data", std::vector<uint8_t>(bigImage.begin(), bigImage.end() - 40), TPictureKind::Png},
      {"a PNG named .jpg", png, TPictureKind::Jpeg},
      {"a JPEG named .png", jpeg, TPictureKind::Png},
      {"text", std::vector<uint8_t>(100, 'x'), TPictureKind::Png},
      {"PNG over 200 megapixels", bigPng, TPictureKind::Png},
      {"JPEG over 200 megapixels", bigJpeg, TPictureKind::Jpeg},
  };
  // One decoder and one work bitmap go through all the cases, so anything a failed load left
  // behind would affect the next one.
  TJpegFriend decoder;
  TFastDIB dest, work;
  dest.Allocate(4, 3, 32);
  testutil::FillBytes(dest, 0x5A);
  for (const Case& c : cases) {
    EXPECT_THROW(LoadUserPicture(c.data.data(), c.data.size(), c.kind, dest, decoder, work), Exception) << c.what;
    EXPECT_EQ(testutil::StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), 0x5A)) << c.what;
    // The scale must be back at full size even when the load ends in an exception.
    EXPECT_EQ(decoder.ScaleDenominator(), 1);
  }
}

}  // namespace
}  // namespace corvelle
