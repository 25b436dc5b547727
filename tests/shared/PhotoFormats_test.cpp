// The photo formats beyond JPEG and PNG: WebP, HEIC and AVIF (every build), and on Windows
// TIFF, GIF and BMP through WIC. Every fixture is the same 48 x 32 picture of four coloured
// quadrants, stored in some way (sideways, mirrored, deeper, with alpha, animated): each
// must come out upright, with its colours.
#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/UserPicture.h"
#include "imaging/formats/DecodeLimits.h"
#include "imaging/formats/ExifOrientation.h"
#include "imaging/formats/HeifDecoder.h"
#include "imaging/formats/HevcSize.h"
#include "imaging/formats/JpegDecoder.h"
#include "imaging/formats/Rgba8.h"
#include "imaging/formats/WicDecoder.h"

namespace corvelle {
namespace {

std::vector<uint8_t> Photo(const std::string& name) {
  std::ifstream in(std::string(CORVELLE_FIXTURES_DIR) + "/photo/" + name, std::ios::binary);
  EXPECT_TRUE(in.good()) << name;
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

struct TRgb {
  int r, g, b;
};

// The upright picture's quadrants from the top left, as the fixture script paints them.
constexpr TRgb kQuadrants[4] = {{220, 40, 40}, {40, 200, 40}, {40, 40, 220}, {230, 220, 40}};

// The picture as the show fills a 48 x 32 screen with it: the upright picture itself.
// The fill keeps the picture's proportions: a picture left sideways (32 x 48) would come out
// cropped to a band, its quadrants wrong.
void Show(const std::vector<uint8_t>& file, TPictureKind kind, TFastDIB& dest, const TDecodeControl& cancel = {}) {
  TFastDIB work;
  TJpegFriend decoder;
  dest.Allocate(48, 32, 32);
  LoadUserPicture(file.data(), file.size(), kind, dest, decoder, work, cancel);
}

void Shown(const std::vector<uint8_t>& file, TPictureKind kind, const TDecodeControl& cancel = {}) {
  TFastDIB dest;
  Show(file, kind, dest, cancel);
}

// Pixel (x, y) counted from the top left: blue, green, red, the fourth byte.
const uint8_t* At(const TFastDIB& dib, int32_t x, int32_t y) {
  return dib.Row(dib.AbsHeight() - 1 - y) + 4 * x;
}

// Each quadrant's centre pixel within tolerance of its colour (scaled by alpha / 255), and the
// fourth byte 0 everywhere.
void ExpectUpright(const TFastDIB& dib, int tolerance, uint32_t alpha, const std::string& what) {
  ASSERT_EQ(dib.Width(), 48) << what;
  ASSERT_EQ(dib.AbsHeight(), 32) << what;
  const int32_t centres[4][2] = {{12, 8}, {36, 8}, {12, 24}, {36, 24}};
  for (int q = 0; q < 4; ++q) {
    const uint8_t* p = At(dib, centres[q][0], centres[q][1]);
    const TRgb want{OverBlack8(kQuadrants[q].r, alpha), OverBlack8(kQuadrants[q].g, alpha),
                    OverBlack8(kQuadrants[q].b, alpha)};
    EXPECT_NEAR(p[2], want.r, tolerance) << what << " quadrant " << q;
    EXPECT_NEAR(p[1], want.g, tolerance) << what << " quadrant " << q;
    EXPECT_NEAR(p[0], want.b, tolerance) << what << " quadrant " << q;
  }
  for (int32_t y = 0; y < 32; ++y)
    for (int32_t x = 0; x < 48; ++x) ASSERT_EQ(At(dib, x, y)[3], 0) << what;
}

struct TFixture {
  const char* file;
  const wchar_t* name;  // the name it is given in the folder
  int tolerance;        // 0 for lossless files
  uint32_t alpha;       // of every pixel
};

const TFixture kFixtures[] = {
    {"webp-lossy.webp", L"a.webp", 12, 255},
    {"webp-lossless.webp", L"a.WEBP", 0, 255},
    {"webp-alpha.webp", L"a.webp", 0, 128},     // colours at alpha 128 over black
    {"webp-animated.webp", L"a.webp", 0, 255},  // the first frame; the second is black
    {"webp-exif6.webp", L"a.webp", 0, 255},     // stored sideways, EXIF orientation 6
    {"heic-8bit.heic", L"a.heic", 12, 255},
    {"heic-10bit.heic", L"a.HEIF", 12, 255},
    {"avif-8bit.avif", L"a.avif", 12, 255},
    {"avif-10bit.avif", L"a.AVIF", 12, 255},
    {"avif-alpha.avif", L"a.avif", 12, 128},
    {"avif-irot270-exif6.avif", L"a.avif", 12, 255},  // irot and EXIF orientation 6: turned once
    {"avif-imir.avif", L"a.avif", 12, 255},
#ifdef _WIN32
    {"tiff-orient6.tif", L"a.tif", 0, 255},  // stored sideways with its orientation tag
    {"gif-upright.gif", L"a.gif", 0, 255},
    {"bmp-upright.bmp", L"a.bmp", 0, 255},
#endif
};

TEST(PhotoFormats, EveryFixtureComesOutUpright) {
  for (const TFixture& f : kFixtures) {
    const TPictureKind kind = PictureKindOfName(f.name);
    if (kind == TPictureKind::None) {  // HEIC, in a build without HEVC
      EXPECT_FALSE(HeicSupported()) << f.file;
      continue;
    }
    TFastDIB shown;
    Show(Photo(f.file), kind, shown);
    ExpectUpright(shown, f.tolerance, f.alpha, f.file);
  }
}

TEST(PhotoFormats, DeepPicturesAreReducedWithRounding) {
  // 10 bits: 1023 is 255; 2 is 0.498 of a level, 3 is 0.748; 512 is 127.6.
  const int cases[][2] = {{0, 0}, {2, 0}, {3, 1}, {512, 128}, {1020, 254}, {1022, 255}, {1023, 255}, {4000, 255}};
  for (const auto& c : cases) EXPECT_EQ(ReduceTo8(static_cast<uint32_t>(c[0]), 10), c[1]) << c[0];
  EXPECT_EQ(ReduceTo8(2048, 12), 128);  // 127.53
  EXPECT_EQ(ReduceTo8(2047, 12), 127);  // 127.47
  // Over black: colour times alpha, rounded once from the deep values.
  EXPECT_EQ(OverBlackTo8(1023, 1023, 10), 255);
  EXPECT_EQ(OverBlackTo8(1023, 0, 10), 0);
  EXPECT_EQ(OverBlackTo8(1023, 512, 10), 128);
  EXPECT_EQ(OverBlackTo8(512, 512, 10), 64);  // 63.9
  EXPECT_EQ(OverBlack8(255, 128), 128);
  EXPECT_EQ(OverBlack8(220, 128), 110);  // 110.43
}

// Every shorter copy of a file is refused (or, where the cut only takes bytes the picture does
// not need, shown) and never read beyond its end; so is a copy with bytes overwritten.
TEST(PhotoFormats, TruncatedAndDamagedCopiesNeverCrash) {
  for (const TFixture& f : kFixtures) {
    const std::vector<uint8_t> file = Photo(f.file);
    const TPictureKind kind = PictureKindOfName(f.name);
    int refused = 0;
    for (size_t n = 0; n < file.size(); n += (n < 64 ? 1 : 7)) {
      // A copy of its own, so that the sanitizers see a read past the cut.
      const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<ptrdiff_t>(n));
      try {
        Shown(part, kind);
      } catch (const Exception&) {
        ++refused;
      }
    }
    EXPECT_GT(refused, 0) << f.file;
    for (size_t at = 0; at < file.size(); at += 5) {
      std::vector<uint8_t> damaged = file;
      for (size_t i = at; i < std::min(file.size(), at + 4); ++i) damaged[i] ^= 0xA5;
      try {
        Shown(damaged, kind);
      } catch (const Exception&) {
      }
    }
  }
}

// A file cut anywhere in its first kilobyte is refused: each format's complete files only.
TEST(PhotoFormats, AFileEndingEarlyIsRefused) {
  for (const char* name : {"webp-lossy.webp", "webp-lossless.webp", "heic-8bit.heic", "avif-8bit.avif"}) {
    const std::vector<uint8_t> file = Photo(name);
    const std::wstring wname(name, name + std::string(name).size());
    for (size_t cut : {size_t{12}, file.size() / 2, file.size() - 1}) {
      const std::vector<uint8_t> part(file.begin(), file.begin() + static_cast<ptrdiff_t>(cut));
      EXPECT_THROW(Shown(part, PictureKindOfName(wname)), Exception) << name << " cut at " << cut;
    }
  }
}

TEST(PhotoFormats, AFileThatIsNotWhatItsNameSaysIsRefused) {
  struct Case {
    const char* file;
    TPictureKind kind;
  };
  const Case cases[] = {
      {"heic-8bit.heic", TPictureKind::Avif},  {"avif-8bit.avif", TPictureKind::Heic},
      {"webp-lossy.webp", TPictureKind::Heic}, {"heic-8bit.heic", TPictureKind::Webp},
      {"avif-8bit.avif", TPictureKind::Webp},  {"webp-lossless.webp", TPictureKind::Png},
      {"heic-8bit.heic", TPictureKind::Jpeg},  {"gif-upright.gif", TPictureKind::Webp},
      {"bmp-upright.bmp", TPictureKind::Avif},
  };
  for (const Case& c : cases) EXPECT_THROW(Shown(Photo(c.file), c.kind), Exception) << c.file;
#ifdef _WIN32
  // WIC would read each of these by its content; the name decides.
  EXPECT_THROW(Shown(Photo("gif-upright.gif"), PictureKindOfName(L"a.tif")), Exception);
  EXPECT_THROW(Shown(Photo("bmp-upright.bmp"), PictureKindOfName(L"a.gif")), Exception);
  EXPECT_THROW(Shown(Photo("tiff-orient6.tif"), PictureKindOfName(L"a.bmp")), Exception);
#endif
}

// Offsets of a four-letter box or chunk type in a file.
size_t Find(const std::vector<uint8_t>& file, const char* type) {
  for (size_t i = 0; i + 4 <= file.size(); ++i)
    if (std::equal(type, type + 4, file.begin() + static_cast<ptrdiff_t>(i))) return i;
  ADD_FAILURE() << type;
  return 0;
}

void PutBigEndian32(std::vector<uint8_t>& v, size_t at, uint32_t x) {
  v[at] = uint8_t(x >> 24), v[at + 1] = uint8_t(x >> 16), v[at + 2] = uint8_t(x >> 8), v[at + 3] = uint8_t(x);
}

TEST(PhotoFormats, PicturesDeclaringMoreThanTheBudgetAreRefusedFromTheirHeaders) {
  // WebP lossless: 14 bits each side minus one, after the signature byte 0x2F.
  std::vector<uint8_t> webp = Photo("webp-lossless.webp");
  const size_t vp8l = Find(webp, "VP8L") + 8;
  ASSERT_EQ(webp[vp8l], 0x2F);
  const uint32_t bits = (16000u - 1) | (16000u - 1) << 14 | (uint32_t{webp[vp8l + 4]} & 0xF0u) << 24;
  for (int i = 0; i < 4; ++i) webp[vp8l + 1 + i] = static_cast<uint8_t>(bits >> (8 * i));
  // HEIF: the spatial extent properties (of the grid and its tiles in the HEIC file), 20000 x
  // 20000.
  std::vector<uint8_t> heic = Photo("heic-8bit.heic"), avif = Photo("avif-8bit.avif");
  for (std::vector<uint8_t>* f : {&heic, &avif})
    for (size_t at = Find(*f, "ispe"); at + 16 <= f->size(); ++at)
      if (std::equal(f->begin() + static_cast<ptrdiff_t>(at), f->begin() + static_cast<ptrdiff_t>(at) + 4, "ispe")) {
        PutBigEndian32(*f, at + 8, 20000);
        PutBigEndian32(*f, at + 12, 20000);
      }
  const std::pair<std::vector<uint8_t>*, TPictureKind> cases[] = {
      {&webp, TPictureKind::Webp}, {&heic, TPictureKind::Heic}, {&avif, TPictureKind::Avif}};
  for (const auto& [file, kind] : cases) {
    if (kind == TPictureKind::Heic && !HeicSupported()) continue;
    TFastDIB dest, work;
    TJpegFriend decoder;
    dest.Allocate(48, 32, 32);
    try {
      LoadUserPicture(file->data(), file->size(), kind, dest, decoder, work);
      ADD_FAILURE() << "shown: " << static_cast<int>(kind);
    } catch (const Exception& e) {
      EXPECT_NE(std::string(e.what()).find("refused"), std::string::npos) << e.what();
    }
    EXPECT_FALSE(work.HasStorage());  // no pixel memory was taken for it
  }
}

// A HEVC stream allocates its pictures at the size of its parameter set, whatever the file's
// size properties say: that size is read, and held to the budget as well.
TEST(PhotoFormats, HevcStreamSizesAreReadFromTheirParameterSets) {
  const std::vector<uint8_t> heic = Photo("heic-8bit.heic");
  EXPECT_EQ(LargestHevcPicture(heic.data(), heic.size()), 64 * 64);  // the grid's one tile
  const std::vector<uint8_t> avif = Photo("avif-8bit.avif");
  EXPECT_EQ(LargestHevcPicture(avif.data(), avif.size()), 0);
  for (size_t n = 0; n < heic.size(); ++n) {
    const std::vector<uint8_t> part(heic.begin(), heic.begin() + static_cast<ptrdiff_t>(n));
    const int64_t picture = LargestHevcPicture(part.data(), part.size());
    EXPECT_TRUE(picture == -1 || picture == 0 || picture == 64 * 64) << n;
  }
  // A grid's canvas, which libheif allocates at the size its description says, whatever the
  // size properties: 20000 x 20000 in 16-bit fields.
  std::vector<uint8_t> grid = heic;
  const size_t idat = Find(grid, "idat") + 4;
  grid[idat + 4] = 0x4E, grid[idat + 5] = 0x20, grid[idat + 6] = 0x4E, grid[idat + 7] = 0x20;
  EXPECT_EQ(LargestHevcPicture(grid.data(), grid.size()), int64_t{20000} * 20000);
  TFastDIB dest, work;
  TJpegFriend decoder;
  dest.Allocate(8, 8, 32);
  EXPECT_THROW(LoadUserPicture(grid.data(), grid.size(), TPictureKind::Heic, dest, decoder, work), Exception);
  // Files whose streams or grids declare far more than their size properties (found by
  // fuzzing: a kilobyte asking for gigabytes) are replayed from tests/fuzz/crashes/.
}

TEST(PhotoFormats, PngExifChunkTurnsThePictureUpright) {
  // The EXIF chunk (eXIf) comes before the image data; one after it is not read.
  const std::vector<uint8_t> tiff = {'I', 'I', 42, 0, 8, 0, 0, 0, 1, 0, 0x12, 0x01, 3,
                                     0,   1,   0,  0, 0, 6, 0, 0, 0, 0, 0,    0,    0};
  const std::vector<uint8_t> head = {0x89, 'P', 'N', 'G', 0x0D, 0x0A, 0x1A, 0x0A, 0, 0, 0, 13, 'I', 'H', 'D', 'R', 0,
                                     0,    0,   0,   0,   0,    0,    0,    0,    0, 0, 0, 0,  0,   0,   0,   0};
  const auto chunk = [&](const std::string& type, const std::vector<uint8_t>& body) {
    std::vector<uint8_t> c(12 + body.size());  // the CRC at the end, not checked by this reader
    PutBigEndian32(c, 0, static_cast<uint32_t>(body.size()));
    std::copy(type.begin(), type.end(), c.begin() + 4);
    std::copy(body.begin(), body.end(), c.begin() + 8);
    return c;
  };
  const auto join = [](std::initializer_list<std::vector<uint8_t>> parts) {
    std::vector<uint8_t> out;
    for (const auto& p : parts)
      for (uint8_t b : p) out.push_back(b);
    return out;
  };
  const std::vector<uint8_t> exif = chunk("eXIf", tiff), idat = chunk("IDAT", {1, 2, 3});
  const std::vector<uint8_t> before = join({head, exif, idat}), after = join({head, idat, exif});
  EXPECT_EQ(PngExifOrientation(before.data(), before.size()), 6);
  EXPECT_EQ(PngExifOrientation(after.data(), after.size()), 1);
  for (size_t n = 0; n < before.size(); ++n) EXPECT_LE(PngExifOrientation(before.data(), n), 6);
  EXPECT_EQ(PngExifOrientation(tiff.data(), tiff.size()), 1);  // not a PNG
}

TEST(PhotoFormats, ADecodeToldToStopStopsWithCancelled) {
  for (const TFixture& f : kFixtures) {
    if (PictureKindOfName(f.name) == TPictureKind::None) continue;  // HEIC without HEVC
    const std::vector<uint8_t> file = Photo(f.file);
    std::atomic<bool> stop{true};
    EXPECT_THROW(Shown(file, PictureKindOfName(f.name), TDecodeControl{&stop}), TDecodeAbandoned) << f.file;
    stop = false;
    Shown(file, PictureKindOfName(f.name), TDecodeControl{&stop});
  }
}

TEST(PictureKindOfName, EveryFormatBuiltIn) {
  struct Case {
    const wchar_t* name;
    TPictureKind kind;
  };
  const Case cases[] = {
      {L"a.webp", TPictureKind::Webp},
      {L"A.WebP", TPictureKind::Webp},
      {L"a.avif", TPictureKind::Avif},
      {L"a.heic", HeicSupported() ? TPictureKind::Heic : TPictureKind::None},
      {L"a.HEIF", HeicSupported() ? TPictureKind::Heic : TPictureKind::None},
      {L"a.hif", HeicSupported() ? TPictureKind::Heic : TPictureKind::None},
      {L"a.webp.txt", TPictureKind::None},
      {L"webp", TPictureKind::None},
      {L"a.avi", TPictureKind::None},
      {L"a.heics", TPictureKind::None},
  };
  for (const Case& c : cases) EXPECT_EQ(PictureKindOfName(c.name), c.kind) << std::wstring(c.name).size();
}

#ifdef _WIN32
TEST(WicDecoder, ExtensionsComeFromTheMachinesDecodersLessTheProgramsOwn) {
  const std::vector<std::wstring>& e = WicExtensions();
  std::string listed;
  for (const std::wstring& x : e) listed += std::string(x.begin(), x.end()) + " ";
  for (const wchar_t* wanted : {L".tif", L".tiff", L".gif", L".bmp"})
    EXPECT_NE(std::find(e.begin(), e.end(), wanted), e.end()) << listed;
  for (const wchar_t* own : {L".jpg", L".jpeg", L".png", L".webp", L".heic", L".avif"})
    EXPECT_EQ(std::find(e.begin(), e.end(), own), e.end());
  EXPECT_EQ(&WicExtensions(), &e);  // asked once
  EXPECT_EQ(PictureKindOfName(L"a.jpg"), TPictureKind::Jpeg);
  EXPECT_GE(static_cast<int>(PictureKindOfName(L"A.TIF")), static_cast<int>(TPictureKind::Wic));
}
#else
TEST(WicDecoder, NativelyThereIsNone) {
  EXPECT_TRUE(WicExtensions().empty());
  EXPECT_EQ(PictureKindOfName(L"a.tif"), TPictureKind::None);
  EXPECT_EQ(PictureKindOfName(L"a.gif"), TPictureKind::None);
}
#endif

}  // namespace
}  // namespace corvelle
