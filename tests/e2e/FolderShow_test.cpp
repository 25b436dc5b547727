// The real show over a folder of the user's own pictures: what reaches the screen against
// what the native core makes of the same files, and the built-in pictures when the folder
// has nothing to show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <memory>

#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include "Harness.h"

#include <jpeglib.h>

#include "imaging/FillPicture.h"
#include "imaging/PictureLoader.h"
#include "imaging/UserPicture.h"
#include "show/ShownHistory.h"

namespace corvelle::e2e {
namespace {

constexpr const char* kShowWindow = "Corvelle Screensaver";

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& data) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

std::vector<uint8_t> Photo(const char* name) {
  return ReadFile(std::string(CORVELLE_SOURCE_DIR) + "/resources/photos/" + name);
}

// A JPEG with an EXIF block that says how to turn it upright (little-endian TIFF, one entry).
std::vector<uint8_t> WithOrientation(const std::vector<uint8_t>& jpeg, uint8_t orientation) {
  const uint8_t tiff[] = {'I', 'I', 42, 0, 8, 0,           0, 0, 1, 0, 0x12, 0x01, 3,
                          0,   1,   0,  0, 0, orientation, 0, 0, 0, 0, 0,    0,    0};
  const size_t length = 2 + 6 + sizeof tiff;
  std::vector<uint8_t> out(jpeg.begin(), jpeg.begin() + 2);
  out.insert(out.end(), {0xFF, 0xE1, uint8_t(length >> 8), uint8_t(length), 'E', 'x', 'i', 'f', 0, 0});
  out.insert(out.end(), std::begin(tiff), std::end(tiff));
  out.insert(out.end(), jpeg.begin() + 2, jpeg.end());
  return out;
}

// A portrait photograph stored as a camera held sideways stores it: the upright picture (the
// middle 576 x 768 of a built-in landscape) turned counter-clockwise, with EXIF orientation 6,
// which says to turn it clockwise for showing.
std::vector<uint8_t> SidewaysPortrait() {
  const std::vector<uint8_t> photo = Photo("photo-00-castle-maintenon.jpg");
  TJpegFriend decoder;
  decoder.LoadFromMemory(photo.data(), photo.size());
  TFastDIB decoded, upright, stored;
  decoded.LoadFromBitmapHandle(decoder.Bitmap());
  OrientCrop(decoded, 1, TCropRect{224, 0, 576, 768}, upright);
  OrientCrop(upright, 8, TCropRect{0, 0, 768, 576}, stored);

  jpeg_compress_struct info{};
  jpeg_error_mgr err{};
  info.err = jpeg_std_error(&err);
  jpeg_create_compress(&info);
  unsigned char* buffer = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&info, &buffer, &size);
  info.image_width = 768;
  info.image_height = 576;
  info.input_components = 3;
  info.in_color_space = JCS_RGB;
  jpeg_set_defaults(&info);
  jpeg_set_quality(&info, 92, TRUE);
  jpeg_start_compress(&info, TRUE);
  std::vector<uint8_t> line(768 * 3);
  while (info.next_scanline < info.image_height) {
    const uint8_t* row = stored.Row(575 - static_cast<int32_t>(info.next_scanline));
    for (int x = 0; x < 768; ++x) {
      line[3 * x] = row[4 * x + 2];
      line[3 * x + 1] = row[4 * x + 1];
      line[3 * x + 2] = row[4 * x];
    }
    JSAMPROW rows[1] = {line.data()};
    jpeg_write_scanlines(&info, rows, 1);
  }
  jpeg_finish_compress(&info);
  std::vector<uint8_t> jpeg(buffer, buffer + size);
  jpeg_destroy_compress(&info);
  std::free(buffer);
  return WithOrientation(jpeg, 6);
}

std::vector<uint8_t> ExpectedOwn(const std::vector<uint8_t>& file, TPictureKind kind, int width, int height) {
  TJpegFriend decoder;
  TFastDIB decodeBuffer, frame;
  frame.Allocate(width, height, 32);
  LoadUserPicture(file.data(), file.size(), kind, frame, decoder, decodeBuffer);
  return FrameRgb(frame);
}

bool IsBuiltIn(const Screenshot& shot) {
  static std::vector<std::vector<uint8_t>> expected;
  if (expected.empty())
    for (int i = 0; i < PictureCount; ++i) {
      TJpegFriend decoder;
      TFastDIB decodeBuffer, frame;
      frame.Allocate(shot.width, shot.height, 32);
      LoadPicture(i, frame, decoder, decodeBuffer);
      expected.push_back(FrameRgb(frame));
    }
  for (const auto& e : expected)
    if (e == shot.rgb) return true;
  return false;
}

class FolderShowE2E : public testing::Test {
 protected:
  void SetUp() override {
    RegDeleteSettings();
    char pattern[] = "/tmp/corvelle-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    base_ = pattern;
    // A folder name no ANSI code page spells whole.
    folder_ = base_ + "/Fotos \xC3\xBC \xE6\x97\xA5\xE6\x9C\xAC";
    ASSERT_EQ(mkdir(folder_.c_str(), 0700), 0);
  }
  void TearDown() override {
    RegDeleteSettings();
    e2e::Run("rm -rf " + Quote(base_));
  }

