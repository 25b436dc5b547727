/*
 * Holds the settings record and the conversions between it and its stored form, with the table's
 * member pointers choosing which field is moved.
 */
#include "shell/Settings.h"

#include <algorithm>

namespace corvelle {

std::string PictureFolderValue(size_t number) {
  return number <= 1 ? std::string(kPictureFolderValue) : kPictureFolderValue + std::to_string(number);
}

std::vector<std::wstring> PictureFolders(const TSettings& s) {
  std::vector<std::wstring> folders;
  if (s.PictureFolder.empty()) return folders;
  folders.push_back(s.PictureFolder);
  // Matching is exact, so spellings that differ only in case both stay; the first of equal ones
  // keeps its place.
  for (const std::wstring& folder : s.MorePictureFolders)
    if (!folder.empty() && folders.size() < kMaxPictureFolders &&
        std::find(folders.begin(), folders.end(), folder) == folders.end())
      folders.push_back(folder);
  return folders;
}

TSettings Settings;

int32_t OtherMonitorsFromStored(uint32_t value) {
  return value <= omSamePicture ? static_cast<int32_t>(value) : omOwnShow;
}

uint32_t StoredValue(const TSettings& s, const TSettingField& f) {
  if (f.Flag) return (s.*f.Flag) ? 1u : 0u;
  // A negative number keeps its bits: -1 is stored as 4294967295 and AssignStoredValue turns it
  // back into -1.
  return static_cast<uint32_t>(s.*f.Number);
}

void AssignStoredValue(TSettings& s, const TSettingField& f, uint32_t value) {
  if (f.Flag)
    s.*f.Flag = value != 0;
  else
    s.*f.Number = static_cast<int32_t>(value);
}

}  // namespace corvelle
