// The loading path from a BINARY resource to a TFastDIB, on the resources the program carries.
// The reference is the decoder's own bitmap, whose decoding JpegDecoder_test checks against
// djpeg.
#include <gtest/gtest.h>
#include <unistd.h>

#include <climits>
#include <cstdint>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "base/ResourceStream.h"
#include "imaging/FastDIB.h"
#include "imaging/MemoryBitmap.h"
#include "imaging/PictureLoader.h"
#include "imaging/formats/JpegDecoder.h"
#include "tests/native/DjpegOracle.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using testutil::FillBytes;
using testutil::FillRandom;
using testutil::StorageBytes;

// Finds out by opening the resource and catching the failure. Tests call it first so that a build
// without the pictures skips them instead of failing.
bool HasResource(const std::string& name) {
  try {
    TResourceStream stream(name, kBinaryResourceType);
    return true;
  } catch (const Exception&) {
    return false;
  }
}

// A number sign and a decimal number is the Windows way to write a numeric resource id as a name.
// Index 29 gives #1129, as the base id is 1100.
std::string PictureName(int32_t index) {
  return "#" + std::to_string(PictureBaseId + index);
}

// The decoder's bitmap of a resource, copied out.
TMemoryBitmap DecodedResource(const std::string& name) {
  // The bitmap belongs to the decoder, which is gone when this function returns, so the result is
  // a copy and not the pointer.
  const TResourceStream stream(name, kBinaryResourceType);
  TJpegFriend decoder;
  decoder.LoadFromStream(stream);
  return *static_cast<const TMemoryBitmap*>(decoder.Bitmap());
}

// Pixel x of storage row `row` of a 24-bit memory bitmap.
const uint8_t* Pixel24(const TMemoryBitmap& bitmap, int32_t row, int32_t x) {
  // The row length comes from RowBytes and not from Width * 3, so that padding at the end of a row
  // is counted. The factors are widened before they are multiplied, which keeps the product out of
  // 32-bit arithmetic.
  return bitmap.Pixels.data() + static_cast<size_t>(row) * static_cast<size_t>(RowBytes(bitmap.Width, 24)) +
         static_cast<size_t>(x) * 3;
}

struct ResourceCase {
  const char* Name;
  const char* DjpegOptions;
};

// GoogleTest finds this overload by argument type and prints the name in a failure, where it would
// otherwise dump the bytes of the struct. The other case types below do the same.
void PrintTo(const ResourceCase& c, std::ostream* os) {
  *os << c.Name;
}

class ResourceDecodesLikeDjpeg : public testing::TestWithParam<ResourceCase> {};

// The fixtures are tiny; these are the real thing, with metadata blocks and many block rows.
TEST_P(ResourceDecodesLikeDjpeg, SameBitmapByteForByte) {
  const ResourceCase& c = GetParam();
  if (!HasResource(c.Name)) GTEST_SKIP() << c.Name << " is not among the resources";
  const TResourceStream stream(c.Name, kBinaryResourceType);
  // The process id keeps test processes that run at the same time from writing over each other's
  // file.
  const std::string path = testing::TempDir() + "corvelle-resource-" + std::to_string(getpid()) + ".jpg";
  {
    // The inner block closes the stream, and so flushes it, before djpeg opens the file.
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stream.Data()), static_cast<std::streamsize>(stream.Size()));
  }
  const testutil::TBmpFile expected = testutil::Djpeg(c.DjpegOptions, path);
  // Removed before the first check, so the file is gone whether or not the comparison succeeds.
  std::remove(path.c_str());

  const TMemoryBitmap decoded = DecodedResource(c.Name);
  EXPECT_EQ(decoded.Width, expected.Width);
  EXPECT_EQ(decoded.Height, expected.Height);
  EXPECT_EQ(decoded.BitCount, expected.BitCount);
  // Compared inside EXPECT_TRUE because EXPECT_EQ would try to print both pixel arrays on a
  // mismatch.
  EXPECT_TRUE(decoded.Pixels == expected.Pixels);
}

