// The pictures the program carries: every one is found under its id or name, its JPEG header
// has the format the loaders rely on, it decodes to its stated size, and each mask spreads
// over the grey scale in the direction its dissolve is meant to sweep.
//
// Only TResourceStream and the decoder are used, so the same table can run against the
// executable's own resources on Windows.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

#include "base/ResourceStream.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"

namespace corvelle {
namespace {

// --- A small reader of JPEG markers, enough to see how a file is coded. -----------------

struct TJpegComponent {
  int Id = 0;
  int H = 0;  // horizontal sampling factor
  int V = 0;  // vertical sampling factor
};

struct TJpegHeader {
  bool Parsed = false;     // SOI, well-formed segments up to SOS, EOI at the end
  bool Jfif = false;       // the first segment is an APP0 "JFIF"
  int FrameMarker = -1;    // 0xC0 baseline, 0xC1 extended, 0xC2 progressive, ...
  int FrameMarkers = 0;    // how many SOFn segments
  int MetadataBlocks = 0;  // APP1..APP15 and COM segments
  int Precision = 0;
  int Width = 0;
  int Height = 0;
  std::vector<TJpegComponent> Components;
};

int Be16(const uint8_t* p) {
  return (p[0] << 8) | p[1];
}

bool IsFrameMarker(int m) {
  return m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC;
}

TJpegHeader ReadJpegHeader(const uint8_t* data, size_t size) {
  TJpegHeader header;
  if (size < 4 || data[0] != 0xFF || data[1] != 0xD8) return header;
  size_t pos = 2;
  bool first = true;
  while (true) {
    while (pos < size && data[pos] == 0xFF && pos + 1 < size && data[pos + 1] == 0xFF) ++pos;  // fill bytes
    if (pos + 4 > size || data[pos] != 0xFF) return header;
    const int marker = data[pos + 1];
    const size_t length = static_cast<size_t>(Be16(data + pos + 2));
    if (length < 2 || pos + 2 + length > size) return header;
    const uint8_t* body = data + pos + 4;
    const size_t bodySize = length - 2;

    if (first) header.Jfif = marker == 0xE0 && bodySize >= 5 && std::equal(body, body + 5, "JFIF");
    first = false;
    if ((marker >= 0xE1 && marker <= 0xEF) || marker == 0xFE) ++header.MetadataBlocks;
    if (IsFrameMarker(marker)) {
      ++header.FrameMarkers;
      if (bodySize < 6) return header;
      header.FrameMarker = marker;
      header.Precision = body[0];
      header.Height = Be16(body + 1);
      header.Width = Be16(body + 3);
      const size_t count = body[5];
      if (bodySize < 6 + 3 * count) return header;
      header.Components.clear();
      for (size_t i = 0; i < count; ++i) {
        const uint8_t* c = body + 6 + 3 * i;
        header.Components.push_back({c[0], c[1] >> 4, c[1] & 15});
      }
    }
    pos += 2 + length;
    if (marker == 0xDA) break;  // entropy-coded data follows
  }
  header.Parsed = size >= 2 && data[size - 2] == 0xFF && data[size - 1] == 0xD9;
  return header;
}

// --- The resource table. -----------------------------------------------------------------

enum class TKind { Photo, Mask, Preview, Dialog };

struct TResourceCase {
  std::string Name;  // the resource name, or empty for an integer id
  int Id = 0;
  TKind Kind = TKind::Photo;
  int Width = 0;
  int Height = 0;
};

std::vector<TResourceCase> AllResources() {
  std::vector<TResourceCase> cases;
  for (int index = 0; index < 30; ++index) cases.push_back({"", 1100 + index, TKind::Photo, 1024, 768});
  cases.push_back({"brush", 0, TKind::Mask, 256, 256});
  cases.push_back({"cwipe", 0, TKind::Mask, 74, 73});
  cases.push_back({"chekdoor", 0, TKind::Mask, 184, 184});
  cases.push_back({"plasma", 0, TKind::Mask, 64, 64});
  cases.push_back({"squaret", 0, TKind::Mask, 128, 128});
  cases.push_back({"swirl2", 0, TKind::Mask, 666, 523});
  cases.push_back({"preview", 0, TKind::Preview, 152, 112});
  cases.push_back({"dialogpicture", 0, TKind::Dialog, 75, 75});
  cases.push_back({"dialogpicture2x", 0, TKind::Dialog, 150, 150});
  return cases;
}

std::string Upper(std::string s) {
  for (char& c : s) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

// The resource as the program opens it: by integer id, or by its name in upper case.
TResourceStream Open(const TResourceCase& c) {
  return c.Name.empty() ? TResourceStream(c.Id, kBinaryResourceType)
                        : TResourceStream(Upper(c.Name), kBinaryResourceType);
}

std::string CaseName(const testing::TestParamInfo<TResourceCase>& info) {
  return info.param.Name.empty() ? "Id" + std::to_string(info.param.Id) : Upper(info.param.Name);
}

class BuiltInResource : public testing::TestWithParam<TResourceCase> {};

TEST_P(BuiltInResource, IsFoundByIdOrNameWhateverTheCase) {
  const TResourceCase& c = GetParam();
  const TResourceStream stream = Open(c);
  ASSERT_GT(stream.Size(), 0u);
  // Names and types compare without regard to case; "#1100" names the id 1100.
  const std::string other = c.Name.empty() ? "#" + std::to_string(c.Id) : c.Name;
  const TResourceStream again(other, "binary");
  EXPECT_EQ(again.Data(), stream.Data());
  EXPECT_EQ(again.Size(), stream.Size());
}

TEST_P(BuiltInResource, HeaderHasTheStatedFormat) {
  const TResourceCase& c = GetParam();
  const TResourceStream stream = Open(c);
  const TJpegHeader h = ReadJpegHeader(stream.Data(), stream.Size());
  ASSERT_TRUE(h.Parsed);
  EXPECT_EQ(h.FrameMarkers, 1);
  EXPECT_EQ(h.FrameMarker, 0xC0) << "not baseline sequential";
  EXPECT_EQ(h.Precision, 8);
  EXPECT_EQ(h.Width, c.Width);
  EXPECT_EQ(h.Height, c.Height);

  switch (c.Kind) {
    case TKind::Photo:
      EXPECT_TRUE(h.Jfif);
      EXPECT_GE(h.MetadataBlocks, 1);
      EXPECT_GE(stream.Size(), 50628u);
      EXPECT_LE(stream.Size(), 329383u);
      ASSERT_EQ(h.Components.size(), 3u);
      // 4:2:0: luminance sampled 2 x 2, both chroma components 1 x 1.
      EXPECT_EQ(h.Components[0].H, 2);
      EXPECT_EQ(h.Components[0].V, 2);
      for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(h.Components[i].H, 1) << "component " << i;
        EXPECT_EQ(h.Components[i].V, 1) << "component " << i;
      }
      break;
    case TKind::Preview:
      EXPECT_TRUE(h.Jfif);
      EXPECT_GE(h.MetadataBlocks, 1);
      ASSERT_EQ(h.Components.size(), 3u);
      // No chroma subsampling: every component at the same factors.
      for (size_t i = 1; i < 3; ++i) {
        EXPECT_EQ(h.Components[i].H, h.Components[0].H) << "component " << i;
        EXPECT_EQ(h.Components[i].V, h.Components[0].V) << "component " << i;
      }
      break;
    case TKind::Mask:
      EXPECT_EQ(h.Components.size(), 1u);
      break;
    case TKind::Dialog:
      EXPECT_EQ(h.Components.size(), 3u);
      break;
  }
}

// Colour pictures come out as 24-bit bitmaps, greyscale masks as 8-bit level indices.
TEST_P(BuiltInResource, DecodesAtItsStatedSize) {
  const TResourceCase& c = GetParam();
  const TResourceStream stream = Open(c);
  TJpegFriend decoder;
  decoder.LoadFromStream(stream);
  EXPECT_EQ(decoder.Width(), c.Width);
  EXPECT_EQ(decoder.Height(), c.Height);
  TFastDIB picture;
  picture.LoadFromBitmapHandle(decoder.Bitmap());
  EXPECT_EQ(picture.Width(), c.Width);
  EXPECT_EQ(picture.AbsHeight(), c.Height);
  EXPECT_EQ(picture.Bpp(), c.Kind == TKind::Mask ? 8 : 24);
}

INSTANTIATE_TEST_SUITE_P(Table, BuiltInResource, testing::ValuesIn(AllResources()), CaseName);

// A resource line copied without changing its file would show one photograph twice.
TEST(BuiltInCatalogue, HoldsThirtyDifferentPhotographs) {
  std::set<std::string> contents;
  for (int id = 1100; id < 1130; ++id) {
    const TResourceStream stream(id, kBinaryResourceType);
    contents.emplace(reinterpret_cast<const char*>(stream.Data()), stream.Size());
  }
  EXPECT_EQ(contents.size(), 30u);
}

// --- The masks. --------------------------------------------------------------------------

const char* const kMasks[] = {"brush", "cwipe", "chekdoor", "plasma", "squaret", "swirl2"};

// Which way a mask's dissolve runs, for the masks whose description fixes one.
enum class TSweep { DarkLeftLightRight, DarkTopLeftLightBottomRight, LightCentre, DarkCentre };

struct TSweepCase {
  const char* Name;
  TSweep Sweep;
};

const TSweepCase kSweeps[] = {
    {"brush", TSweep::DarkLeftLightRight},
    {"cwipe", TSweep::DarkTopLeftLightBottomRight},
    {"squaret", TSweep::LightCentre},
    {"swirl2", TSweep::DarkCentre},
};

// A decoded mask as grey levels (through its palette), row 0 the top line on screen.
struct TGreyImage {
  int Width = 0;
  int Height = 0;
  std::vector<int> Levels;
  int At(int x, int y) const {
    return Levels[static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)];
  }

