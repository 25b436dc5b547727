// The user's photo library without a disk: one picture change's share of the walk over a
// synthetic tree of 100,000 names, the fair shuffle's draw against a 100,000-entry history,
// and that history's file made and read back. These do not depend on the screen; they sit
// in the 1920x1080 rows.
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "bench/Operations.h"
#include "show/PictureList.h"
#include "show/ShownHistory.h"

namespace corvelle::bench {
namespace {

constexpr int kPictures = 100000;

class TListed final : public TDirectoryReader {
 public:
  explicit TListed(const std::vector<TDirEntry>& entries) : entries_(entries) {}
  bool Next(TDirEntry& entry) override {
    if (next_ >= entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

 private:
  const std::vector<TDirEntry>& entries_;
  size_t next_ = 0;
};

// 100 folders of 1,000 photographs each, in a root.
class TTree final : public TFileSystem {
 public:
  TTree() {
    std::vector<TDirEntry>& root = dirs_[L"P:"];
    for (int d = 0; d < 100; ++d) {
      const std::wstring name = L"2024-" + std::to_wstring(d);
      root.push_back(TDirEntry{name, true});
      std::vector<TDirEntry>& dir = dirs_[L"P:\\" + name];
      for (int f = 0; f < kPictures / 100; ++f) dir.push_back(TDirEntry{L"IMG_" + std::to_wstring(f) + L".JPG"});
    }
  }
  std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) override {
    const auto it = dirs_.find(path);
    return it == dirs_.end() ? nullptr : std::make_unique<TListed>(it->second);
  }
  bool ReadFile(const std::wstring&, size_t, std::vector<uint8_t>&) override { return false; }
  wchar_t Separator() const override { return L'\\'; }

 private:
  std::map<std::wstring, std::vector<TDirEntry>> dirs_;
};

class TMemoryStore final : public THistoryStore {
 public:
  std::vector<uint8_t> Data;
  bool Load(size_t, std::vector<uint8_t>& data) override {
    data = Data;
    return true;
  }
  void Save(const std::vector<uint8_t>&) override {}
};

// 100,000 pictures shown, none of them among the sample's.
TShownHistory FullHistory() {
  std::vector<uint64_t> keys;
  for (int i = 0; i < kPictures; ++i) keys.push_back(TShownHistory::PathKey(L"P:\\shown\\" + std::to_wstring(i)));
  std::sort(keys.begin(), keys.end());
  TShownHistory history(TShownHistory::LibraryKey({L"P:"}));
  for (uint64_t key : keys) history.Add(key);  // in order: each one appended
  return history;
}

}  // namespace

void AddLibrary() {
  const TScreen& screen = kScreens[0];
  AddRow(
      "Photo library", "walk: one change's 2,048 of 100,000 names", screen,
      [](benchmark::State& state) {
        static TTree tree;
        TPictureList list(tree, L"P:");
        for (auto _ : state) list.Advance(2048);
        benchmark::DoNotOptimize(list.PicturesFound());
      },
      nullptr);
  AddRow(
      "Photo library", "shuffle: draw with a 100,000-entry history", screen,
      [](benchmark::State& state) {
        static TTree tree;
        TMemoryStore store;
        store.Data = FullHistory().Serialize();
        TPictureList list(tree, L"P:");
        list.KeepHistory(store);
        list.AdvanceToEndOfWalk(kPictures + 200);
        for (auto _ : state) benchmark::DoNotOptimize(list.Draw(L""));
      },
      nullptr);
  AddRow(
      "Photo library", "history of 100,000: save (800 kB)", screen,
      [](benchmark::State& state) {
        const TShownHistory history = FullHistory();
        for (auto _ : state) benchmark::DoNotOptimize(history.Serialize().data());
      },
      nullptr);
  AddRow(
      "Photo library", "history of 100,000: load", screen,
      [](benchmark::State& state) {
        const std::vector<uint8_t> file = FullHistory().Serialize();
        TShownHistory history(TShownHistory::LibraryKey({L"P:"}));
        for (auto _ : state) benchmark::DoNotOptimize(history.Parse(file.data(), file.size()));
      },
      nullptr);
}

}  // namespace corvelle::bench
