// The pictures of the user's folders: the JPEG and PNG files in them and in their subfolders,
// hidden and system files, links, and cloud files not on this machine left out.
//
// The folder is walked a bounded number of entries at a time, so that a folder of tens of
// thousands of files never delays the show, and only a fixed-size sample of its files is
// kept: a uniform reservoir sample of each full walk, so memory stays the same however many
// files the folder holds. Pictures are drawn from the sample of the last complete walk (from
// the growing one until the first walk is complete) while the next walk goes on.
//
// A walk goes through the folders in turn. A folder that cannot be opened (missing, a share
// that is offline) is tried again after 1, 2, 4 ... up to 32 walks, so that one that takes
// long to fail costs that time rarely, and the other folders go on.
//
// With a history kept (KeepHistory), the draw is a fair shuffle: each walk also keeps a
// sample of the pictures not shown in this round, and the draw takes only those. A round
// ends when a whole walk's unshown pictures have all been shown; the next begins with every
// picture unshown again. Pictures added to the folder join the round under way with the next
// walk, removed ones drop out with it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "show/FileSystem.h"
#include "show/ShownHistory.h"

namespace corvelle {

class TPictureList {
 public:
  // sampleSize: how many paths are kept at most.
  TPictureList(TFileSystem& files, std::wstring root, size_t sampleSize = 512);
  // Several folders, walked in this order; the library is these folders in this order.
  TPictureList(TFileSystem& files, std::vector<std::wstring> roots, size_t sampleSize = 512);

  // Walks on by up to `entries` directory entries, stopping early where a walk ends; the
  // next call starts the next walk.
  void Advance(size_t entries);
  // Starts a walk if none is under way, and walks until it ends or `entries` have been read.
  void AdvanceToEndOfWalk(size_t entries);

  // Takes the history of this folder from `store` (an empty one when it has none), and keeps
  // it there from now on. The store must outlive the list.
  void KeepHistory(THistoryStore& store);

  // A path drawn uniformly from the sample, other than `current` whenever another is known;
  // empty when no picture is known. With a history: only a picture not shown in this round,
  // empty when the walk has yet to find one.
  std::wstring Draw(const std::wstring& current);
  // A path drawn from every picture known, shown or not, other than `current` whenever
  // another is known: for when the walk has found no unshown picture in time.
  std::wstring DrawAgain(const std::wstring& current);
  // Records that a picture is on screen, in the history when one is kept.
  void Shown(const std::wstring& path);
  // Drops a path that could not be shown from the samples, and keeps later walks from
  // offering it again while it is among the last sampleSize paths dropped.
  void Forget(const std::wstring& path);

  // How many walks have come to their end.
  uint64_t CompletedWalks() const { return completedWalks_; }
  // Pictures found by the last complete walk (by the current one before the first is done).
  uint64_t PicturesFound() const { return completedWalks_ ? lastWalkFound_ : foundInWalk_; }
  size_t Known() const { return Pool().size(); }

 private:
  struct TOpenDirectory {
    std::wstring Path;
    std::unique_ptr<TDirectoryReader> Reader;
  };
  void StartWalk();
  void OpenRoot(size_t index);
  void EndWalk();
  void Offer(std::wstring path);
  const std::vector<std::wstring>& Pool() const { return completedWalks_ ? ready_ : sample_; }
  std::vector<std::wstring>& UnshownPool() { return completedWalks_ ? readyUnshown_ : unshownSample_; }
  void Sample(std::vector<std::wstring>& sample, uint64_t offered, const std::wstring& path);
  void SaveHistory();
  // Uniformly one of `pool` other than `current`; empty when there is none.
  static std::wstring DrawOther(const std::vector<std::wstring>& pool, const std::wstring& current);
  std::wstring Join(const std::wstring& directory, const std::wstring& name) const;

  TFileSystem& files_;
  struct TRoot {
    std::wstring Path;
    uint32_t Skip = 0;     // walks left before the next try, after a failed opening
    uint32_t BackOff = 0;  // walks skipped after the last failure
  };
  std::vector<TRoot> roots_;
  size_t nextRoot_ = 0;
  size_t sampleSize_;
  std::vector<TOpenDirectory> stack_;
  bool walking_ = false;
  std::vector<std::wstring> sample_;   // of the walk under way
  std::vector<std::wstring> ready_;    // of the last complete walk
  std::vector<std::wstring> refused_;  // the last paths dropped, oldest first
  uint64_t foundInWalk_ = 0;
  uint64_t lastWalkFound_ = 0;
  // The fair shuffle, when a history is kept: the same as the two samples above, of the
  // pictures not shown in this round.
  THistoryStore* store_ = nullptr;
  TShownHistory history_;
  std::vector<std::wstring> unshownSample_;
  std::vector<std::wstring> readyUnshown_;
  std::vector<std::wstring> carried_;  // unshown paths from the last run, until a walk ends
  uint64_t unshownInWalk_ = 0;
  uint64_t lastWalkUnshown_ = 0;
  uint64_t completedWalks_ = 0;
};

// True for the names of the pictures the folder shows (PictureKindOfName): JPEG, PNG, WebP,
// HEIC (when built with HEVC), AVIF and, on Windows, what the machine's WIC decoders take.
bool IsPictureName(const std::wstring& name);

}  // namespace corvelle
