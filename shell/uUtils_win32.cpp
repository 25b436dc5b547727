#include "shell/uUtils.h"

#include <exception>

#include "shell/Settings.h"
#include "ui/Registry.h"

namespace corvelle {

namespace {
constexpr const char* kKeyPath = "\\Software\\CorvelleScrSaver";
}

void LoadSettings() {
  TRegistry registry(HKEY_CURRENT_USER);
  // Read access is all a load needs: asking for more would lose every stored setting of a
  // user who may read the key but not write it.
  if (!registry.OpenKeyReadOnly(kKeyPath)) return;
  // The folder is read even when the seven stopped early, and the stop then still reaches
  // the caller, as it always did.
  std::exception_ptr stopped;
  try {
    for (const TSettingField& field : kSettingFields)
      AssignStoredValue(Settings, field, registry.ReadDWord(field.Name));
  } catch (...) {
    stopped = std::current_exception();
  }
  if (auto folder = registry.ReadString(kPictureFolderValue, kMaxPictureFolderLength)) Settings.PictureFolder = *folder;
  Settings.MorePictureFolders.clear();
  for (size_t n = 2; n <= kMaxPictureFolders; ++n)
    if (auto folder = registry.ReadString(PictureFolderValue(n), kMaxPictureFolderLength); folder && !folder->empty())
      Settings.MorePictureFolders.push_back(*folder);
  try {
    Settings.KeepProportions = registry.ReadDWord(kKeepProportionsValue) != 0;
  } catch (...) {
    // Missing or of another type: the setting keeps what it held.
  }
  try {
    Settings.OtherMonitors = OtherMonitorsFromStored(registry.ReadDWord(kOtherMonitorsValue));
  } catch (...) {
  }
  try {
    Settings.ShowCaption = registry.ReadDWord(kShowCaptionValue) != 0;
  } catch (...) {
    // Missing or of another type: the setting keeps what it held, as the ones above.
  }
  if (stopped) std::rethrow_exception(stopped);
}

void SaveSettings() {
  TRegistry registry(HKEY_CURRENT_USER);
  if (!registry.OpenKey(kKeyPath, true)) return;
  std::exception_ptr stopped;
  try {
    for (const TSettingField& field : kSettingFields) registry.WriteDWord(field.Name, StoredValue(Settings, field));
  } catch (...) {
    stopped = std::current_exception();
  }
  try {
    registry.WriteString(kPictureFolderValue, Settings.PictureFolder);
    // The others in order from PictureFolder2; values beyond them, of a longer list stored
    // before, are removed.
    size_t n = 2;
    for (const std::wstring& folder : Settings.MorePictureFolders)
      if (!folder.empty() && n <= kMaxPictureFolders) registry.WriteString(PictureFolderValue(n++), folder);
    for (; n <= kMaxPictureFolders; ++n) registry.DeleteValue(PictureFolderValue(n));
  } catch (...) {
    if (!stopped) stopped = std::current_exception();
  }
  try {
    registry.WriteDWord(kKeepProportionsValue, Settings.KeepProportions ? 1u : 0u);
  } catch (...) {
    if (!stopped) stopped = std::current_exception();
  }
  try {
    registry.WriteDWord(kOtherMonitorsValue,
                        static_cast<uint32_t>(OtherMonitorsFromStored(static_cast<uint32_t>(Settings.OtherMonitors))));
  } catch (...) {
    if (!stopped) stopped = std::current_exception();
  }
  try {
    registry.WriteDWord(kShowCaptionValue, Settings.ShowCaption ? 1u : 0u);
  } catch (...) {
    if (!stopped) stopped = std::current_exception();
  }
  if (stopped) std::rethrow_exception(stopped);
}

}  // namespace corvelle
