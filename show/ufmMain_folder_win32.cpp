// The user's own pictures: drawn from the folder's walk (PictureList.h), read whole and
// filled to the screen by the picture worker (PictureWorker.h) while the current picture is
// held. A file that cannot be shown is dropped silently and another one drawn; when none can
// be shown this time, the change takes a built-in picture.
#include <algorithm>
#include <chrono>
#include <vector>

#include "show/ufmMain.h"

namespace corvelle {
namespace {

// Per picture change: directory entries walked, and files tried, at most. The walk goes on
// from change to change, so a huge folder never holds up one change for long.
constexpr size_t kEntriesPerChange = 2048;
constexpr size_t kEntriesPerStep = 256;
constexpr int kFilesPerChange = 8;
// Draws per change that may land on another monitor's picture before one is taken anyway.
constexpr int kDrawsAvoidingOthers = 4;

}  // namespace

std::wstring TfmSlideShow::DrawFolderPicture() {
  if (!PictureList) return {};
  size_t entries = 0;
  for (;;) {
    if (entries < kEntriesPerChange) {
      PictureList->Advance(kEntriesPerStep);
      entries += kEntriesPerStep;
    }
    std::wstring path = PictureList->Draw(CurrentPath);
    for (int draw = 1; draw < kDrawsAvoidingOthers && !path.empty() && FolderPictureTaken(path); ++draw)
      path = PictureList->Draw(CurrentPath);
    // No unshown picture found in this change's share of the walk: one shown before, rather
    // than a built-in one.
    if (path.empty() && entries >= kEntriesPerChange) path = PictureList->DrawAgain(CurrentPath);
    if (!path.empty()) return path;
    // A whole walk without a single picture: a missing or unreachable folder, or one
    // without pictures. The built-in collection takes over for good.
    if (PictureList->CompletedWalks() > 0 && PictureList->PicturesFound() == 0) {
      PictureList.reset();
      CurrentPath.clear();
      return {};
    }
    if (entries >= kEntriesPerChange) return {};
  }
}

void TfmSlideShow::RequestFolderPicture() {
  if (!PictureList || !PictureWorker || ReadyPicture || PictureWorker->Busy() || FolderFailures >= kFilesPerChange)
    return;
  if (!FirstChange && HoldsOnlyPicture()) return;
  const std::wstring path = DrawFolderPicture();
  if (path.empty()) return;
  RequestedPath = path;
  PictureWorker->Request(path, ToPicture.Width(), ToPicture.Height(), ShapeRefusals);
}

bool TfmSlideShow::FolderPictureTaken(const std::wstring& path) {
  for (const TfmSlideShow* show : Shows())
    if (show != this && (path == show->CurrentPath || path == show->RequestedPath ||
                         (show->ReadyPicture && path == show->ReadyPicture->Path)))
      return true;
  return false;
}

void TfmSlideShow::PictureReady() {
  if (!PictureWorker) return;
  std::unique_ptr<TPictureWorker::TResult> result = PictureWorker->Take();
  if (!result) return;
  RequestedPath.clear();
  if (result->Loaded) {
    ReadyPicture = std::move(result);
  } else if (result->WrongShape) {
    // Another candidate, of this monitor's shape with luck.
    ++ShapeRefusals;
    RequestFolderPicture();
  } else {
    // Dropped silently; another one is tried, up to this change's share.
    if (PictureList) PictureList->Forget(result->Path);
    ++FolderFailures;
    RequestFolderPicture();
  }
  if (WaitingForPicture && !PictureWorker->Busy()) {
    // Ready, or nothing more to try: the change that was due happens now.
    WaitingForPicture = false;
    StatTimer.SetEnabled(false);
    StartNextTransition();
  }
}

void TfmSlideShow::StopPictureWorker(std::chrono::milliseconds patience) {
  std::vector<TPictureWorker*> workers;
  if (PictureWorker) workers.push_back(PictureWorker.get());
  for (TfmSlideShow* show : OtherShows)
    if (show->PictureWorker) workers.push_back(show->PictureWorker.get());
  // Every monitor's load is told at once, so that together they take one patience, not one
  // each. A decode that cannot be interrupted is left to the end of the process, which follows.
  for (TPictureWorker* worker : workers) worker->Stop(std::chrono::milliseconds(0));
  const auto deadline = std::chrono::steady_clock::now() + patience;
  for (TPictureWorker* worker : workers)
    worker->Stop(std::max(std::chrono::milliseconds(0), std::chrono::duration_cast<std::chrono::milliseconds>(
                                                            deadline - std::chrono::steady_clock::now())));
}

bool TfmSlideShow::HoldsOnlyPicture() {
  if (!PictureList || CurrentPath.empty()) return false;
  // Walked on a little, so that pictures added to the folder meanwhile are found.
  PictureList->Advance(kEntriesPerStep);
  return PictureList->CompletedWalks() > 0 && PictureList->Known() == 1 &&
         PictureList->DrawAgain(CurrentPath) == CurrentPath;
}

}  // namespace corvelle
