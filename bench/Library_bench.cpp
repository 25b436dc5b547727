// The user's photo library without a disk: one picture change's share of the walk over a
// synthetic tree of 100,000 names, the fair shuffle's draw against a 100,000-entry history,
// and that history's file made and read back; and the memory the show's library state holds
// for 100,000 pictures, counted by the allocator below. These do not depend on the screen;
// they sit in the 1920x1080 rows.
#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <map>
#include <memory>
#include <new>
#include <string>
#include <vector>

#include "bench/BenchTable.h"
#include "bench/Operations.h"
#include "show/PictureList.h"
#include "show/ShownHistory.h"
#include "tests/shared/ListedDirectory.h"

// Every allocation of the benchmark program is counted, so that a row can tell the heap bytes
// that its state holds. A block carries its size in front, at the alignment malloc gives.
namespace {
std::atomic<size_t> gHeapInUse{0}, gHeapPeak{0};
constexpr size_t kBlockHeader = alignof(std::max_align_t);

void* CountedAllocate(size_t size) noexcept {
  auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
  if (!block) return nullptr;
  *reinterpret_cast<size_t*>(block) = size;
  const size_t now = gHeapInUse.fetch_add(size, std::memory_order_relaxed) + size;
  for (size_t peak = gHeapPeak.load(std::memory_order_relaxed);
       now > peak && !gHeapPeak.compare_exchange_weak(peak, now, std::memory_order_relaxed);) {
  }
  return block + kBlockHeader;
}

void CountedFree(void* p) noexcept {
  if (!p) return;
  auto* block = static_cast<unsigned char*>(p) - kBlockHeader;
  gHeapInUse.fetch_sub(*reinterpret_cast<size_t*>(block), std::memory_order_relaxed);
  std::free(block);
}
}  // namespace

void* operator new(size_t size) {
  if (void* p = CountedAllocate(size)) return p;
  throw std::bad_alloc();
}
void* operator new[](size_t size) {
  return ::operator new(size);
}
void* operator new(size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocate(size);
}
void* operator new[](size_t size, const std::nothrow_t&) noexcept {
  return CountedAllocate(size);
}
void operator delete(void* p) noexcept {
  CountedFree(p);
}
void operator delete[](void* p) noexcept {
  CountedFree(p);
}
void operator delete(void* p, size_t) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, size_t) noexcept {
  CountedFree(p);
}
void operator delete(void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}
void operator delete[](void* p, const std::nothrow_t&) noexcept {
  CountedFree(p);
}

namespace corvelle::bench {
namespace {

constexpr int kPictures = 100000;

using TListed = testutil::TListedDirectory;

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
  // The show's state for the library: its list with the history of a round of 100,000 shown
  // loaded, a whole walk of the 100,000 names done, and a picture drawn and shown. Timed is
  // all of it; the counters are the heap bytes the list holds afterwards and at most on the
  // way (the loaded file's buffer included), over what was in use before.
  AddRow(
      "Photo library", "state of 100,000: history loaded, a whole walk", screen,
      [](benchmark::State& state) {
        static TTree tree;
        TMemoryStore store;
        store.Data = FullHistory().Serialize();
        size_t held = 0, peak = 0;
        for (auto _ : state) {
          const size_t before = gHeapInUse.load();
          gHeapPeak.store(before);
          auto list = std::make_unique<TPictureList>(tree, L"P:");
          list->KeepHistory(store);
          list->AdvanceToEndOfWalk(kPictures + 200);
          list->Shown(list->Draw(L""));
          held = gHeapInUse.load() - before;
          peak = gHeapPeak.load() - before;
          benchmark::DoNotOptimize(list.get());
        }
        state.counters["held_bytes"] = static_cast<double>(held);
        state.counters["peak_bytes"] = static_cast<double>(peak);
      },
      nullptr);
}

}  // namespace corvelle::bench
