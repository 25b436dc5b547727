// The user's picture folder over a fake file system: what the walk takes and leaves, the
// random rule, the bounded sample, and a folder that is not there.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "base/Random.h"
#include "show/FindData.h"
#include "show/PictureList.h"
#include "tests/shared/ListedDirectory.h"

namespace corvelle {
namespace {

// Directories held in memory and looked up by the exact path string, so the keys carry no trailing
// separator. A path that is not in the map counts as a folder that cannot be opened.
class TFakeFileSystem final : public TFileSystem {
 public:
  // Directory path -> its entries.
  std::map<std::wstring, std::vector<TDirEntry>> Directories;
  // Counts successful opens only; a missing folder does not add to it.
  int Opened = 0;

  std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) override {
    const auto it = Directories.find(path);
    if (it == Directories.end()) return nullptr;
    ++Opened;
    return std::make_unique<testutil::TListedDirectory>(it->second);
  }
  // Listing and drawing have to work from names and flags alone, since no content can be read
  // here.
  bool ReadFile(const std::wstring&, size_t, std::vector<uint8_t>&) override { return false; }
  wchar_t Separator() const override { return L'\\'; }
};

TDirEntry File(const wchar_t* name) {
  return TDirEntry{name, false, false, false, false};
}
TDirEntry Dir(const wchar_t* name) {
  return TDirEntry{name, true, false, false, false};
}

// Draws up to `draws` times and gathers the distinct results, passing each picture back as the
// current one and moving the walk on by a small step before each draw. An empty result ends it
// early. The draws are random, so the number must be well above the number of pictures for the set
// to be complete.
std::set<std::wstring> AllDrawn(TPictureList& list, int draws) {
  std::set<std::wstring> seen;
  std::wstring current;
  for (int i = 0; i < draws; ++i) {
    list.Advance(64);
    const std::wstring next = list.Draw(current);
    if (next.empty()) break;
    seen.insert(next);
    current = next;
  }
  return seen;
}

TEST(PictureList, TakesPicturesInSubfoldersAndLeavesTheRest) {
  RandSeed(1);
  TFakeFileSystem fs;
  TDirEntry hidden = File(L"hidden.jpg");
  hidden.Hidden = true;
  TDirEntry system = File(L"thumbs.png");
  system.System = true;
  TDirEntry link = Dir(L"link");
  link.Reparse = true;
  TDirEntry hiddenDir = Dir(L".cache");
  hiddenDir.Hidden = true;
  // The names test the matching: case does not matter in B.JPEG and c.Png, while d.jpg.bak fails
  // because only its end counts. Following the two dot entries would lead the walk round in
  // circles.
  fs.Directories[L"C:\\P"] = {
      Dir(L"."), Dir(L".."), File(L"a.jpg"), File(L"B.JPEG"), File(L"notes.txt"), File(L"c.Png"),
      hidden,    system,     link,           hiddenDir,       Dir(L"sub"),        File(L"d.jpg.bak")};
  fs.Directories[L"C:\\P\\sub"] = {File(L"e.jpg"), Dir(L"deeper")};
  fs.Directories[L"C:\\P\\sub\\deeper"] = {File(L"f \u65e5\u672c.png")};
  // The folders behind the link and the hidden entry do exist here, so wrongly entering one would
  // add a picture to the result and not just fail to open.
  fs.Directories[L"C:\\P\\link"] = {File(L"never.jpg")};
  fs.Directories[L"C:\\P\\.cache"] = {File(L"never2.jpg")};

  // Given with a trailing separator, yet the paths expected below have a single one after the
  // folder.
  TPictureList list(fs, L"C:\\P\\");
  list.AdvanceToEndOfWalk(1000);
  EXPECT_EQ(list.CompletedWalks(), 1u);
  EXPECT_EQ(list.PicturesFound(), 5u);
  EXPECT_EQ(AllDrawn(list, 200),
            (std::set<std::wstring>{L"C:\\P\\a.jpg", L"C:\\P\\B.JPEG", L"C:\\P\\c.Png", L"C:\\P\\sub\\e.jpg",
                                    L"C:\\P\\sub\\deeper\\f \u65e5\u672c.png"}));
}

// Each kind of entry as the Win32 find data gives it, once as a folder holding a picture and
// once as a picture: what the walk takes.
TEST(PictureList, LinksAreLeftOutCloudFoldersWalkedOnlineOnlyFilesNeverOpened) {
  using namespace findattr;
  // One row is applied twice, to a folder and to a file, because the same attributes can give
  // different answers: a folder marked as online only is still walked, while such a file is not
  // shown.
  struct TCase {
    const char* What;
    uint32_t Attributes;
    uint32_t Tag;
    bool FolderWalked;
    bool FileShown;
  };
  // The tag counts only together with the reparse attribute. The row with a symbolic link tag but
  // no such attribute is treated like a plain entry.
  const TCase cases[] = {
      {"plain", 0x80, 0, true, true},
      {"read-only, archive", 0x21, 0, true, true},
      {"junction", kReparsePoint, kTagMountPoint, false, false},
      {"symbolic link", kReparsePoint, kTagSymlink, false, false},
      {"Linux symbolic link", kReparsePoint, kTagLxSymlink, false, false},
      {"cloud, available here", kReparsePoint, kTagCloud, true, true},
      {"cloud variant, pinned", kReparsePoint | 0x80000, 0x9000F01A, true, true},
      {"cloud, online only", kReparsePoint | kRecallOnDataAccess, 0x9000601A, true, false},
      {"cloud, recalled on open", kReparsePoint | kRecallOnOpen, kTagCloud, true, false},
      {"offline (remote storage)", kOffline, 0, true, false},
      {"deduplicated file", kReparsePoint, 0x80000013, true, true},
      {"tag without the reparse attribute", 0x20, kTagSymlink, true, true},
      {"hidden", kHidden, 0, false, false},
      {"system", kSystem, 0, false, false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TFakeFileSystem fs;
    TDirEntry folder{L"sub"}, file{L"p.jpg"};
    // The directory bit is added for the folder alone; the two asserts below make sure the flags
    // really tell the two apart.
    SetEntryFlags(c.Attributes | kDirectory, c.Tag, folder);
    SetEntryFlags(c.Attributes, c.Tag, file);
    ASSERT_TRUE(folder.Directory);
    ASSERT_FALSE(file.Directory);
    fs.Directories[L"C:\\P"] = {folder, file};
    fs.Directories[L"C:\\P\\sub"] = {File(L"inside.jpg")};
    TPictureList list(fs, L"C:\\P");
    list.AdvanceToEndOfWalk(100);
    // The root is one open and the subfolder the second. This has to be read before AllDrawn,
    // whose further steps may begin another walk and open the folders again.
    EXPECT_EQ(fs.Opened, c.FolderWalked ? 2 : 1);
    std::set<std::wstring> expected;
    if (c.FolderWalked) expected.insert(L"C:\\P\\sub\\inside.jpg");
    if (c.FileShown) expected.insert(L"C:\\P\\p.jpg");
    EXPECT_EQ(AllDrawn(list, 50), expected);
  }
}

TEST(PictureList, NeverTheSamePictureTwiceInARow) {
  RandSeed(7);
  TFakeFileSystem fs;
  fs.Directories[L"D:"] = {File(L"1.jpg"), File(L"2.jpg"), File(L"3.jpg")};
  TPictureList list(fs, L"D:");
  std::wstring current;
  std::map<std::wstring, int> counts;
  for (int i = 0; i < 3000; ++i) {
    // Two entries at a time over three files, so that the draws fall at different points of the
    // walks, including the start of a new one.
    list.Advance(2);
    const std::wstring next = list.Draw(current);
    ASSERT_FALSE(next.empty());
    // The first draw has no previous picture to differ from.
    if (!current.empty()) {
      ASSERT_NE(next, current) << i;
    }
    ++counts[next];
    current = next;
  }
  EXPECT_EQ(counts.size(), 3u);
  // An even share would be 1000 of the 3000 draws; 800 leaves room for chance but catches a
  // picture that is favoured or neglected.
  for (const auto& [path, n] : counts) EXPECT_GT(n, 800) << std::string(path.begin(), path.end());
}

TEST(PictureList, ASinglePictureIsHeldAndAForgottenOneIsGone) {
  TFakeFileSystem fs;
  fs.Directories[L"E:\\one"] = {File(L"only.png"), File(L"broken.jpg")};
  TPictureList list(fs, L"E:\\one");
  list.AdvanceToEndOfWalk(100);
  list.Forget(L"E:\\one\\broken.jpg");
  EXPECT_EQ(list.Draw(L""), L"E:\\one\\only.png");
  // With one picture left the rule against repeats gives way, and the current picture is returned
  // again.
  EXPECT_EQ(list.Draw(L"E:\\one\\only.png"), L"E:\\one\\only.png");
  list.Forget(L"E:\\one\\only.png");
  EXPECT_EQ(list.Draw(L"E:\\one\\only.png"), L"");
  // Later walks do not offer them again, while they are among the last ones dropped.
  list.AdvanceToEndOfWalk(100);
  EXPECT_EQ(list.Known(), 0u);
  // The limit of 1 also bounds how many dropped paths are remembered, which is what makes the next
  // steps possible.
  TPictureList small(fs, L"E:\\one", 1);
  small.AdvanceToEndOfWalk(100);
  small.Forget(L"E:\\one\\only.png");
  small.Forget(L"E:\\one\\broken.jpg");  // pushes the first one out
  small.AdvanceToEndOfWalk(100);
  // Only broken.jpg is still remembered as dropped, so the new walk offers only.png again.
  EXPECT_EQ(small.Draw(L""), L"E:\\one\\only.png");
}

TEST(PictureList, AMissingFolderEndsEveryWalkWithNothing) {
  TFakeFileSystem fs;
  TPictureList list(fs, L"\\\\server\\gone");
  // A plain step budget, not a run to the end of a walk: a folder that cannot be opened must still
  // complete walks, or a caller waiting for one would never learn that there is nothing to show.
  list.Advance(50);
  EXPECT_GE(list.CompletedWalks(), 1u);
  EXPECT_EQ(list.PicturesFound(), 0u);
  EXPECT_EQ(list.Draw(L""), L"");
}

TEST(PictureList, SeveralFoldersWithOneMissingOrOfflineShowTheOthers) {
  RandSeed(9);
  TFakeFileSystem fs;
  fs.Directories[L"C:\\Pictures"] = {File(L"a.jpg"), Dir(L"2024")};
  fs.Directories[L"C:\\Pictures\\2024"] = {File(L"b.jpg")};
  fs.Directories[L"E:\\Camera"] = {File(L"c.png")};
  TPictureList list(fs, std::vector<std::wstring>{L"C:\\Pictures\\", L"\\\\nas\\photos", L"E:\\Camera"});
  list.AdvanceToEndOfWalk(100);
  EXPECT_EQ(list.PicturesFound(), 3u);
  EXPECT_EQ(AllDrawn(list, 100),
            (std::set<std::wstring>{L"C:\\Pictures\\a.jpg", L"C:\\Pictures\\2024\\b.jpg", L"E:\\Camera\\c.png"}));
  // The missing folder is tried again after 1, 2, 4 ... walks, not on every one.
  struct TCounting final : public TFileSystem {
    // A reference, not a copy, so a folder added to fs later in the test is seen through this
    // wrapper as well.
    TFileSystem& Inner;
    int Missing = 0;
    explicit TCounting(TFileSystem& inner) : Inner(inner) {}
    std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) override {
      auto reader = Inner.OpenDirectory(path);
      // The share is the only folder in `again` that can fail to open, so this counts the tries
      // made on it.
      if (!reader) ++Missing;
      return reader;
    }
    bool ReadFile(const std::wstring&, size_t, std::vector<uint8_t>&) override { return false; }
    wchar_t Separator() const override { return L'\\'; }
  } counting(fs);
  TPictureList again(counting, std::vector<std::wstring>{L"\\\\nas\\photos", L"E:\\Camera"});
  for (int walk = 0; walk < 100; ++walk) again.AdvanceToEndOfWalk(100);
  EXPECT_EQ(again.CompletedWalks(), 100u);
  EXPECT_EQ(again.PicturesFound(), 1u);
  // The walks skipped between tries double: 1, 2, 4, 8, 16, 32. That makes seven tries in 100
  // walks, and the bounds leave a little room on either side.
  EXPECT_LE(counting.Missing, 8);  // at walks 1, 3, 6, 11, 20, 37, 70
  EXPECT_GE(counting.Missing, 5);
  // Back again, the share is walked at its next try.
  fs.Directories[L"\\\\nas\\photos"] = {File(L"d.jpg")};
  // If the skip doubles once more to 64, the next try after walk 70 is walk 135, so 40 walks on
  // from 100 are enough to reach it.
  for (int walk = 0; walk < 40; ++walk) again.AdvanceToEndOfWalk(100);
  EXPECT_EQ(again.PicturesFound(), 2u);
}

TEST(PictureList, AHugeFolderIsWalkedInBoundedStepsWithABoundedSample) {
  RandSeed(3);
  TFakeFileSystem fs;
  std::vector<TDirEntry>& root = fs.Directories[L"F:"];
  for (int i = 0; i < 20000; ++i) root.push_back(File((L"p" + std::to_wstring(i) + L".jpg").c_str()));
  // At most 64 paths are kept, however many the folder holds. PicturesFound still counts all 20000
  // while Known stays at the limit.
  TPictureList list(fs, L"F:", 64);
  // The first picture comes after a few entries, not after the whole folder.
  list.Advance(10);
  EXPECT_EQ(list.CompletedWalks(), 0u);
  EXPECT_FALSE(list.Draw(L"").empty());
  list.AdvanceToEndOfWalk(100000);
  EXPECT_EQ(list.CompletedWalks(), 1u);
  EXPECT_EQ(list.PicturesFound(), 20000u);
  EXPECT_EQ(list.Known(), 64u);
  // The sample is spread over the whole folder, not its first files.
  int late = 0;
  // No Advance in this loop, so all 200 draws come from the one sample the finished walk left.
  for (int i = 0; i < 200; ++i) {
    const std::wstring p = list.Draw(L"");
    // Skips the four characters of F:\p; stoi then reads the digits and stops at the dot.
    if (std::stoi(p.substr(4)) >= 10000) ++late;
  }
  // Half of the files have numbers from 10000 up, so about 100 late ones are expected. Keeping
  // only the first 64 files would give 0.
  EXPECT_GT(late, 50);
  EXPECT_LT(late, 150);
}

TEST(PictureList, RealDirectoriesWithNonAsciiNames) {
  // An array and not a pointer to a literal, because mkdtemp writes the final name over the X
  // characters.
  char pattern[] = "/tmp/corvelle-pics-XXXXXX";
  ASSERT_NE(mkdtemp(pattern), nullptr);
  const std::string root = pattern;
  const std::string sub = root + "/Fotos \xC3\xA9t\xC3\xA9";
  ASSERT_EQ(mkdir(sub.c_str(), 0700), 0);
  // Only the first of these should be found: its extension is in capitals, the second is a dot
  // file and the third is no picture.
  for (const std::string& f : {sub + "/\xE6\x97\xA5.JPG", root + "/.hidden.jpg", root + "/x.txt"}) {
    FILE* file = std::fopen(f.c_str(), "wb");
    ASSERT_NE(file, nullptr);
    std::fclose(file);
  }
  // Following this link would reach the same picture by a second path and make the count 2.
  ASSERT_EQ(symlink(sub.c_str(), (root + "/loop").c_str()), 0);
  const std::wstring wroot(root.begin(), root.end());
  TPictureList list(PlatformFileSystem(), wroot);
  list.AdvanceToEndOfWalk(100);
  EXPECT_EQ(list.PicturesFound(), 1u);
  // The names were created as UTF-8 bytes and must come back as single wide characters.
  EXPECT_EQ(list.Draw(L""), wroot + L"/Fotos \u00e9t\u00e9/\u65e5.JPG");
  std::vector<uint8_t> data;
  // The file was created empty, so success here means that it could be opened and read, not that
  // it held data. The wide path must also turn back into the same bytes on disk.
  EXPECT_TRUE(PlatformFileSystem().ReadFile(list.Draw(L""), 10, data));
  EXPECT_FALSE(PlatformFileSystem().ReadFile(wroot + L"/missing.jpg", 10, data));
  std::system(("rm -rf '" + root + "'").c_str());
}

}  // namespace
}  // namespace corvelle