  // Mean level over [x0, x1) x [y0, y1), given as fractions of the width and height.
  double Mean(double x0, double y0, double x1, double y1) const {
    double sum = 0;
    int count = 0;
    for (int y = static_cast<int>(y0 * Height); y < static_cast<int>(y1 * Height); ++y)
      for (int x = static_cast<int>(x0 * Width); x < static_cast<int>(x1 * Width); ++x, ++count) sum += At(x, y);
    return count ? sum / count : 0;
  }
};

TGreyImage DecodeMask(const char* name) {
  const TResourceStream stream(Upper(name), kBinaryResourceType);
  TJpegFriend decoder;
  decoder.LoadFromStream(stream);
  TFastDIB mask;
  mask.LoadFromBitmapHandle(decoder.Bitmap());
  TGreyImage grey;
  if (mask.Bpp() != 8) return grey;
  grey.Width = mask.Width();
  grey.Height = mask.AbsHeight();
  grey.Levels.resize(static_cast<size_t>(grey.Width) * static_cast<size_t>(grey.Height));
  for (int y = 0; y < grey.Height; ++y) {
    // Bottom-up storage: the top line on screen is the last storage row.
    const uint8_t* row = mask.Row(mask.Height() > 0 ? grey.Height - 1 - y : y);
    for (int x = 0; x < grey.Width; ++x)
      grey.Levels[static_cast<size_t>(y) * static_cast<size_t>(grey.Width) + static_cast<size_t>(x)] =
          mask.Colors()[row[x]].g;
  }
  return grey;
}

int Percentile(std::vector<int> levels, double p) {
  std::sort(levels.begin(), levels.end());
  return levels[static_cast<size_t>(p * static_cast<double>(levels.size() - 1) + 0.5)];
}

class BuiltInMask : public testing::TestWithParam<const char*> {};

// A dissolve along the mask sweeps the whole frame only if its levels spread widely.
TEST_P(BuiltInMask, SpansMostOfTheGreyScale) {
  const TGreyImage grey = DecodeMask(GetParam());
  ASSERT_FALSE(grey.Levels.empty()) << "not decoded as an 8-bit mask";
  const int p5 = Percentile(grey.Levels, 0.05), p95 = Percentile(grey.Levels, 0.95);
  EXPECT_GE(p95 - p5, 180) << "5th percentile " << p5 << ", 95th " << p95;
}

INSTANTIATE_TEST_SUITE_P(Table, BuiltInMask, testing::ValuesIn(kMasks),
                         [](const testing::TestParamInfo<const char*>& info) { return std::string(info.param); });

class BuiltInMaskSweep : public testing::TestWithParam<TSweepCase> {};

// Low levels are replaced first, so the dark side is where the new picture arrives first.
TEST_P(BuiltInMaskSweep, RunsInItsDescribedDirection) {
  const TSweepCase& c = GetParam();
  const TGreyImage grey = DecodeMask(c.Name);
  ASSERT_FALSE(grey.Levels.empty()) << "not decoded as an 8-bit mask";
  constexpr double kMargin = 60;  // in grey levels, well clear of noise and texture
  // The four edge strips of the frame together, an eighth of the size deep.
  const double border =
      (grey.Mean(0, 0, 1, 0.125) + grey.Mean(0, 0.875, 1, 1) + grey.Mean(0, 0, 0.125, 1) + grey.Mean(0.875, 0, 1, 1)) /
      4;
  const double centre = grey.Mean(0.4, 0.4, 0.6, 0.6);
  switch (c.Sweep) {
    case TSweep::DarkLeftLightRight:
      EXPECT_GT(grey.Mean(0.75, 0, 1, 1), grey.Mean(0, 0, 0.25, 1) + kMargin);
      break;
    case TSweep::DarkTopLeftLightBottomRight:
      EXPECT_GT(grey.Mean(0.75, 0.75, 1, 1), grey.Mean(0, 0, 0.25, 0.25) + kMargin);
      break;
    case TSweep::LightCentre:
      EXPECT_GT(centre, border + kMargin);
      break;
    case TSweep::DarkCentre:
      EXPECT_LT(centre + kMargin, border);
      break;
  }
}

INSTANTIATE_TEST_SUITE_P(Table, BuiltInMaskSweep, testing::ValuesIn(kSweeps),
                         [](const testing::TestParamInfo<TSweepCase>& info) { return std::string(info.param.Name); });

}  // namespace
}  // namespace corvelle
