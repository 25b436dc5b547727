#include "shell/uUtils.h"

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
  for (const TSettingField& field : kSettingFields) AssignStoredValue(Settings, field, registry.ReadDWord(field.Name));
}

void SaveSettings() {
  TRegistry registry(HKEY_CURRENT_USER);
  if (!registry.OpenKey(kKeyPath, true)) return;
  for (const TSettingField& field : kSettingFields) registry.WriteDWord(field.Name, StoredValue(Settings, field));
}

}  // namespace corvelle
