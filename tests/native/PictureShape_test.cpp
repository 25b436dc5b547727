// Which way round a photograph stands, from its header, and which monitors take it.
#include "show/PictureShape.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace corvelle {
namespace {

using Bytes = std::vector<uint8_t>;
constexpr TPictureShape kUnknown = TPictureShape::Unknown, kPortrait = TPictureShape::Portrait,
                        kLandscape = TPictureShape::Landscape, kSquare = TPictureShape::Square;

void Append(Bytes& out, std::initializer_list<uint8_t> bytes) {
  out.insert(out.end(), bytes);
}

// An EXIF APP1 segment: a little-endian TIFF block with one entry, the orientation.
Bytes ExifSegment(uint8_t orientation) {
  // The entry is tag 0x0112 of type 3 (16 bits) with count 1. Its value sits in the low byte of a
  // four-byte field, and a zero offset ends the chain of directories: 26 bytes in all.
  Bytes tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, orientation, 0, 0, 0, 0, 0, 0, 0};
  // The length counts itself and the six bytes of the Exif mark, but not the marker: 2 + 6 + 26 =
  // 34, which fits in the low byte.
  Bytes seg = {0xFF, 0xE1, 0, static_cast<uint8_t>(2 + 6 + tiff.size()), 'E', 'x', 'i', 'f', 0, 0};
  seg.insert(seg.end(), tiff.begin(), tiff.end());
  return seg;
}

// SOI, what comes before the frame header, then a frame header of marker `sof` for
// width x height and a scan.
Bytes Jpeg(uint8_t sof, int width, int height, const Bytes& before = {}) {
  Bytes out = {0xFF, 0xD8};
  out.insert(out.end(), before.begin(), before.end());
  // The height goes before the width, high byte first, so 300 is written as 1, 44. The length 11
  // covers itself, the precision, both sizes, the component count and one component of three
  // bytes.
  Append(out, {0xFF, sof, 0, 11, 8, static_cast<uint8_t>(height >> 8), static_cast<uint8_t>(height),
               static_cast<uint8_t>(width >> 8), static_cast<uint8_t>(width), 1, 1, 0x11, 0});
  // The end marker follows the scan header directly: with no coded data the file has a shape to
  // read but no picture to decode.
  Append(out, {0xFF, 0xDA, 0, 8, 1, 1, 0, 0, 63, 0, 0xFF, 0xD9});
  return out;
}

Bytes Png(uint32_t width, uint32_t height) {
  Bytes out = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R'};
  for (uint32_t v : {width, height})
    Append(out, {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16), static_cast<uint8_t>(v >> 8),
                 static_cast<uint8_t>(v)});
  // The chunk's checksum is left at zero, so a HeaderShape that checked it would fail the PNG
  // cases below.
  Append(out, {8, 2, 0, 0, 0, 0, 0, 0, 0});
  return out;
}

TEST(PictureShape, OfASizeTurnedByItsOrientation) {
  struct Case {
    int32_t width, height;
    int orientation;
    TPictureShape shape;
  };
  // Orientations 5, 6 and 8 swap the sides, so 4x3 counts as 3x4. 3 is a half turn and changes
  // nothing, and 9, outside the range 1 to 8, counts as upright.
  const Case cases[] = {{4, 3, 1, kLandscape}, {3, 4, 1, kPortrait},  {4, 3, 6, kPortrait},  {4, 3, 8, kPortrait},
                        {4, 3, 5, kPortrait},  {4, 3, 3, kLandscape}, {4, 3, 9, kLandscape}, {5, 5, 6, kSquare},
                        {0, 3, 1, kUnknown},   {4, -1, 1, kUnknown}};
  for (const Case& c : cases)
    EXPECT_EQ(ShapeOfPicture(c.width, c.height, c.orientation), c.shape)
        << c.width << "x" << c.height << " orientation " << c.orientation;
}