// swirl2 is a mask, decoded to palette indices, so djpeg is asked for 236 dithered colours to
// match; the others are compared with its default output.
INSTANTIATE_TEST_SUITE_P(Resources, ResourceDecodesLikeDjpeg,
                         testing::Values(ResourceCase{"#1100", ""}, ResourceCase{"#1129", ""},
                                         ResourceCase{"preview", ""}, ResourceCase{"swirl2", "-colors 236 -dither fs"}),
                         [](const testing::TestParamInfo<ResourceCase>& info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so #1100 becomes Picture1100.
                           const std::string name = info.param.Name;
                           return name[0] == '#' ? "Picture" + name.substr(1) : name;
                         });

class CataloguePicture : public testing::TestWithParam<int32_t> {};

TEST_P(CataloguePicture, AtItsOwnSizeReproducesTheDecodedPictureWithFourthByteZero) {
  const int32_t index = GetParam();
  if (!HasResource(PictureName(index))) GTEST_SKIP() << "picture " << index << " is not among the resources";

  TFastDIB dest, decodeBuffer;
  // The same size as the picture, so the stretch has nothing to scale and the pixels can be
  // compared one to one.
  dest.Allocate(1024, 768, 32);
  // A filler other than 0, so that a fourth byte left unwritten cannot pass for the 0 that is
  // expected.
  FillBytes(dest, 0xA5);
  TJpegFriend decoder;
  LoadPicture(index, dest, decoder, decodeBuffer);
  EXPECT_EQ(decoder.Width(), 1024);
  EXPECT_EQ(decoder.Height(), 768);
  ASSERT_EQ(dest.Width(), 1024);
  ASSERT_EQ(dest.Height(), 768);
  ASSERT_EQ(dest.Bpp(), 32);

  const TMemoryBitmap decoded = DecodedResource(PictureName(index));
  // Asserted and not just expected: Pixel24 below works out its addresses on the basis of three
  // bytes per pixel, and the loops rely on the full size.
  ASSERT_EQ(decoded.BitCount, 24);
  ASSERT_EQ(decoded.Width, 1024);
  ASSERT_EQ(decoded.Height, 768);
  size_t mismatches = 0;
  for (int32_t row = 0; row < 768; ++row) {
    const uint8_t* d = dest.Row(row);
    for (int32_t x = 0; x < 1024; ++x, d += 4) {
      const uint8_t* s = Pixel24(decoded, row, x);
      // Counted and checked once at the end, because a check per pixel could report up to 786,432
      // failures. Both sides are addressed by storage row, so no flip is needed.
      if (d[0] != s[0] || d[1] != s[1] || d[2] != s[2] || d[3] != 0) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// The end of a Range is left out, so the indices run from 0 to PictureCount - 1.
INSTANTIATE_TEST_SUITE_P(Catalogue, CataloguePicture, testing::Range(int32_t{0}, PictureCount));

struct ShapeCase {
  int32_t Width, Height;
  bool CornersExact;  // enlarging both ways: the corner pixels are the source's corners
};

void PrintTo(const ShapeCase& c, std::ostream* os) {
  *os << c.Width << "x" << c.Height;
}

class StretchedPicture : public testing::TestWithParam<ShapeCase> {};

TEST_P(StretchedPicture, FillsTheWholeDestinationOfAnyShape) {
  if (!HasResource(PictureName(0))) GTEST_SKIP() << "the catalogue is not among the resources";
  const ShapeCase& c = GetParam();

  TFastDIB dest, decodeBuffer;
  dest.Allocate(c.Width, c.Height, 32);
  FillBytes(dest, 0xA5);
  TJpegFriend decoder;
  LoadPicture(0, dest, decoder, decodeBuffer);
  ASSERT_EQ(dest.Width(), c.Width);
  ASSERT_EQ(dest.Height(), c.Height);
  ASSERT_EQ(dest.Bpp(), 32);

  // Every pixel is written: the fourth byte, 0 throughout the source, comes out 0 everywhere.
  size_t unwritten = 0;
  // dest was filled with 0xA5, so a pixel that the stretch missed still has a fourth byte other
  // than 0 and is counted here.
  for (int32_t row = 0; row < c.Height; ++row)
    for (int32_t x = 0; x < c.Width; ++x) unwritten += dest.Row(row)[4 * x + 3] != 0;
  EXPECT_EQ(unwritten, 0u);

  // When the picture shrinks, a corner pixel of dest need not be a corner of the source, so those
  // shapes are checked for coverage only.
  if (c.CornersExact) {
    const TMemoryBitmap decoded = DecodedResource(PictureName(0));
    const int32_t lastRow = decoded.Height - 1, lastX = decoded.Width - 1;
    // Each row pairs a corner of dest with one of the source. At 1920 x 1080, column 1919 has to
    // show source column 1023, and row 1079 source row 767.
    const struct {
      int32_t DestRow, DestX, SrcRow, SrcX;
    } corners[] = {{0, 0, 0, 0},
                   {0, c.Width - 1, 0, lastX},
                   {c.Height - 1, 0, lastRow, 0},
                   {c.Height - 1, c.Width - 1, lastRow, lastX}};
    for (const auto& k : corners) {
      const uint8_t* d = dest.Row(k.DestRow) + 4 * k.DestX;
      const uint8_t* s = Pixel24(decoded, k.SrcRow, k.SrcX);
      EXPECT_EQ((std::vector<uint8_t>(d, d + 3)), (std::vector<uint8_t>(s, s + 3)))
          << "row " << k.DestRow << " column " << k.DestX;
    }
  }
}

// Two shapes larger than 1024 x 768 in both directions, the smallest possible one, and an uneven
// one that shrinks both ways.
INSTANTIATE_TEST_SUITE_P(Shapes, StretchedPicture,
                         testing::Values(ShapeCase{1920, 1080, true}, ShapeCase{1280, 1024, true},
                                         ShapeCase{1, 1, false}, ShapeCase{333, 77, false}));

TEST(LoadPicture, ReusedDecoderAndBufferGiveWhatFreshOnesGive) {
  if (!HasResource(PictureName(3)) || !HasResource(PictureName(7))) GTEST_SKIP() << "the catalogue is missing";
  TFastDIB dest, decodeBuffer;
  dest.Allocate(640, 480, 32);
  TJpegFriend decoder;
  LoadPicture(3, dest, decoder, decodeBuffer);
  // decodeBuffer is left at 32 bits; the next load allocates it at 24 again.
  EXPECT_EQ(decodeBuffer.Bpp(), 32);
  // A different picture on purpose: anything left in the decoder or the buffer from picture 3
  // would show up against the fresh load.
  LoadPicture(7, dest, decoder, decodeBuffer);

  TFastDIB freshDest, freshBuffer;
  freshDest.Allocate(640, 480, 32);
  TJpegFriend freshDecoder;
  LoadPicture(7, freshDest, freshDecoder, freshBuffer);
  EXPECT_TRUE(StorageBytes(dest) == StorageBytes(freshDest));
}

// In proportion, a screen whose size is the picture's centred crop gets that crop pixel for
// pixel (the stretch to the same size copies): the 4:3 picture loses equal bands on the two
// sides that do not fit, and nothing is squeezed.
struct CropCase {
  // Left and Top say where the crop begins in the picture. The bands cut from two opposite sides
  // are equal, so Top is the same whether rows are counted from the top or from the bottom.
  int32_t Width, Height, Left, Top;
};

void PrintTo(const CropCase& c, std::ostream* os) {
  *os << c.Width << "x" << c.Height;
}

class PictureInProportion : public testing::TestWithParam<CropCase> {};

TEST_P(PictureInProportion, IsTheCentredCropOfTheScreensShape) {
  if (!HasResource(PictureName(5))) GTEST_SKIP() << "the catalogue is not among the resources";
  const CropCase& c = GetParam();
  TFastDIB dest, decodeBuffer;
  dest.Allocate(c.Width, c.Height, 32);
  FillBytes(dest, 0xA5);
  TJpegFriend decoder;
  LoadPictureInProportion(5, dest, decoder, decodeBuffer);
  ASSERT_EQ(dest.Width(), c.Width);
  ASSERT_EQ(dest.Height(), c.Height);
  ASSERT_EQ(dest.Bpp(), 32);

  const TMemoryBitmap decoded = DecodedResource(PictureName(5));
  ASSERT_EQ(decoded.Width, 1024);
  ASSERT_EQ(decoded.Height, 768);
  size_t mismatches = 0;
  for (int32_t row = 0; row < c.Height; ++row) {
    const uint8_t* d = dest.Row(row);
    for (int32_t x = 0; x < c.Width; ++x, d += 4) {
      // The crop has the size of dest, so nothing is scaled and each dest pixel has exactly one
      // source pixel, moved by the offsets.
      const uint8_t* s = Pixel24(decoded, row + c.Top, x + c.Left);
      if (d[0] != s[0] || d[1] != s[1] || d[2] != s[2] || d[3] != 0) ++mismatches;
    }
  }
  EXPECT_EQ(mismatches, 0u);
}

// The offsets are half of what does not fit: (768 - 576) / 2 = 96 rows for 16:9, (1024 - 576) / 2
// = 224 columns for 3:4 and (1024 - 768) / 2 = 128 for the square.
INSTANTIATE_TEST_SUITE_P(Shapes, PictureInProportion,
                         testing::Values(CropCase{1024, 768, 0, 0},     // the picture's own shape
                                         CropCase{1024, 576, 0, 96},    // 16:9
                                         CropCase{576, 768, 224, 0},    // 3:4, a portrait monitor
                                         CropCase{768, 768, 128, 0}));  // square

// At its own shape the picture comes out as the stretched load makes it; at another the two
// differ, the stretch squeezing what the fill crops.
TEST(PictureInProportion, EqualsTheStretchedLoadOnlyAtThePicturesShape) {
  if (!HasResource(PictureName(9))) GTEST_SKIP() << "the catalogue is not among the resources";
  const struct {
    int32_t Width, Height;
    bool Same;
  } cases[] = {{800, 600, true}, {1920, 1080, false}, {1080, 1920, false}};
  // 800 x 600 is 4:3 like the picture, so there is nothing to crop and both loads must agree byte
  // for byte. The wide and the tall shape must differ, which shows that the two functions do not
  // do the same thing.
  for (const auto& c : cases) {
    TFastDIB stretched, filled, decodeBuffer;
    stretched.Allocate(c.Width, c.Height, 32);
    filled.Allocate(c.Width, c.Height, 32);
    TJpegFriend decoder;
    LoadPicture(9, stretched, decoder, decodeBuffer);
    LoadPictureInProportion(9, filled, decoder, decodeBuffer);
    // One check serves both outcomes: it fails when equal shapes differ and also when unequal
    // shapes agree.
    EXPECT_EQ(StorageBytes(stretched) == StorageBytes(filled), c.Same) << c.Width << "x" << c.Height;
  }
}

class MissingPicture : public testing::TestWithParam<int32_t> {};

TEST_P(MissingPicture, RaisesAndLeavesDestAsItWas) {
  TFastDIB dest, decodeBuffer;
  dest.Allocate(64, 48, 32);
  // Random content instead of a constant, so that even a partial write to dest would be noticed.
  FillRandom(dest, 7);
  const std::vector<uint8_t> before = StorageBytes(dest);
  TJpegFriend decoder;
  // Both loaders run on the same dest, and the checks after them cover the two failures together.
  EXPECT_THROW(LoadPicture(GetParam(), dest, decoder, decodeBuffer), Exception);
  EXPECT_THROW(LoadPictureInProportion(GetParam(), dest, decoder, decodeBuffer), Exception);
  EXPECT_EQ(dest.Width(), 64);
  EXPECT_EQ(dest.Bpp(), 32);
  EXPECT_TRUE(StorageBytes(dest) == before);
}

// 65536: on Windows an id keeps only its low 16 bits, and 1100 + 65536 would name picture 0.
INSTANTIATE_TEST_SUITE_P(Indices, MissingPicture, testing::Values(-1, 30, 65536, INT32_MAX, INT32_MIN));

// huge.jpg declares 40000 x 40000 pixels in 1,261 bytes: refused before the decode buffer,
// which would take 6 GB at that size, is allocated, and with Dest as it was.
TEST(DecodePicture, OverThePixelBudgetRaisesBeforeTheDecodeBufferIsAllocated) {
  std::ifstream in(std::string(CORVELLE_FIXTURES_DIR) + "/huge.jpg", std::ios::binary);
  // The braces keep this from being read as a function declaration, which parentheses around the
  // same two iterators could be.
  const std::vector<uint8_t> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // Without the fixture the vector would be empty, and an exception raised for empty input could
  // be mistaken for the one under test.
  ASSERT_FALSE(bytes.empty());
  TFastDIB dest, decodeBuffer;
  dest.Allocate(64, 48, 32);
  FillRandom(dest, 11);
  const std::vector<uint8_t> before = StorageBytes(dest);
  TJpegFriend decoder;
  EXPECT_THROW(DecodePicture(bytes.data(), bytes.size(), dest, decoder, decodeBuffer), Exception);
  // The buffer still has no size, so the exception came before its allocation and not from a
  // failed one.
  EXPECT_EQ(decodeBuffer.Width(), 0);
  EXPECT_EQ(decodeBuffer.Height(), 0);
  EXPECT_TRUE(StorageBytes(dest) == before);
}

// The expected size is given for each mask because a mask keeps the size of its resource;
// LoadMaskImage is handed an empty bitmap.
struct MaskCase {
  const char* Name;
  int32_t Width, Height;
};

void PrintTo(const MaskCase& c, std::ostream* os) {
  *os << c.Name;
}

class MaskImage : public testing::TestWithParam<MaskCase> {};

TEST_P(MaskImage, IsEightBitLevelIndicesWithGreyPalette) {
  const MaskCase& c = GetParam();
  if (!HasResource(c.Name)) GTEST_SKIP() << c.Name << " is not among the resources";
  TFastDIB mask;
  LoadMaskImage(c.Name, mask);
  EXPECT_EQ(mask.Width(), c.Width);
  EXPECT_EQ(mask.Height(), c.Height);
  // Asserted before the palette is read, since the loop needs an image with a colour table.
  ASSERT_EQ(mask.Bpp(), 8);
  // The 236 entries spread evenly from black to white. Adding 117, half of 235, rounds to the
  // nearest level: entry 0 gives 0, entry 1 gives 372 / 235 = 1 and entry 235 gives 60042 / 235 =
  // 255.
  for (uint32_t j = 0; j < 236; ++j) {
    const auto level = static_cast<uint8_t>((j * 255 + 117) / 235);
    EXPECT_EQ(mask.Colors()[j], (TFColorQuad{level, level, level, 0})) << "entry " << j;
  }
  const TMemoryBitmap decoded = DecodedResource(c.Name);
  ASSERT_EQ(decoded.BitCount, 8);
  // The indices must arrive unchanged. The whole storage is compared, including any bytes that pad
  // a row.
  EXPECT_TRUE(StorageBytes(mask) == decoded.Pixels);
}

// Lower-case names: resource names compare without regard to case.
INSTANTIATE_TEST_SUITE_P(BuiltIn, MaskImage,
                         testing::Values(MaskCase{"brush", 256, 256}, MaskCase{"cwipe", 74, 73},
                                         MaskCase{"chekdoor", 184, 184}, MaskCase{"plasma", 64, 64},
                                         MaskCase{"squaret", 128, 128}, MaskCase{"swirl2", 666, 523}),
                         [](const testing::TestParamInfo<MaskCase>& info) { return std::string(info.param.Name); });

TEST(LoadResourceImage, PreviewTakesThePicturesOwnFormat) {
  if (!HasResource("preview")) GTEST_SKIP() << "the preview picture is not among the resources";
  TFastDIB image;  // empty: no Allocate comes first
  LoadResourceImage("preview", image);
  EXPECT_EQ(image.Width(), 152);
  EXPECT_EQ(image.Height(), 112);  // positive: bottom-up
  ASSERT_EQ(image.Bpp(), 24);
  // Nothing is scaled or converted on this path, so the storage must equal the decoder's own
  // bitmap.
  EXPECT_TRUE(StorageBytes(image) == DecodedResource("preview").Pixels);
}

TEST(LoadResourceImage, MissingResourceRaisesAndLeavesImageAsItWas) {
  TFastDIB image;
  // A format unlike that of the mask images, so a loader that allocated before it looked for the
  // resource would change Bpp or the contents.
  image.Allocate(5, 3, 24);
  FillRandom(image, 11);
  const std::vector<uint8_t> before = StorageBytes(image);
  // Neither name exists. Both calls use the same image, so the checks below hold only if each of
  // them raised before touching it.
  EXPECT_THROW(LoadResourceImage("nosuchpicture", image), Exception);
  EXPECT_THROW(LoadMaskImage("nosuchmask", image), Exception);
  EXPECT_EQ(image.Bpp(), 24);
  EXPECT_TRUE(StorageBytes(image) == before);
}

}  // namespace
}  // namespace corvelle
