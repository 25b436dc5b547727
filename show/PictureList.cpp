#include "show/PictureList.h"

#include <algorithm>
#include <utility>

#include "base/Random.h"
#include "imaging/UserPicture.h"

namespace corvelle {

bool IsPictureName(const std::wstring& name) {
  return PictureKindOfName(name) != TPictureKind::None;
}

TPictureList::TPictureList(TFileSystem& files, std::wstring root, size_t sampleSize)
    : files_(files), root_(std::move(root)), sampleSize_(std::max<size_t>(sampleSize, 1)) {
  // A trailing separator would double in every path.
  while (root_.size() > 1 && (root_.back() == L'\\' || root_.back() == L'/') && root_[root_.size() - 2] != L':')
    root_.pop_back();
}

std::wstring TPictureList::Join(const std::wstring& directory, const std::wstring& name) const {
  std::wstring path = directory;
  if (!path.empty() && path.back() != files_.Separator()) path += files_.Separator();
  return path + name;
}

void TPictureList::StartWalk() {
  walking_ = true;
  sample_.clear();
  foundInWalk_ = 0;
  if (auto reader = files_.OpenDirectory(root_)) stack_.push_back({root_, std::move(reader)});
}

void TPictureList::EndWalk() {
  walking_ = false;
  stack_.clear();
  ready_ = std::move(sample_);
  sample_.clear();
  lastWalkFound_ = foundInWalk_;
  ++completedWalks_;
}

void TPictureList::Offer(std::wstring path) {
  if (std::find(refused_.begin(), refused_.end(), path) != refused_.end()) return;
  // Reservoir sampling: after n offers every one of them is in the sample with the same
  // chance, sampleSize / n.
  ++foundInWalk_;
  if (sample_.size() < sampleSize_) {
    sample_.push_back(std::move(path));
    return;
  }
  const uint64_t slot =
      static_cast<uint64_t>(Random(static_cast<int32_t>(std::min<uint64_t>(foundInWalk_, INT32_MAX))));
  if (slot < sampleSize_) sample_[static_cast<size_t>(slot)] = std::move(path);
}

void TPictureList::Advance(size_t entries) {
  while (entries > 0) {
    if (!walking_) {
      StartWalk();
      --entries;  // opening the folder counts as one entry, so a missing one cannot spin
      continue;
    }
    if (stack_.empty()) {
      EndWalk();
      return;
    }
    TDirEntry entry;
    TOpenDirectory& top = stack_.back();
    if (!top.Reader->Next(entry)) {
      stack_.pop_back();
      continue;
    }
    --entries;
    if (entry.Name.empty() || entry.Name == L"." || entry.Name == L".." || entry.Hidden || entry.System ||
        entry.Reparse)
      continue;
    std::wstring path = Join(top.Path, entry.Name);
    if (entry.Directory) {
      if (auto reader = files_.OpenDirectory(path)) stack_.push_back({std::move(path), std::move(reader)});
    } else if (IsPictureName(entry.Name)) {
      Offer(std::move(path));
    }
  }
}

void TPictureList::AdvanceToEndOfWalk(size_t entries) {
  if (!walking_) Advance(1);
  if (walking_) Advance(entries);
}

std::wstring TPictureList::Draw(const std::wstring& current) {
  const std::vector<std::wstring>& pool = Pool();
  if (pool.empty()) return {};
  const bool onlyCurrent = std::all_of(pool.begin(), pool.end(), [&](const std::wstring& p) { return p == current; });
  if (onlyCurrent) return current;
  for (;;) {
    const std::wstring& drawn = pool[static_cast<size_t>(Random(static_cast<int32_t>(pool.size())))];
    if (drawn != current) return drawn;
  }
}

void TPictureList::Forget(const std::wstring& path) {
  std::erase(sample_, path);
  std::erase(ready_, path);
  if (std::find(refused_.begin(), refused_.end(), path) != refused_.end()) return;
  if (refused_.size() >= sampleSize_) refused_.erase(refused_.begin());
  refused_.push_back(path);
}

}  // namespace corvelle