TEST(PictureShape, ReadFromTheHeaderOfAJpegOrPng) {
  const Bytes dqt = {0xFF, 0xDB, 0, 4, 0, 0};
  const Bytes fill = {0xFF, 0xFF};
  Bytes truncated = Jpeg(0xC0, 300, 200);
  // Eight bytes end after the first byte of the height.
  truncated.resize(8);
  Bytes cutPng = Png(10, 20);
  // Twenty bytes hold the whole width, at 16 to 19, and none of the height.
  cutPng.resize(20);
  Bytes notIhdr = Png(10, 20);
  notIhdr[12] = 'X';
  struct Case {
    const char* name;
    Bytes file;
    TPictureShape shape;
  };
  const Case cases[] = {
      {"baseline", Jpeg(0xC0, 300, 200), kLandscape},
      {"progressive", Jpeg(0xC2, 200, 300), kPortrait},
      {"wide, turned by EXIF", Jpeg(0xC0, 300, 200, ExifSegment(6)), kPortrait},
      {"wide, EXIF upside down", Jpeg(0xC0, 300, 200, ExifSegment(3)), kLandscape},
      {"tables and fill bytes first",
       Jpeg(0xC1, 2000, 1000,
            [&] {
              // The reader must skip the table by its length of 4, then pass the two extra 0xFF
              // bytes before the frame header's own marker.
              Bytes b = dqt;
              b.insert(b.end(), fill.begin(), fill.end());
              return b;
            }()),
       kLandscape},
      {"square", Jpeg(0xC0, 64, 64), kSquare},
      {"a DHT is no frame header", Jpeg(0xC4, 300, 200), kUnknown},
      {"cut before its frame header", truncated, kUnknown},
      {"a zero width", Jpeg(0xC0, 0, 200), kUnknown},
      {"png", Png(10, 20), kPortrait},
      {"png, wide", Png(640, 480), kLandscape},
      {"png cut in its IHDR", cutPng, kUnknown},
      {"png without IHDR first", notIhdr, kUnknown},
      {"png of a size beyond 31 bits", Png(0x80000000u, 2), kUnknown},
      {"another kind", Bytes{'R', 'I', 'F', 'F', 0, 0, 0, 0, 'W', 'E', 'B', 'P'}, kUnknown},
      {"nothing", Bytes{}, kUnknown},
  };
  // An empty vector may give a null pointer, so HeaderShape has to look at the size before it
  // reads a byte.
  for (const Case& c : cases) EXPECT_EQ(HeaderShape(c.file.data(), c.file.size()), c.shape) << c.name;
}

TEST(PictureShape, AMonitorPrefersItsOwnShapeForAFewCandidates) {
  struct Case {
    int32_t width, height;
    TPictureShape picture;
    int refused;
    bool takes;
  };
  // The fourth value is how many pictures were refused before this one: a 1080x1920 monitor still
  // refuses a landscape picture at 2 and takes it at 3. Square and unknown pictures are taken at
  // once, and a square monitor takes either shape.
  const Case cases[] = {
      {1080, 1920, kPortrait, 0, true},  {1080, 1920, kLandscape, 0, false}, {1080, 1920, kLandscape, 2, false},
      {1080, 1920, kLandscape, 3, true}, {1080, 1920, kUnknown, 0, true},    {1080, 1920, kSquare, 0, true},
      {1920, 1080, kPortrait, 0, false}, {1920, 1080, kLandscape, 0, true},  {1920, 1080, kPortrait, 7, true},
      {1200, 1200, kPortrait, 0, true},  {1200, 1200, kLandscape, 0, true},
  };
  for (const Case& c : cases)
    EXPECT_EQ(MonitorTakesPicture(c.width, c.height, c.picture, c.refused), c.takes)
        << c.width << "x" << c.height << " shape " << static_cast<int>(c.picture) << " refused " << c.refused;
}

}  // namespace
}  // namespace corvelle
