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
    : TPictureList(files, std::vector<std::wstring>{std::move(root)}, sampleSize) {}

TPictureList::TPictureList(TFileSystem& files, std::vector<std::wstring> roots, size_t sampleSize)
    : files_(files), sampleSize_(std::max<size_t>(sampleSize, 1)) {
  for (std::wstring& root : roots) {
    // A trailing separator would double in every path.
    while (root.size() > 1 && (root.back() == L'\\' || root.back() == L'/') && root[root.size() - 2] != L':')
      root.pop_back();
    if (!root.empty()) roots_.push_back({std::move(root)});
  }
}

std::wstring TPictureList::Join(const std::wstring& directory, const std::wstring& name) const {
  std::wstring path = directory;
  if (!path.empty() && path.back() != files_.Separator()) path += files_.Separator();
  return path + name;
}

void TPictureList::StartWalk() {
  walking_ = true;
  sample_.clear();
  unshownSample_.clear();
  foundInWalk_ = 0;
  unshownInWalk_ = 0;
  nextRoot_ = 0;
}

void TPictureList::OpenRoot(size_t index) {
  TRoot& root = roots_[index];
  if (root.Skip > 0) {
    --root.Skip;
    return;
  }
  if (auto reader = files_.OpenDirectory(root.Path)) {
    root.BackOff = 0;
    stack_.push_back({root.Path, std::move(reader)});
  } else {
    root.BackOff = std::min<uint32_t>(root.BackOff ? 2 * root.BackOff : 1, 32);
    root.Skip = root.BackOff;
  }
}

void TPictureList::EndWalk() {
  walking_ = false;
  stack_.clear();
  ready_ = std::move(sample_);
  sample_.clear();
  readyUnshown_ = std::move(unshownSample_);
  carried_.clear();  // the walk has found whatever of them is still there
  unshownSample_.clear();
  lastWalkFound_ = foundInWalk_;
  lastWalkUnshown_ = unshownInWalk_;
  ++completedWalks_;
}

void TPictureList::Sample(std::vector<std::wstring>& sample, uint64_t offered, const std::wstring& path) {
  // Reservoir sampling: after n offers every one of them is in the sample with the same
  // chance, sampleSize / n.
  if (sample.size() < sampleSize_) {
    sample.push_back(path);
    return;
  }
  const uint64_t slot = static_cast<uint64_t>(Random(static_cast<int32_t>(std::min<uint64_t>(offered, INT32_MAX))));
  if (slot < sampleSize_) sample[static_cast<size_t>(slot)] = path;
}

void TPictureList::Offer(std::wstring path) {
  if (std::find(refused_.begin(), refused_.end(), path) != refused_.end()) return;
  ++foundInWalk_;
  Sample(sample_, foundInWalk_, path);
  if (store_ && !history_.Contains(path)) {
    ++unshownInWalk_;
    Sample(unshownSample_, unshownInWalk_, path);
  }
}

void TPictureList::Advance(size_t entries) {
  while (entries > 0) {
    if (!walking_) {
      StartWalk();
      continue;
    }
    if (stack_.empty()) {
      if (nextRoot_ >= roots_.size()) {
        EndWalk();
        return;
      }
      OpenRoot(nextRoot_++);
      --entries;  // opening a folder counts as one entry, so missing ones cannot spin
      continue;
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
    } else if (!entry.OnlineOnly && IsPictureName(entry.Name)) {
      Offer(std::move(path));
    }
  }
}

void TPictureList::AdvanceToEndOfWalk(size_t entries) {
  if (!walking_) Advance(1);
  if (walking_) Advance(entries);
}

void TPictureList::KeepHistory(THistoryStore& store) {
  store_ = &store;
  std::vector<std::wstring> paths;
  for (const TRoot& root : roots_) paths.push_back(root.Path);
  history_ = TShownHistory(TShownHistory::LibraryKey(paths));
  std::vector<uint8_t> data;
  if (store.Load(TShownHistory::kMaxFileBytes, data)) history_.Parse(data.data(), data.size());
  carried_ = std::move(history_.Carried);
  history_.Carried.clear();
}

void TPictureList::SaveHistory() {
  if (!store_) return;
  // A few unshown ones for the next run's start, from the samples in hand.
  history_.Carried.clear();
  for (const auto* pool : {&readyUnshown_, &unshownSample_, &carried_})
    for (const std::wstring& path : *pool)
      if (history_.Carried.size() < TShownHistory::kMaxCarried && !history_.Contains(path) &&
          std::find(history_.Carried.begin(), history_.Carried.end(), path) == history_.Carried.end())
        history_.Carried.push_back(path);
  store_->Save(history_.Serialize());
  history_.Carried.clear();
}

std::wstring TPictureList::DrawOther(const std::vector<std::wstring>& pool, const std::wstring& current) {
  std::vector<size_t> candidates;
  for (size_t i = 0; i < pool.size(); ++i)
    if (pool[i] != current) candidates.push_back(i);
  if (candidates.empty()) return {};
  return pool[candidates[static_cast<size_t>(Random(static_cast<int32_t>(candidates.size())))]];
}

std::wstring TPictureList::Draw(const std::wstring& current) {
  if (!store_) return DrawAgain(current);
  std::vector<std::wstring>& unshown = UnshownPool();
  // Those drawn since the walk sampled them are shown now.
  std::erase_if(unshown, [&](const std::wstring& p) { return history_.Contains(p); });
  const std::wstring drawn = DrawOther(unshown, current);
  if (!drawn.empty()) return drawn;
  // All that the last walk sampled are shown, before the walk under way is done: its own
  // sample so far has unshown ones when the folder holds more.
  if (completedWalks_ > 0) {
    std::erase_if(unshownSample_, [&](const std::wstring& p) { return history_.Contains(p); });
    const std::wstring later = DrawOther(unshownSample_, current);
    if (!later.empty()) return later;
  } else {
    // Before the first walk has found any: those the last run left unshown.
    std::erase_if(carried_, [&](const std::wstring& p) { return history_.Contains(p); });
    const std::wstring carried = DrawOther(carried_, current);
    if (!carried.empty()) return carried;
  }
  // Every unshown picture of a whole walk was in its sample and has been shown (or is on
  // screen): the round is over.
  const bool roundOver = completedWalks_ > 0 && lastWalkUnshown_ <= sampleSize_ && !ready_.empty();
  if (!roundOver) return {};
  history_.Clear();
  SaveHistory();
  unshown = ready_;
  std::erase(unshown, current);
  return DrawAgain(current);
}

std::wstring TPictureList::DrawAgain(const std::wstring& current) {
  const std::vector<std::wstring>& pool = Pool();
  if (pool.empty()) return {};
  const bool onlyCurrent = std::all_of(pool.begin(), pool.end(), [&](const std::wstring& p) { return p == current; });
  if (onlyCurrent) return current;
  for (;;) {
    const std::wstring& drawn = pool[static_cast<size_t>(Random(static_cast<int32_t>(pool.size())))];
    if (drawn != current) return drawn;
  }
}

void TPictureList::Shown(const std::wstring& path) {
  if (!store_ || history_.Contains(path)) return;
  history_.Add(path);
  SaveHistory();
}

void TPictureList::Forget(const std::wstring& path) {
  std::erase(sample_, path);
  std::erase(ready_, path);
  std::erase(unshownSample_, path);
  std::erase(readyUnshown_, path);
  std::erase(carried_, path);
  if (std::find(refused_.begin(), refused_.end(), path) != refused_.end()) return;
  if (refused_.size() >= sampleSize_) refused_.erase(refused_.begin());
  refused_.push_back(path);
}

}  // namespace corvelle
