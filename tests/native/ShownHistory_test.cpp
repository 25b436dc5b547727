// The fair shuffle: its history file (whole, damaged, foreign, full) and rounds over libraries
// of several sizes, across runs, with pictures added and removed mid-round.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "base/Random.h"
#include "show/PictureList.h"
#include "show/ShownHistory.h"
#include "tests/shared/ListedDirectory.h"

namespace corvelle {
namespace {

// Stands in for the history file. It outlives the picture lists that use it, so a new list given
// the same store starts as the next run of the show would.
class TMemoryStore final : public THistoryStore {
 public:
  std::optional<std::vector<uint8_t>> Data;
  int Saves = 0;
  bool Load(size_t maxBytes, std::vector<uint8_t>& data) override {
    // Absent and oversized data are both reported as a failed load, and the caller's buffer is
    // left unchanged.
    if (!Data || Data->size() > maxBytes) return false;
    data = *Data;
    return true;
  }
  void Save(const std::vector<uint8_t>& data) override {
    Data = data;
    ++Saves;
  }
};

// A directory tree held in a map from full path to entries. Tests edit the map between walks to
// add or remove pictures.
class TFakeFileSystem final : public TFileSystem {
 public:
  std::map<std::wstring, std::vector<TDirEntry>> Directories;
  std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) override {
    // Looks up with find, since operator[] would create the folder it was asked about and a
    // missing one could never give null.
    const auto it = Directories.find(path);
    if (it == Directories.end()) return nullptr;
    return std::make_unique<testutil::TListedDirectory>(it->second);
  }
  bool ReadFile(const std::wstring&, size_t, std::vector<uint8_t>&) override { return false; }
  wchar_t Separator() const override { return L'\\'; }
};

std::wstring Name(int i) {
  return L"p" + std::to_wstring(i) + L".jpg";
}

// `count` pictures spread over a root and two subfolders.
void MakeLibrary(TFakeFileSystem& fs, int count) {
  fs.Directories[L"L:"] = {TDirEntry{L"a", true}, TDirEntry{L"b", true}};
  // Indexing alone creates the empty folder. With two pictures nothing is ever put into L:\b, yet
  // the root lists it, so it must still open.
  fs.Directories[L"L:\\a"];
  fs.Directories[L"L:\\b"];
  const wchar_t* folders[] = {L"L:", L"L:\\a", L"L:\\b"};
  for (int i = 0; i < count; ++i) fs.Directories[folders[i % 3]].push_back(TDirEntry{Name(i)});
}

// One picture change as the show makes it: a bounded share of the walk, an unshown picture
// when one is found in it, else one shown before.
std::wstring Change(TPictureList& list, const std::wstring& current, size_t step) {
  // At most eight steps bound the work of one change: a step of 16 walks up to 128 entries, a step
  // of 64 up to 512. The path is reported to Shown before it is returned, so that the history
  // counts it in the round.
  for (int i = 0; i < 8; ++i) {
    list.Advance(step);
    const std::wstring path = list.Draw(current);
    if (!path.empty()) {
      list.Shown(path);
      return path;
    }
  }
  // Reached only when eight steps gave no unshown picture. The result may still be empty, and then
  // nothing is marked as shown.
  const std::wstring path = list.DrawAgain(current);
  if (!path.empty()) list.Shown(path);
  return path;
}

TEST(ShownHistory, ARoundShowsEveryPictureExactlyOnceAcrossRuns) {
  struct TCase {
    int Pictures;
    size_t Sample;
    size_t Step;  // entries walked per step, up to eight steps a change
  };
  // A walk within one change; over several changes; over about as many changes as the
  // sample holds (as 100,000 pictures are, 256 entries a change, 512 paths).
  const TCase cases[] = {{2, 512, 64}, {3, 512, 64}, {40, 512, 64}, {600, 64, 16}, {3000, 64, 64}};
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.Pictures);
    // A fixed seed makes the draws repeatable, so a failure can be reproduced.
    RandSeed(11);
    TFakeFileSystem fs;
    MakeLibrary(fs, c.Pictures);
    TMemoryStore store;
    std::set<std::wstring> seen;
    std::wstring current;
    // The first round in three runs of the show, each starting from the saved history.
    for (int run = 0; run < 3; ++run) {
      // Each run builds its own list and destroys it at the end of the loop body. Only the store
      // carries the round over; seen and current belong to the test.
      TPictureList list(fs, L"L:", c.Sample);
      list.KeepHistory(store);
      // The last run takes whatever is left: 40 pictures are split 13, 13 and 14. With 2 pictures
      // the first two runs change nothing and the third shows both.
      const int changes = run < 2 ? c.Pictures / 3 : c.Pictures - static_cast<int>(seen.size());
      for (int i = 0; i < changes; ++i) {
        current = Change(list, current, c.Step);
        ASSERT_TRUE(seen.insert(current).second) << "shown twice in the round at " << seen.size();
      }
    }
    EXPECT_EQ(seen.size(), static_cast<size_t>(c.Pictures));
    // The next round begins, and in it no picture comes twice within the round's span.
    TPictureList list(fs, L"L:", c.Sample);
    list.KeepHistory(store);
    std::map<std::wstring, int> counts;
    for (int i = 0; i < c.Pictures; ++i) {
      current = Change(list, current, c.Step);
      ++counts[current];
    }
    // Up to 40 pictures, one change can walk the whole library, 42 entries with the two folders
    // against 512, so the second round must be complete too. Larger libraries are held only to the
    // limit of two showings below.
    if (c.Pictures <= 40) {
      EXPECT_EQ(counts.size(), static_cast<size_t>(c.Pictures));
    }
    for (const auto& [path, n] : counts) EXPECT_LE(n, 2);
  }
}

