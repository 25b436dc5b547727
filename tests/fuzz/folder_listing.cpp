// The walk of the user's folder over a file system whose entries come from the input: names of
// any characters (empty, ".", "..", no extension, long, any UTF-16 unit), hidden, system and
// reparse entries, folders within folders. The walk must end, keep only picture names outside
// what it must skip, and draw by the rule: never the current picture while another is known.
#include <cstdlib>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "base/Random.h"
#include "show/PictureList.h"
#include "tests/fuzz/FuzzTarget.h"
#include "tests/shared/ListedDirectory.h"

namespace {

using namespace corvelle;

// Each directory takes its entries from the input the first time it is opened, and keeps
// them for later walks: a byte of flags, a byte of length, then the name's characters (two
// bytes each, so that any UTF-16 unit can appear). As in a real file system, the names of one
// directory differ from each other and hold no separator.
class TInputFileSystem final : public TFileSystem {
 public:
  TInputFileSystem(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring& path) override {
    auto it = directories_.find(path);
    if (it == directories_.end()) {
      if (pos_ >= size_) return nullptr;  // the input is used up: this one cannot be opened
      it = directories_.emplace(path, ReadEntries()).first;
    }
    return std::make_unique<testutil::TListedDirectory>(it->second);
  }
  bool ReadFile(const std::wstring&, size_t, std::vector<uint8_t>&) override { return false; }
  wchar_t Separator() const override { return L'\\'; }

 private:
  std::vector<TDirEntry> ReadEntries() {
    std::vector<TDirEntry> entries;
    std::set<std::wstring> names;
    while (pos_ + 2 <= size_) {
      const uint8_t flags = data_[pos_], length = data_[pos_ + 1] & 63;
      pos_ += 2;
      if (flags & 0x80) break;  // the end of this directory
      TDirEntry entry;
      for (int i = 0; i < length && pos_ + 2 <= size_; ++i, pos_ += 2)
        entry.Name.push_back(static_cast<wchar_t>(data_[pos_] | data_[pos_ + 1] << 8));
      entry.Directory = flags & 1;
      entry.Hidden = flags & 2;
      entry.System = flags & 4;
      entry.Reparse = flags & 8;
      entry.OnlineOnly = flags & 16;
      if (entry.Name.find(L'\\') != std::wstring::npos || !names.insert(entry.Name).second) continue;
      entries.push_back(std::move(entry));
    }
    return entries;
  }

  const uint8_t* data_;
  size_t size_;
  size_t pos_ = 0;
  std::map<std::wstring, std::vector<TDirEntry>> directories_;
};

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

CORVELLE_FUZZ_TARGET(folder_listing) {
  TInputFileSystem files(data, size);
  TPictureList list(files, L"R", 8);
  RandSeed(1);
  // Every entry costs at least two bytes of input, so this bound always reaches the end.
  list.AdvanceToEndOfWalk(size + 16);
  Check(list.CompletedWalks() == 1);
  std::wstring current;
  for (int i = 0; i < 16; ++i) {
    const std::wstring drawn = list.Draw(current);
    Check(drawn.empty() == (list.Known() == 0));
    if (drawn.empty()) break;
    Check(drawn.compare(0, 2, L"R\\") == 0);
    Check(IsPictureName(drawn.substr(drawn.rfind(L'\\') + 1)));
    Check(list.Known() == 1 || drawn != current);
    current = drawn;
    if (i % 5 == 4) list.Forget(drawn);
  }
  // A second walk over the same folder ends as well.
  list.AdvanceToEndOfWalk(size + 16);
  Check(list.CompletedWalks() == 2);
}
