// The show over a folder of the user's own pictures, in-process: real files in the prefix's
// temporary folder, the controller driven by hand as in SlideShow_test.
#include <gtest/gtest.h>
#include <png.h>
#include <windows.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <set>
#include <string>
#include <vector>

#include "base/Random.h"
#include "imaging/PictureLoader.h"
#include "imaging/UserPicture.h"
#include "shell/Settings.h"
#include "show/ShownHistory_win32.h"
#include "show/ufmMain.h"
#include "tests/windows/TestSupport.h"
#include "ui/Application.h"

namespace corvelle {
namespace {

constexpr int32_t kW = 160, kH = 120;

std::vector<uint8_t> BuiltIn(int32_t index) {
  return CataloguePicture(index, kW, kH);
}

// A PNG of w x h whose colour shows where each pixel came from.
std::vector<uint8_t> Png(uint32_t w, uint32_t h, uint8_t tint) {
  std::vector<uint8_t> rgb(size_t{w} * h * 3);
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x) {
      uint8_t* p = &rgb[(size_t{y} * w + x) * 3];
      p[0] = static_cast<uint8_t>(x * 255 / w);
      p[1] = static_cast<uint8_t>(y * 255 / h);
      p[2] = tint;
    }
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = w;
  image.height = h;
  image.format = PNG_FORMAT_RGB;
  png_alloc_size_t size = 0;
  png_image_write_to_memory(&image, nullptr, &size, 0, rgb.data(), 0, nullptr);
  std::vector<uint8_t> out(size);
  png_image_write_to_memory(&image, out.data(), &size, 0, rgb.data(), 0, nullptr);
  out.resize(size);
  return out;
}

// What the show makes of a file's bytes at the test's screen size.
std::vector<uint8_t> Shown(const std::vector<uint8_t>& data, TPictureKind kind) {
  TJpegFriend decoder;
  TFastDIB decodeBuffer, out;
  out.Allocate(kW, kH, 32);
  LoadUserPicture(data.data(), data.size(), kind, out, decoder, decodeBuffer);
  return Bytes(out);
}

class FolderShow : public testing::Test {
 protected:
  void SetUp() override {
    Application.Initialize();
    RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\CorvelleScrSaver");
    Settings = TSettings{};
    wchar_t temp[MAX_PATH];
    GetTempPathW(MAX_PATH, temp);
    // A name that no ANSI code page holds whole.
    root = std::wstring(temp) + L"corvelle Fotos \u00e9\u65e5\u672c " + std::to_wstring(GetCurrentProcessId());
    Remove(root);
    ASSERT_TRUE(CreateDirectoryW(root.c_str(), nullptr));
  }
  void TearDown() override {
    TForm::Free(form);
    Pump();
    Settings = TSettings{};
    Remove(root);
  }
  // Deletes a tree, long paths included.
  static void Remove(const std::wstring& path) {
    const std::wstring longPath = path.rfind(L"\\\\?\\", 0) == 0 ? path : L"\\\\?\\" + path;
    WIN32_FIND_DATAW data;
    const HANDLE find = FindFirstFileW((longPath + L"\\*").c_str(), &data);
    if (find != INVALID_HANDLE_VALUE) {
      do {
        const std::wstring name = data.cFileName;
        if (name == L"." || name == L"..") continue;
        const std::wstring child = longPath + L"\\" + name;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
          Remove(child);
        else
          DeleteFileW(child.c_str());
      } while (FindNextFileW(find, &data));
      FindClose(find);
    }
    RemoveDirectoryW(longPath.c_str());
  }
  void Put(const std::wstring& name, const std::vector<uint8_t>& data) {
    const std::wstring path = root + L"\\" + name;
    const HANDLE f =
        CreateFileW(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(f, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(f, data.data(), static_cast<DWORD>(data.size()), &written, nullptr);
    CloseHandle(f);
  }
  void Start(const std::wstring& folder, uint32_t seed = 1) {
    Settings.PictureFolder = folder;  // no stored value: the load keeps it
    form = TForm::New<TfmSlideShow>();
    form->Handle();
    RandSeed(seed);
    int32_t w = kW, h = kH;
    bool resize = true;
    form->FormCanResize(form, w, h, resize);
    ASSERT_TRUE(DeliverStart(form->Handle()));
  }
  // Starts the show and lets the worker's pictures come until its first transition runs.
  void StartAndWait(const std::wstring& folder, uint32_t seed = 1) {
    Start(folder, seed);
    ASSERT_TRUE(DeliverShowMessages([this] { return form->Transition != nullptr; })) << "no first transition";
  }
  // A change that waits for the folder's next picture happens once the worker delivers it.
  void Change() {
    form->ChangePicTimerTimer(&form->ChangePicTimer);
    ASSERT_TRUE(DeliverShowMessages([this] { return form->Transition != nullptr; })) << "no transition";
  }
  void Finish() {
    ASSERT_NE(form->Transition, nullptr);
    form->Transition->Aborted = true;
    form->Transition->Timer->Fire();
    Pump();
    ASSERT_EQ(form->Transition, nullptr);
  }

  std::wstring root;
  TfmSlideShow* form = nullptr;
};

// The shuffle's history in the local application data: its folder made when first needed,
// each save a whole file that replaces the last, no temporary file left behind.
TEST(ShownHistoryFile, IsKeptUnderTheLocalApplicationDataAndReplacedWhole) {
  wchar_t local[MAX_PATH] = {};
  ASSERT_GT(GetEnvironmentVariableW(L"LOCALAPPDATA", local, MAX_PATH), 0u);
  const std::wstring folder = std::wstring(local) + L"\\Corvelle";
  DeleteFileW((folder + L"\\shown.bin").c_str());
  RemoveDirectoryW(folder.c_str());
  TFileHistoryStore store;
  std::vector<uint8_t> data;
  EXPECT_FALSE(store.Load(1000, data));
  for (const std::vector<uint8_t>& saved : {std::vector<uint8_t>(300, 7), std::vector<uint8_t>{1, 2, 3}}) {
    store.Save(saved);
    ASSERT_TRUE(store.Load(1000, data));
    EXPECT_EQ(data, saved);
  }
  EXPECT_EQ(GetFileAttributesW((folder + L"\\shown.new").c_str()), INVALID_FILE_ATTRIBUTES);
  EXPECT_FALSE(store.Load(2, data));  // over the bound asked for
}

TEST_F(FolderShow, ShowsTheFolderPicturesFilledNeverTwiceInARow) {
  const std::vector<std::vector<uint8_t>> files = {Png(90, 160, 10), Png(300, 100, 120), Png(64, 64, 250)};
  Put(L"portrait.png", files[0]);
  Put(L"wide.PNG", files[1]);
  CreateDirectoryW((root + L"\\sub \u00fc").c_str(), nullptr);
  Put(L"sub \u00fc\\square.png", files[2]);
  Put(L"readme.txt", {1, 2, 3});
  std::vector<std::vector<uint8_t>> expected;
  for (const auto& f : files) expected.push_back(Shown(f, TPictureKind::Png));

  StartAndWait(root);
  const auto index = [&](const TFastDIB& b) {
    const auto bytes = Bytes(b);
    for (size_t i = 0; i < expected.size(); ++i)
      if (bytes == expected[i]) return static_cast<int>(i);
    return -1;
  };
  // The first picture comes in over black.
  const auto from = Bytes(form->FromPicture);
  EXPECT_EQ(std::count(from.begin(), from.end(), 0), static_cast<long>(from.size()));
  int previous = -1;
  std::set<int> seen;
  for (int change = 0; change < 12; ++change) {
    if (change > 0) Change();
    const int next = index(form->ToPicture);
    ASSERT_GE(next, 0) << change;
    EXPECT_NE(next, previous) << change;
    seen.insert(next);
    previous = next;
    Finish();
  }
  EXPECT_EQ(seen.size(), 3u);
  EXPECT_EQ(form->CurrentIndex, -1);
}

TEST_F(FolderShow, ASingleUsablePictureIsShownAndHeld) {
  const auto only = Png(40, 30, 99);
  Put(L"only.png", only);
  Put(L"broken.jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F'});
  StartAndWait(root);
  EXPECT_EQ(Bytes(form->ToPicture), Shown(only, TPictureKind::Png));
  Finish();
  form->ChangePicTimerTimer(&form->ChangePicTimer);
  EXPECT_EQ(form->Transition, nullptr);  // no change: it stays
  EXPECT_TRUE(form->ChangePicTimer.Enabled());
  EXPECT_TRUE(form->StatTimer.Enabled());
  EXPECT_EQ(Bytes(form->EffectFrame), Shown(only, TPictureKind::Png));
}

TEST_F(FolderShow, BrokenFilesAndMissingFoldersFallBackToTheBuiltInPictures) {
  Put(L"empty.jpg", {});
  Put(L"text.png", std::vector<uint8_t>(200, 'x'));
  const auto whole = Png(50, 50, 1);
  Put(L"cut.png", std::vector<uint8_t>(whole.begin(), whole.begin() + 60));
  for (const std::wstring& folder : {root, root + L"\\missing", std::wstring(L"\\\\nohost-corvelle\\share\\pics")}) {
    StartAndWait(folder);
    EXPECT_EQ(Bytes(form->FromPicture), BuiltIn(0)) << folder.size();
    EXPECT_GE(form->CurrentIndex, 1);
    EXPECT_EQ(Bytes(form->ToPicture), BuiltIn(form->CurrentIndex));
    TForm::Free(form);
    form = nullptr;
    Pump();
  }
}

TEST_F(FolderShow, PathsBeyondMaxPathWork) {
  std::wstring deep = L"\\\\?\\" + root;
  while (deep.size() < 300) {
    deep += L"\\verzeichnis-\u00e4\u00f6\u00fc-0123456789";
    ASSERT_TRUE(CreateDirectoryW(deep.c_str(), nullptr)) << GetLastError();
  }
  const auto picture = Png(32, 24, 7);
  const std::wstring file = deep + L"\\tief.png";
  const HANDLE f = CreateFileW(file.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE);
  DWORD written = 0;
  WriteFile(f, picture.data(), static_cast<DWORD>(picture.size()), &written, nullptr);
  CloseHandle(f);
  StartAndWait(root);
  EXPECT_EQ(Bytes(form->ToPicture), Shown(picture, TPictureKind::Png));
  EXPECT_EQ(form->CurrentPath.size() > MAX_PATH, true);
}

// The window comes up black and the show waits, input rule and all, while the worker decodes
// the folder's first picture; it comes in when the worker delivers it.
TEST_F(FolderShow, TheFirstPictureComesInWhenTheWorkerHasDecodedIt) {
  const auto picture = Png(64, 48, 200);
  Put(L"first.png", picture);
  Start(root);
  EXPECT_EQ(form->Transition, nullptr) << "nothing is shown before the picture is decoded";
  EXPECT_TRUE(form->WaitingForPicture);
  const auto black = Bytes(form->EffectFrame);
  EXPECT_EQ(std::count(black.begin(), black.end(), 0), static_cast<long>(black.size()));
  ASSERT_TRUE(DeliverShowMessages([this] { return form->Transition != nullptr; }));
  EXPECT_FALSE(form->WaitingForPicture);
  EXPECT_EQ(Bytes(form->ToPicture), Shown(picture, TPictureKind::Png));
  EXPECT_FALSE(form->StatTimer.Enabled()) << "a transition runs with both timers off";
}

// A change that falls due while the next picture is still being decoded holds the picture on
// screen with a running clock, and happens as soon as the picture is there.
TEST_F(FolderShow, AChangeDueBeforeTheNextPictureIsReadyWaitsForIt) {
  const std::vector<std::vector<uint8_t>> files = {Png(80, 60, 10), Png(60, 80, 90)};
  Put(L"a.png", files[0]);
  Put(L"b.png", files[1]);
  StartAndWait(root);
  Finish();
  const auto onScreen = Bytes(form->EffectFrame);
  // The worker has been asked for the next picture; its answer is not delivered yet.
  ASSERT_TRUE(form->PictureWorker->Busy());
  form->ChangePicTimerTimer(&form->ChangePicTimer);
  EXPECT_EQ(form->Transition, nullptr);
  EXPECT_TRUE(form->WaitingForPicture);
  EXPECT_FALSE(form->ChangePicTimer.Enabled());
  EXPECT_TRUE(form->StatTimer.Enabled()) << "the clock keeps running while the show waits";
  EXPECT_EQ(Bytes(form->EffectFrame), onScreen);
  ASSERT_TRUE(DeliverShowMessages([this] { return form->Transition != nullptr; }));
  EXPECT_FALSE(form->StatTimer.Enabled());
  EXPECT_EQ(Bytes(form->FromPicture), onScreen);
  const auto incoming = Bytes(form->ToPicture);
  EXPECT_NE(incoming, onScreen);
  EXPECT_TRUE(incoming == Shown(files[0], TPictureKind::Png) || incoming == Shown(files[1], TPictureKind::Png));
}

// A folder whose files all fail: each change tries its share of them on the worker, then takes
// a built-in picture, and the show goes on.
TEST_F(FolderShow, FilesThatFailOnTheWorkerGiveWayToBuiltInPictures) {
  for (int i = 0; i < 12; ++i) Put(L"broken" + std::to_wstring(i) + L".jpg", {0xFF, 0xD8, 0xFF, 0xE0, 0, 16});
  StartAndWait(root);
  EXPECT_EQ(Bytes(form->FromPicture), BuiltIn(0));
  EXPECT_EQ(Bytes(form->ToPicture), BuiltIn(form->CurrentIndex));
  for (int change = 0; change < 3; ++change) {
    Finish();
    Change();
    EXPECT_EQ(Bytes(form->ToPicture), BuiltIn(form->CurrentIndex)) << change;
  }
}

}  // namespace
}  // namespace corvelle
