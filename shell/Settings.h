// The seven user settings: one process-wide record holding compiled-in defaults from the
// start, and the table of stored fields by which the registry store reads and writes it.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace corvelle {

struct TSettings {
  bool SmoothEnabled = true;
  bool RotozoomEnabled = true;
  bool ShowNewEffectsEnabled = true;
  int32_t ImageDuration = 4;  // seconds; the dialog offers 0 to 60
  int32_t EffectSpeed = 5;    // 0 slowest to 10 fastest
  bool HideClock = false;
  bool MouseMoveExit = false;
  // The user's own pictures; empty: the built-in collection. Stored apart from the seven
  // values above, so keys of earlier versions load as they did.
  std::wstring PictureFolder;
  // The library's other folders, walked after PictureFolder while it is set.
  std::vector<std::wstring> MorePictureFolders;
  // Stored after the folder, like it: the built-in pictures filled and cropped to the screen
  // with their proportions kept instead of stretched.
  bool KeepProportions = false;
  // What the monitors other than the primary show (TOtherMonitors), stored after the folder.
  int32_t OtherMonitors = 1;
  // Stored after the folder, like KeepProportions: each own photograph's date and folder
  // drawn over it.
  bool ShowCaption = false;
};

// The choices for the other monitors, as stored.
enum TOtherMonitors : int32_t {
  omBlack = 0,        // black windows
  omOwnShow = 1,      // a slide show of their own
  omSamePicture = 2,  // the primary's picture, changing in step
};

extern TSettings Settings;

// One stored field: its registry value name and where it lives in the record. Exactly one of
// the two member pointers is set.
struct TSettingField {
  const char* Name;
  bool TSettings::*Flag;
  int32_t TSettings::*Number;
};

// The fields in the order they are read and written.
inline constexpr std::array<TSettingField, 7> kSettingFields{{
    {"SmoothEnabled", &TSettings::SmoothEnabled, nullptr},
    {"RotozoomEnabled", &TSettings::RotozoomEnabled, nullptr},
    {"ShowNewEffectsEnabled", &TSettings::ShowNewEffectsEnabled, nullptr},
    {"ImageDuration", nullptr, &TSettings::ImageDuration},
    {"EffectSpeed", nullptr, &TSettings::EffectSpeed},
    {"HideClock", &TSettings::HideClock, nullptr},
    {"MouseMoveExit", &TSettings::MouseMoveExit, nullptr},
}};

// The folder's registry value (REG_SZ), read and written after the seven, whatever became of
// them. A longer value, or one of another type, is treated as missing.
inline constexpr const char* kPictureFolderValue = "PictureFolder";
inline constexpr size_t kMaxPictureFolderLength = 32767;
// The other folders: REG_SZ values PictureFolder2, PictureFolder3, ... up to this number,
// each read by the same rule, so that a damaged one loses that folder alone; a version that
// knows only PictureFolder never looks at them.
inline constexpr size_t kMaxPictureFolders = 32;
std::string PictureFolderValue(size_t number);  // "PictureFolder", "PictureFolder2", ...

// The folders the show walks: PictureFolder and then the others, empty and repeated ones
// left out; none while PictureFolder is empty (the built-in pictures).
std::vector<std::wstring> PictureFolders(const TSettings& s);

// The proportions' registry value (REG_DWORD, 0 or 1), read and written after the folder,
// whatever became of it. A value of another type, or none, leaves the setting as it was.
inline constexpr const char* kKeepProportionsValue = "KeepProportions";
// The other monitors' choice (REG_DWORD), read and written after the folder in the same way;
// a value out of range reads as omOwnShow.
inline constexpr const char* kOtherMonitorsValue = "OtherMonitors";
int32_t OtherMonitorsFromStored(uint32_t value);
// The caption's registry value (REG_DWORD, 0 or 1), read and written after the others by the
// rule of KeepProportions.
inline constexpr const char* kShowCaptionValue = "ShowCaption";

// A field's value as stored: Booleans as 0 or 1, integers unchanged.
uint32_t StoredValue(const TSettings& s, const TSettingField& f);
// Assigns a stored value: Booleans are true for anything but 0, integers unchanged.
void AssignStoredValue(TSettings& s, const TSettingField& f, uint32_t value);

}  // namespace corvelle