TEST(ShownHistory, PicturesAddedMidRoundJoinItAndRemovedOnesDropOut) {
  RandSeed(5);
  TFakeFileSystem fs;
  MakeLibrary(fs, 30);
  TMemoryStore store;
  TPictureList list(fs, L"L:", 512);
  list.KeepHistory(store);
  std::set<std::wstring> seen;
  std::wstring current;
  for (int i = 0; i < 10; ++i) seen.insert(current = Change(list, current, 64));
  ASSERT_EQ(seen.size(), 10u);
  // Five unshown pictures leave the library, five new ones arrive.
  std::vector<TDirEntry>& root = fs.Directories[L"L:"];
  std::set<std::wstring> removed;
  // Takes unshown pictures from the root only and steps over its two folder entries, so both
  // subfolders stay reachable. erase returns the next entry, which is why the iterator advances
  // only in the other branch.
  for (auto it = root.begin(); it != root.end() && removed.size() < 5;) {
    if (!it->Directory && !seen.count(L"L:\\" + it->Name)) {
      removed.insert(L"L:\\" + it->Name);
      it = root.erase(it);
    } else {
      ++it;
    }
  }
  ASSERT_EQ(removed.size(), 5u);
  for (int i = 100; i < 105; ++i) root.push_back(TDirEntry{Name(i)});
  list.AdvanceToEndOfWalk(1000);  // the walk under way ends; the next one sees the change
  list.AdvanceToEndOfWalk(1000);
  // 30 pictures less 10 shown and 5 removed, plus 5 added, leave 20 to show. Twenty changes
  // without a repeat must therefore include all the new ones.
  for (int i = 0; i < 20; ++i) {
    current = Change(list, current, 64);
    EXPECT_FALSE(removed.count(current)) << std::string(current.begin(), current.end());
    EXPECT_TRUE(seen.insert(current).second);
  }
  for (int i = 100; i < 105; ++i) EXPECT_TRUE(seen.count(L"L:\\" + Name(i)));
}

