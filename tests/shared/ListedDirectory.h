// A directory of a fake file system: the entries of a list that the test keeps, one at a time.
#pragma once

#include <cstddef>
#include <vector>

#include "show/FileSystem.h"

namespace corvelle::testutil {

class TListedDirectory final : public TDirectoryReader {
 public:
  explicit TListedDirectory(const std::vector<TDirEntry>& entries) : entries_(entries) {}
  bool Next(TDirEntry& entry) override {
    if (next_ >= entries_.size()) return false;
    entry = entries_[next_++];
    return true;
  }

 private:
  const std::vector<TDirEntry>& entries_;
  size_t next_ = 0;
};

}  // namespace corvelle::testutil
