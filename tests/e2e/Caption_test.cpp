// The caption on the real show's screen: an own photograph's date and folder, a built-in
// one's credit, in the lower left corner at the session's DPI (96 here, 192 in a run of its
// own); and with it off, the screen exactly as the show has always drawn it.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include "Harness.h"
#include "base/DpiScale.h"
#include "imaging/PictureLoader.h"
#include "imaging/UserPicture.h"
#include "tests/shared/ExifBlock.h"

namespace corvelle::e2e {
namespace {

std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

int32_t SessionDpi() {
  const char* dpi = std::getenv("CORVELLE_EXPECT_DPI");
  return dpi ? std::atoi(dpi) : 96;
}

std::vector<uint8_t> ExpectedOwn(const std::vector<uint8_t>& file, int width, int height) {
  TJpegFriend decoder;
  TFastDIB decodeBuffer, frame;
  frame.Allocate(width, height, 32);
  LoadUserPicture(file.data(), file.size(), TPictureKind::Jpeg, frame, decoder, decodeBuffer);
  return FrameRgb(frame);
}

// Where a screenshot differs from the picture expected under it.
struct Differences {
  int count = 0, green = 0, minX = 1 << 30, maxX = -1, minY = 1 << 30;
};
Differences Compare(const Screenshot& shot, const std::vector<uint8_t>& expected, int fromX, int toX) {
  Differences d;
  for (int y = 0; y < shot.height; ++y)
    for (int x = fromX; x < toX; ++x) {
      const uint8_t* p = shot.Pixel(x, y);
      if (std::equal(p, p + 3, expected.begin() + (static_cast<ptrdiff_t>(y) * shot.width + x) * 3)) continue;
      ++d.count;
      if (p[0] == 0 && p[1] == 255 && p[2] == 0) ++d.green;
      d.minX = std::min(d.minX, x), d.maxX = std::max(d.maxX, x), d.minY = std::min(d.minY, y);
    }
  return d;
}

class CaptionE2E : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteSettings();
    char pattern[] = "/tmp/corvelle-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    folder_ = base_ + "/Holidays in Brittany";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  }
  void TearDown() override {
    RegDeleteSettings();
    e2e::Run("rm -rf " + Quote(base_));
  }

  // One transition at the fastest speed, then the picture stays. `caption` is how the
  // ShowCaption value is stored: a REG_DWORD, a REG_SZ "1" (of the wrong type), or none.
  std::unique_ptr<WineProcess> StartShow(const TSettings& settings, const std::string& caption, bool ownFolder) {
    TSettings s = settings;
    s.ImageDuration = 0;
    s.EffectSpeed = 10;
    RegWriteSettings(s);
    if (ownFolder) RegWriteString("PictureFolder", WindowsPath(folder_));
    if (!caption.empty())
      e2e::Run("wine reg add 'HKEY_CURRENT_USER\\Software\\CorvelleScrSaver' /v ShowCaption " + caption +
               " /f >/dev/null 2>&1");
    return e2e::StartShow(4s);
  }
  static void End(WineProcess& show) { EndShow(show); }

  std::string base_, folder_;
};

// A photograph that says when it was taken: its date and its folder's name in green glyphs
// in the lower left corner, in the band of the clock's scaled height, ending well before the
// clock's room; everything else is the photograph exactly.
TEST_F(CaptionE2E, AnOwnPhotographShowsTheDayItWasTakenAndItsFolder) {
  const std::vector<uint8_t> photo =
      testutil::JpegWithExif(ReadBytes(std::string(CORVELLE_SOURCE_DIR) + "/resources/photos/photo-03-honey-bee.jpg"),
                             testutil::TExifBuilder().Exif(0x9003, "2024:07:14 16:20:00").Tiff());
  WriteBytes(folder_ + "/bee.jpg", photo);
  auto show = StartShow(TSettings{}, "/t REG_DWORD /d 1", true);
  const Screenshot shot = TakeScreenshot();
  if (const char* dir = std::getenv("CORVELLE_DOCS_DIR"); dir && SessionDpi() == 96)
    SaveJpeg(shot, std::string(dir) + "/show-caption.jpg", 800);
  const int32_t dpi = SessionDpi(), font = ScaleForDpi(35, dpi), clockRoom = ScaleForDpi(320, dpi);
  const std::vector<uint8_t> expected = ExpectedOwn(photo, shot.width, shot.height);
  const Differences caption = Compare(shot, expected, 0, shot.width - clockRoom);
  EXPECT_GE(caption.minY, shot.height - font) << "drawn above the clock's row";
  EXPECT_LE(caption.minX, font) << "not at the left edge";
  EXPECT_GT(caption.green, 20 * font / 35) << "no caption in the clock's green";
  // "7/14/2024 - Holidays in Brittany" at its font: about 16 characters' width at least.
  EXPECT_GT(caption.maxX - caption.minX, 8 * font);
  End(*show);
}

// A built-in picture: its credit in the lower left corner, the picture exact above it.
TEST_F(CaptionE2E, ABuiltInPhotographShowsItsCredit) {
  TSettings s;
  s.HideClock = true;
  auto show = StartShow(s, "/t REG_DWORD /d 1", false);
  const Screenshot shot = TakeScreenshot();
  const int32_t font = ScaleForDpi(35, SessionDpi());
  const Screenshot above = Crop(shot, 0, 0, shot.width, shot.height - font);
  int matched = -1;
  for (int i = 0; i < PictureCount && matched < 0; ++i) {
    TJpegFriend decoder;
    TFastDIB decodeBuffer, frame;
    frame.Allocate(shot.width, shot.height, 32);
    LoadPicture(i, frame, decoder, decodeBuffer);
    const std::vector<uint8_t> rgb = FrameRgb(frame);
    if (std::equal(above.rgb.begin(), above.rgb.end(), rgb.begin())) {
      matched = i;
      const Differences credit = Compare(shot, rgb, 0, shot.width);
      EXPECT_GT(credit.green, 20 * font / 35) << "no credit on picture " << i;
      EXPECT_LE(credit.minX, font);
    }
  }
  EXPECT_GE(matched, 0) << "above the caption's band the screen is no built-in picture";
  End(*show);
}

// Off, stored as 0 or of the wrong type: the screen is exactly the photograph, as it always was.
TEST_F(CaptionE2E, OffTheScreenIsExactlyThePicture) {
  const std::vector<uint8_t> photo =
      ReadBytes(std::string(CORVELLE_SOURCE_DIR) + "/resources/photos/photo-05-colorful-cups.jpg");
  WriteBytes(folder_ + "/cups.jpg", photo);
  TSettings s;
  s.HideClock = true;
  for (const char* stored : {"/t REG_DWORD /d 0", "/t REG_SZ /d 1"}) {
    SCOPED_TRACE(stored);
    auto show = StartShow(s, stored, true);
    const Screenshot shot = TakeScreenshot();
    EXPECT_TRUE(shot.rgb == ExpectedOwn(photo, shot.width, shot.height));
    End(*show);
  }
}

}  // namespace
}  // namespace corvelle::e2e