TEST(ShownHistory, ABrokenOrForeignFileIsAFreshRound) {
  TShownHistory written(TShownHistory::LibraryKey({L"C:\\Photos"}));
  for (int i = 0; i < 50; ++i) written.Add(L"C:\\Photos\\" + Name(i));
  written.Carried = {L"C:\\Photos\\n\u00e4chste.jpg", L"C:\\Photos\\b.png"};
  const std::vector<uint8_t> good = written.Serialize();
  // The entries take 50 x 8 = 400 bytes, followed by a 4-byte count of carried paths. Each path
  // has a 2-byte length and 2 bytes per character, 44 and 32 bytes here, and the check sum takes
  // the last 8.
  ASSERT_EQ(good.size(), TShownHistory::kHeaderBytes + 50 * 8 + 4 + (2 + 2 * 21) + (2 + 2 * 15) + 8);

  const auto flipped = [&](size_t at) {
    std::vector<uint8_t> d = good;
    // Exclusive or with one bit always changes the byte, whatever it held.
    d[at] ^= 0x10;
    return d;
  };
  struct TCase {
    const char* What;
    std::vector<uint8_t> Data;
    uint64_t Library;
    bool Taken;
  };
  // The offsets follow the layout checked above: 400 bytes past the header starts the count of
  // carried paths, and 4 further the first path's length. The last two rows leave the bytes whole
  // and change only the key: a different folder, then the same folder with a second one after it.
  const TCase cases[] = {
      {"whole", good, written.Library(), true},
      {"empty", {}, written.Library(), false},
      {"header only", std::vector<uint8_t>(good.begin(), good.begin() + 24), written.Library(), false},
      {"torn in an entry", std::vector<uint8_t>(good.begin(), good.begin() + 100), written.Library(), false},
      {"check sum missing", std::vector<uint8_t>(good.begin(), good.end() - 8), written.Library(), false},
      {"one byte more",
       [&] {
         auto d = good;
         d.push_back(0);
         return d;
       }(),
       written.Library(), false},
      {"magic", flipped(0), written.Library(), false},
      {"version", flipped(4), written.Library(), false},
      {"count", flipped(16), written.Library(), false},
      {"an entry", flipped(60), written.Library(), false},
      {"a carried path's length", flipped(TShownHistory::kHeaderBytes + 400 + 4), written.Library(), false},
      {"carried paths' count", flipped(TShownHistory::kHeaderBytes + 400), written.Library(), false},
      {"check sum", flipped(good.size() - 1), written.Library(), false},
      {"another library", good, TShownHistory::LibraryKey({L"D:\\Other"}), false},
      {"the folders in another order", good, TShownHistory::LibraryKey({L"C:\\Photos", L"E:\\"}), false},
  };
  for (const TCase& c : cases) {
    SCOPED_TRACE(c.What);
    TShownHistory read(c.Library);
    // An entry is present before parsing, so a refusal must also clear the history, and an
    // accepted file must replace it: 50 entries, not 51.
    read.Add(L"stale");
    EXPECT_EQ(read.Parse(c.Data.data(), c.Data.size()), c.Taken);
    EXPECT_EQ(read.Size(), c.Taken ? 50u : 0u);
    if (c.Taken) {
      EXPECT_TRUE(read.Contains(L"C:\\Photos\\" + Name(7)));
      // Pictures 0 to 49 were added, so 50 is the first that must be absent.
      EXPECT_FALSE(read.Contains(L"C:\\Photos\\" + Name(50)));
      EXPECT_EQ(read.Carried, written.Carried);
    } else {
      EXPECT_TRUE(read.Carried.empty());
    }
  }
}

TEST(ShownHistory, AMissingOrDamagedStoreStartsAFreshRoundThatIsSavedWhole) {
  TFakeFileSystem fs;
  MakeLibrary(fs, 6);
  for (const bool damaged : {false, true}) {
    TMemoryStore store;
    // Data that is present but is no history, as opposed to the first pass, where the store holds
    // nothing.
    if (damaged) store.Data = std::vector<uint8_t>(1000, 0xAB);
    TPictureList list(fs, L"L:", 512);
    list.KeepHistory(store);
    std::wstring current = Change(list, L"", 64);
    ASSERT_FALSE(current.empty());
    ASSERT_TRUE(store.Data);
    // The key is made from the same root as the list's, since Parse refuses a history of another
    // library.
    TShownHistory saved(TShownHistory::LibraryKey({L"L:"}));
    ASSERT_TRUE(saved.Parse(store.Data->data(), store.Data->size()));
    EXPECT_EQ(saved.Size(), 1u);
    EXPECT_TRUE(saved.Contains(current));
  }
}

TEST(ShownHistory, AFullHistoryBeginsANewRound) {
  TShownHistory history(1);
  // Keys start at 1 so that 0 is still new when the history is full.
  for (uint64_t k = 1; k <= TShownHistory::kMaxEntries; ++k) history.Add(k);
  EXPECT_EQ(history.Size(), TShownHistory::kMaxEntries);
  const std::vector<uint8_t> full = history.Serialize();
  EXPECT_EQ(full.size(), TShownHistory::kHeaderBytes + 8 * TShownHistory::kMaxEntries + 4 + 8);
  TShownHistory read(1);
  EXPECT_TRUE(read.Parse(full.data(), full.size()));
  EXPECT_EQ(read.Size(), TShownHistory::kMaxEntries);
  // One key beyond the limit drops all earlier ones and stays as the first of the new round.
  // Adding it again below does not count it twice.
  history.Add(0);
  EXPECT_EQ(history.Size(), 1u);
  EXPECT_TRUE(history.Contains(uint64_t{0}));
  history.Add(0);
  EXPECT_EQ(history.Size(), 1u);
}

}  // namespace
}  // namespace corvelle
