// The real show over a folder of the user's own pictures: what reaches the screen against
// what the native core makes of the same files, and the built-in pictures when the folder
// has nothing to show.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <initializer_list>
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

// A file the decoder needs seconds for, within every limit on what a file may declare: a flat
// grey 10000 x 10000 picture in 190 progressive scans (the DC, then each AC coefficient on its
// own in three steps of precision). Each scan has the decoder go over every one of its 1.5
// million blocks once more, though the file holds little more than a bit per block. Written
// here, by hand, because libjpeg's encoder would itself take half a minute over it.
std::vector<uint8_t> SlowProgressiveJpeg() {
  constexpr int kSide = 10000;
  constexpr uint32_t kBlocks = uint32_t{(kSide + 7) / 8} * ((kSide + 7) / 8);
  std::vector<uint8_t> out;
  const auto put = [&](std::initializer_list<int> bytes) {
    for (int b : bytes) out.push_back(static_cast<uint8_t>(b));
  };
  const auto marker = [&](int code, const std::vector<uint8_t>& body) {
    put({0xFF, code, static_cast<int>((body.size() + 2) >> 8), static_cast<int>((body.size() + 2) & 0xFF)});
    out.insert(out.end(), body.begin(), body.end());
  };
  put({0xFF, 0xD8});
  std::vector<uint8_t> dqt(65, 1);
  dqt[0] = 0;
  marker(0xDB, dqt);
  marker(0xC2, {8, kSide >> 8, kSide & 0xFF, kSide >> 8, kSide & 0xFF, 1, 1, 0x11, 0});
  // DC table 0: category 0 alone, code "0". AC table 0: the end-of-band runs EOB0 to EOB14,
  // 4-bit codes 0000 to 1110 in that order.
  marker(0xC4, {0x00, 1,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,
                0,    0x10, 0,    0,    0,    15,   0,    0,    0,    0,    0,    0,    0,    0,    0,    0,   0,
                0,    0x00, 0x10, 0x20, 0x30, 0x40, 0x50, 0x60, 0x70, 0x80, 0x90, 0xA0, 0xB0, 0xC0, 0xD0, 0xE0});

  uint32_t bits = 0;
  int count = 0;
  const auto emit = [&](uint32_t value, int length) {
    for (int i = length - 1; i >= 0; --i) {
      bits = (bits << 1) | ((value >> i) & 1);
      if (++count == 8) {
        out.push_back(static_cast<uint8_t>(bits));
        if ((bits & 0xFF) == 0xFF) out.push_back(0);  // byte stuffing
        bits = 0;
        count = 0;
      }
    }
  };
  const auto flush = [&] {
    while (count != 0) emit(1, 1);
  };
  const auto scan = [&](int ss, int se, int ah, int al) {
    marker(0xDA, {1, 1, 0x00, static_cast<uint8_t>(ss), static_cast<uint8_t>(se), static_cast<uint8_t>(ah << 4 | al)});
    if (ss == 0) {
      for (uint32_t b = 0; b < kBlocks; ++b) emit(0, 1);  // every DC difference 0
    } else {
      // Every block's band is zero: runs of end-of-band, EOBn covering 2^n + its n extra bits.
      for (uint32_t left = kBlocks; left > 0;) {
        const uint32_t run = std::min<uint32_t>(left, 32767);
        int n = 0;
        while ((2u << n) <= run) ++n;
        emit(static_cast<uint32_t>(n), 4);
        emit(run - (1u << n), n);
        left -= run;
      }
    }
    flush();
  };
  scan(0, 0, 0, 0);
  for (int k = 1; k < 64; ++k) {
    scan(k, k, 0, 2);
    scan(k, k, 2, 1);
    scan(k, k, 1, 0);
  }
  put({0xFF, 0xD9});
  return out;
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

  // With the duration 0: one transition, then its picture stays.
  std::unique_ptr<WineProcess> StartShow(const std::wstring& folder, int32_t imageDuration = 0) {
    TSettings s;
    s.HideClock = true;
    s.ImageDuration = imageDuration;
    s.EffectSpeed = 10;
    RegWriteSettings(s);
    RegWriteString("PictureFolder", folder);
    return e2e::StartShow(4s);
  }
  static void End(WineProcess& show) { EndShow(show); }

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

// Two folders, one photograph in the first and two in the second. A show that changes every
// second puts a picture of each folder on screen. The shuffle's history is checked across runs
// that hold their first picture, where nothing depends on timing: a round of three pictures
// changes every few seconds, and the history is emptied whenever one ends, so a running show's
// file tells little. Three runs in turn show the three pictures, each one not shown before, and
// the file between them holds what was shown, under the library of these two folders.
TEST_F(FolderShowE2E, ShowsPicturesFromTwoFoldersAndKeepsTheirHistory) {
  const std::string second = base_ + "/Kamera";
  ASSERT_EQ(mkdir(second.c_str(), 0700), 0);
  const std::vector<uint8_t> files[] = {Photo("photo-01-water-drop.jpg"), Photo("photo-02-evening-glow.jpg"),
                                        Photo("photo-03-honey-bee.jpg")};
  const std::string paths[] = {folder_ + "/one.jpg", second + "/two.jpg", second + "/three.jpg"};
  for (int i = 0; i < 3; ++i) WriteFile(paths[i], files[i]);
  const char* prefix = std::getenv("WINEPREFIX");
  ASSERT_NE(prefix, nullptr);
  const char* user = std::getenv("USER");
  const std::string history =
      std::string(prefix) + "/drive_c/users/" + (user && *user ? user : "root") + "/AppData/Local/Corvelle/shown.bin";
  std::remove(history.c_str());
  RegWriteString("PictureFolder2", WindowsPath(second));

  auto show = StartShow(WindowsPath(folder_), 1);
  Screenshot shot = TakeScreenshot();
  std::vector<std::vector<uint8_t>> expected;
  for (const auto& file : files) expected.push_back(ExpectedOwn(file, TPictureKind::Jpeg, shot.width, shot.height));
  // Which of the three is on screen; -1 for none (a transition, the built-in pictures).
  const auto onScreen = [&](const Screenshot& s) {
    for (int i = 0; i < 3; ++i)
      if (s.rgb == expected[i]) return i;
    return -1;
  };
  bool seenFirst = false, seenSecond = false;
  for (const auto end = std::chrono::steady_clock::now() + 40s;
       !(seenFirst && seenSecond) && std::chrono::steady_clock::now() < end; Sleep(300ms)) {
    const int i = onScreen(shot);
    seenFirst = seenFirst || i == 0;
    seenSecond = seenSecond || i == 1 || i == 2;
    if (!(seenFirst && seenSecond)) shot = TakeScreenshot();
  }
  EXPECT_TRUE(seenFirst) << "the first folder's picture never came";
  EXPECT_TRUE(seenSecond) << "the second folder's pictures never came";
  End(*show);

  std::remove(history.c_str());
  std::vector<int> shown;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(testing::Message() << "run " << run + 1);
    auto held = StartShow(WindowsPath(folder_), 0);
    const int i = onScreen(TakeScreenshot());
    End(*held);
    ASSERT_GE(i, 0) << "the screen is none of the library's pictures";
    EXPECT_EQ(std::count(shown.begin(), shown.end(), i), 0) << paths[i] << " came again within its round";
    shown.push_back(i);
    if (run == 2) break;  // the round is complete: its history has begun again
    const std::vector<uint8_t> file = ReadFile(history);
    TShownHistory stored(TShownHistory::LibraryKey({WindowsPath(folder_), WindowsPath(second)}));
    ASSERT_TRUE(stored.Parse(file.data(), file.size())) << history;
    EXPECT_EQ(stored.Size(), shown.size());
    for (int k : shown) EXPECT_TRUE(stored.Contains(WindowsPath(paths[k]))) << paths[k];
  }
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

// One file of each format the program decodes itself, and a TIFF for the system's decoders,
// each stored its own way (lossy, 10 bits, alpha, sideways with an orientation tag): every
// one reaches the screen exactly as the native core makes it. The TIFF holds the same upright
// pixels as the lossless WebP, which stands in for it natively, where there is no WIC.
TEST_F(FolderShowE2E, EveryFormatReachesTheScreen) {
  const std::string photos = std::string(CORVELLE_SOURCE_DIR) + "/tests/fixtures/photo/";
  struct TFile {
    const char* fixture;
    const char* name;
    const char* expectedFrom;
    TPictureKind kind;
  };
  const TFile files[] = {
      {"webp-lossy.webp", "a.webp", "webp-lossy.webp", TPictureKind::Webp},
      {"heic-10bit.heic", "b.HEIC", "heic-10bit.heic", TPictureKind::Heic},
      {"avif-alpha.avif", "c.avif", "avif-alpha.avif", TPictureKind::Avif},
      {"tiff-orient6.tif", "d.tif", "webp-lossless.webp", TPictureKind::Webp},
  };
  for (const TFile& f : files) WriteFile(folder_ + "/" + f.name, ReadFile(photos + f.fixture));

  TSettings s;
  s.HideClock = true;
  s.ImageDuration = 1;
  s.EffectSpeed = 10;
  RegWriteSettings(s);
  RegWriteString("PictureFolder", WindowsPath(folder_));
  WineProcess show({ScrPath(), "/s"});
  ASSERT_TRUE(WaitForWindow(kShowWindow, 30s));
  std::vector<std::vector<uint8_t>> expected;
  std::vector<bool> seen(std::size(files), false);
  for (int tries = 0; tries < 150 && std::find(seen.begin(), seen.end(), false) != seen.end(); ++tries) {
    const Screenshot shot = TakeScreenshot();
    if (expected.empty())
      for (const TFile& f : files)
        expected.push_back(ExpectedOwn(ReadFile(photos + f.expectedFrom), f.kind, shot.width, shot.height));
    for (size_t i = 0; i < expected.size(); ++i)
      if (expected[i] == shot.rgb) seen[i] = true;
    Sleep(300ms);
  }
  for (size_t i = 0; i < std::size(files); ++i) EXPECT_TRUE(seen[i]) << files[i].name << " never shown as expected";
  End(show);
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

// Photographs cut short with an end-of-image marker appended, as broken cameras and copies
// leave them: refused like files that run out, never shown with a grey lower part.
TEST_F(FolderShowE2E, JpegsEndedEarlyByAnEndOfImageFallBackToTheBuiltInPictures) {
  const std::vector<uint8_t> photo = Photo("photo-01-water-drop.jpg");
  size_t sos = 2;
  while (sos + 3 < photo.size() && !(photo[sos] == 0xFF && photo[sos + 1] == 0xDA)) ++sos;
  ASSERT_LT(sos + 3, photo.size());
  const size_t afterScanHeader = sos + 2 + (size_t{photo[sos + 2]} << 8 | photo[sos + 3]);
  const auto endedAt = [&](size_t size) {
    std::vector<uint8_t> cut(photo.begin(), photo.begin() + static_cast<ptrdiff_t>(size));
    cut.push_back(0xFF);
    cut.push_back(0xD9);
    return cut;
  };
  WriteFile(folder_ + "/half.jpg", endedAt(photo.size() / 2));
  WriteFile(folder_ + "/scan-header-only.jpg", endedAt(afterScanHeader));
  auto show = StartShow(WindowsPath(folder_));
  EXPECT_TRUE(IsBuiltIn(TakeScreenshot()));
  End(*show);
}

TEST_F(FolderShowE2E, AMissingFolderFallsBackToTheBuiltInPictures) {
  auto show = StartShow(WindowsPath(folder_ + "/gone"));
  EXPECT_TRUE(IsBuiltIn(TakeScreenshot()));
  End(*show);
}

// While the first file decodes, the screen is covered, black, and the show takes its input:
// a key ends it at once. (Before, the window appeared only once the picture was decoded, and
// a key pressed meanwhile was lost.)
TEST_F(FolderShowE2E, WhileASlowFirstFileDecodesTheScreenIsBlackAndAKeyEndsTheShow) {
  WriteFile(folder_ + "/slow.jpg", SlowProgressiveJpeg());
  TSettings s;
  s.HideClock = true;
  RegWriteSettings(s);
  RegWriteString("PictureFolder", WindowsPath(folder_));
  WineProcess show({ScrPath(), "/s"});
  // However long Wine takes to start the program, the decode begins only once the window is
  // up: a second later the screen must be covered, black, and the decode still under way.
  ASSERT_TRUE(WaitForWindow(kShowWindow, 30s));
  Sleep(1000ms);
  bool viewable = false;
  for (const XWindow& w : TopLevelWindows(kShowWindow)) viewable = viewable || w.viewable;
  EXPECT_TRUE(viewable);
  const Screenshot shot = TakeScreenshot();
  EXPECT_EQ(std::count(shot.rgb.begin(), shot.rgb.end(), 0), static_cast<long>(shot.rgb.size()))
      << "the screen is covered, black, while the picture decodes";
  EXPECT_FALSE(show.WaitExit(0ms).has_value());
  Xdo("key a");
  EXPECT_EQ(show.WaitExit(1000ms), std::optional<int>(0)) << "a key during the load ends the show at once";
}

}  // namespace
}  // namespace corvelle::e2e
