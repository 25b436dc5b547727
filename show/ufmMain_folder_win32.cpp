// The user's own pictures: drawn from the folder's walk (PictureList.h), read whole and
// filled to the screen (UserPicture.h). A file that cannot be shown is dropped silently and
// another one drawn; when none can be shown this time, the caller takes a built-in picture.
#include "base/Exceptions.h"
#include "imaging/UserPicture.h"
#include "show/ufmMain.h"

namespace corvelle {
namespace {

// Per picture change: directory entries walked, and files tried, at most. The walk goes on
// from change to change, so a huge folder never holds up one change for long.
constexpr size_t kEntriesPerChange = 2048;
constexpr size_t kEntriesPerStep = 256;
constexpr int kFilesPerChange = 8;
// Files longer than this are not read: no picture within the pixel limit needs more.
constexpr size_t kMaxPictureFileBytes = size_t{256} << 20;

}  // namespace

bool TfmSlideShow::LoadFolderPicture(TFastDIB& Dest) {
  if (!PictureList) return false;
  size_t entries = 0;
  int files = 0;
  std::vector<uint8_t> data;
  while (files < kFilesPerChange) {
    if (entries < kEntriesPerChange) {
      PictureList->Advance(kEntriesPerStep);
      entries += kEntriesPerStep;
    }
    std::wstring path = PictureList->Draw(CurrentPath);
    // No unshown picture found in this change's share of the walk: one shown before, rather
    // than a built-in one.
    if (path.empty() && entries >= kEntriesPerChange) path = PictureList->DrawAgain(CurrentPath);
    if (path.empty()) {
      // A whole walk without a single picture: a missing or unreachable folder, or one
      // without pictures. The built-in collection takes over for good.
      if (PictureList->CompletedWalks() > 0 && PictureList->PicturesFound() == 0) {
        delete PictureList;
        PictureList = nullptr;
        CurrentPath.clear();
        return false;
      }
      if (entries >= kEntriesPerChange) return false;
      continue;
    }
    ++files;
    try {
      if (!PlatformFileSystem().ReadFile(path, kMaxPictureFileBytes, data))
        throw Exception("Picture file not readable");
      LoadUserPicture(data.data(), data.size(), PictureKindOfName(path), Dest, *JpegDecoder, DecodeBuffer);
      CurrentPath = path;
      PictureList->Shown(path);
      CurrentIndex = -1;  // no built-in picture is on screen
      return true;
    } catch (const std::exception&) {
      PictureList->Forget(path);
    }
  }
  return false;
}

bool TfmSlideShow::HoldsOnlyPicture() {
  if (!PictureList || CurrentPath.empty()) return false;
  // Walked on a little, so that pictures added to the folder meanwhile are found.
  PictureList->Advance(kEntriesPerStep);
  return PictureList->CompletedWalks() > 0 && PictureList->Known() == 1 &&
         PictureList->DrawAgain(CurrentPath) == CurrentPath;
}

}  // namespace corvelle