  std::unique_ptr<WineProcess> StartShow(const std::wstring& folder) {
    TSettings s;
    s.HideClock = true;
    s.ImageDuration = 0;  // one transition, then the second picture stays
    s.EffectSpeed = 10;
    RegWriteSettings(s);
    RegWriteString("PictureFolder", folder);
    auto show = std::make_unique<WineProcess>(std::vector<std::string>{ScrPath(), "/s"});
    EXPECT_TRUE(WaitForWindow(kShowWindow, 30s));
    Sleep(4s);
    return show;
  }
  static void End(WineProcess& show) {
    Xdo("key Escape");
    EXPECT_EQ(show.WaitExit(15s), std::optional<int>(0));
  }

  std::string base_, folder_;
};

TEST_F(FolderShowE2E, ShowsOneOfTheFolderPicturesFilledAndCropped) {
  // A landscape photograph that its EXIF turns into a portrait, another one as it is, and one
  // in a subfolder under an upper-case name.
  const std::vector<uint8_t> portrait = WithOrientation(Photo("photo-00-castle-maintenon.jpg"), 6);
  const std::vector<uint8_t> landscape = Photo("photo-01-water-drop.jpg");
  const std::vector<uint8_t> third = WithOrientation(Photo("photo-02-evening-glow.jpg"), 3);
  WriteFile(folder_ + "/portrait.jpg", portrait);
  WriteFile(folder_ + "/landscape.jpeg", landscape);
  ASSERT_EQ(mkdir((folder_ + "/sub").c_str(), 0700), 0);
  WriteFile(folder_ + "/sub/THIRD.JPG", third);
  WriteFile(folder_ + "/notes.txt", {'h', 'i'});

  auto show = StartShow(WindowsPath(folder_));
  const Screenshot shot = TakeScreenshot();
  int matched = -1;
  const std::vector<const std::vector<uint8_t>*> files = {&portrait, &landscape, &third};
  for (size_t i = 0; i < files.size(); ++i)
    if (ExpectedOwn(*files[i], TPictureKind::Jpeg, shot.width, shot.height) == shot.rgb) matched = static_cast<int>(i);
  EXPECT_GE(matched, 0) << "the screen is none of the folder's pictures filled to it";
  End(*show);
}

// Two folders of one photograph each: the show's two pictures are one of each (two in a row
// always differ), the screen holds one of them, and the shuffle's history in the local
// application data records both under the library of these two folders.
TEST_F(FolderShowE2E, ShowsPicturesFromTwoFoldersAndKeepsTheirHistory) {
  const std::string second = base_ + "/Kamera";
  ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
  const std::vector<uint8_t> one = Photo("photo-01-water-drop.jpg");
  const std::vector<uint8_t> two = Photo("photo-02-evening-glow.jpg");
  WriteFile(folder_ + "/one.jpg", one);
  WriteFile(second + "/two.jpg", two);
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr);
  const char* user = std::getenv("USER");
  const std::string history =
      std::string(prefix) + "/drive_c/users/" + (user && *user ? user : "root") + "/AppData/Local/Corvelle/shown.bin";
  std::remove(history.c_str());

  RegWriteString("PictureFolder2", WindowsPath(second));
  auto show = StartShow(WindowsPath(folder_));
  const Screenshot shot = TakeScreenshot();
  EXPECT_TRUE(ExpectedOwn(one, TPictureKind::Jpeg, shot.width, shot.height) == shot.rgb ||
              ExpectedOwn(two, TPictureKind::Jpeg, shot.width, shot.height) == shot.rgb)
      << "the screen is neither folder's picture";
  End(*show);

  const std::vector<uint8_t> file = ReadFile(history);
  TShownHistory shown(TShownHistory::LibraryKey({WindowsPath(folder_), WindowsPath(second)}));
  ASSERT_TRUE(shown.Parse(file.data(), file.size())) << history;
  EXPECT_EQ(shown.Size(), 2u);
  EXPECT_TRUE(shown.Contains(WindowsPath(folder_ + "/one.jpg")));
  EXPECT_TRUE(shown.Contains(WindowsPath(second + "/two.jpg")));
}

TEST_F(FolderShowE2E, APortraitPhotoFillsTheScreenUpright) {
  const std::vector<uint8_t> portrait = SidewaysPortrait();
  WriteFile(folder_ + "/upright.jpg", portrait);
  auto show = StartShow(WindowsPath(folder_));
  const Screenshot shot = TakeScreenshot();
  EXPECT_EQ(ExpectedOwn(portrait, TPictureKind::Jpeg, shot.width, shot.height), shot.rgb);
  if (const char* dir = std::getenv("CORVELLE_DOCS_DIR"))
    SaveJpeg(shot, std::string(dir) + "/show-own-portrait.jpg", 800);
  End(*show);
}

TEST_F(FolderShowE2E, BrokenFilesFallBackToTheBuiltInPictures) {
  const std::vector<uint8_t> photo = Photo("photo-01-water-drop.jpg");
  WriteFile(folder_ + "/empty.jpg", {});
  WriteFile(folder_ + "/cut.jpg", std::vector<uint8_t>(photo.begin(), photo.begin() + 2000));
  WriteFile(folder_ + "/not-a-png.png", photo);
  auto show = StartShow(WindowsPath(folder_));
  EXPECT_TRUE(IsBuiltIn(TakeScreenshot()));
  End(*show);
}

TEST_F(FolderShowE2E, AMissingFolderFallsBackToTheBuiltInPictures) {
  auto show = StartShow(WindowsPath(folder_ + "/gone"));
  EXPECT_TRUE(IsBuiltIn(TakeScreenshot()));
  End(*show);
}

}  // namespace
}  // namespace corvelle::e2e
