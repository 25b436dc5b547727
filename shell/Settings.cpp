#include "shell/Settings.h"

namespace corvelle {

TSettings Settings;

int32_t OtherMonitorsFromStored(uint32_t value) {
  return value <= omSamePicture ? static_cast<int32_t>(value) : omOwnShow;
}

uint32_t StoredValue(const TSettings& s, const TSettingField& f) {
  if (f.Flag) return (s.*f.Flag) ? 1u : 0u;
  return static_cast<uint32_t>(s.*f.Number);
}

void AssignStoredValue(TSettings& s, const TSettingField& f, uint32_t value) {
  if (f.Flag)
    s.*f.Flag = value != 0;
  else
    s.*f.Number = static_cast<int32_t>(value);
}

}  // namespace corvelle
