// The settings store against the real registry of the test prefix.
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "shell/Settings.h"
#include "shell/uUtils.h"
#include "ui/Registry.h"

namespace corvelle {
namespace {

// Every helper and both cleanups go through this path. Tests that read with the wide API spell the
// same path out as an L literal, so the two have to change together.
constexpr const char* kKey = "Software\\CorvelleScrSaver";

// Each test begins without the key and with default values in the global Settings. It writes
// registry values directly, past the store's own code, so it can set up types and sizes that
// SaveSettings would not produce, then loads or saves and looks at both sides.
class SettingsStore : public testing::Test {
 protected:
  void SetUp() override {
    // The result is ignored because the key need not exist yet.
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    Settings = TSettings{};
  }
  void TearDown() override {
    // The denied rights are static state and would outlast the test. Clearing them here also
    // covers a test that left early through a failed ASSERT.
    TRegistry::SetDeniedAccess(0);
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    Settings = TSettings{};
  }

  // RegCreateKeyExA opens the key when it already exists, so repeated calls add values to one key.
  // A failed ASSERT in here leaves only this helper, not the calling test.
  static void PutDWord(const char* name, uint32_t value) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, REG_DWORD, reinterpret_cast<const BYTE*>(&value), sizeof value);
    RegCloseKey(key);
  }
  // The size counts bytes and is stored as given, so text needs its NUL counted in: "1" is passed
  // with size 2.
  static void PutRaw(const char* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExA(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  // Only the value's name goes through the wide API. The size is still in bytes, two for each
  // wchar_t.
  static void PutRawW(const wchar_t* name, DWORD type, const void* data, DWORD size) {
    HKEY key;
    ASSERT_EQ(RegCreateKeyExA(HKEY_CURRENT_USER, kKey, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, nullptr),
              ERROR_SUCCESS);
    RegSetValueExW(key, name, 0, type, static_cast<const BYTE*>(data), size);
    RegCloseKey(key);
  }
  // Writes the fields of kSettingFields and nothing else. A key made this way has no folders, no
  // late flags and no monitor choice, which several tests rely on.
  static void PutAll(const TSettings& s) {
    for (const auto& f : kSettingFields) PutDWord(f.Name, StoredValue(s, f));
  }
  // A stored value, or nothing when it is missing or not a DWORD.
  static std::optional<uint32_t> Stored(const char* name) {
    // RegGetValueA takes the buffer size in and writes the data size back. Any type is let through
    // and checked afterwards; data over four bytes makes the call fail, so it also comes back as
    // nothing.
    DWORD type = 0, value = 0, size = sizeof value;
    if (RegGetValueA(HKEY_CURRENT_USER, kKey, name, RRF_RT_ANY, &type, &value, &size) != ERROR_SUCCESS ||
        type != REG_DWORD)
      return std::nullopt;
    return value;
  }
  // Turns the exception of a load into its text, so that an empty result means nothing was raised.
  // Values read before the failure stay in Settings, and the tests check those next.
  static std::string LoadError() {
    try {
      LoadSettings();
    } catch (const Exception& e) {
      return e.what();
    }
    return "";
  }
};

// Compares the seven original values only. The folders, the late flags and OtherMonitors are left
// out, so a test that cares about them has to check them separately.
bool operator==(const TSettings& a, const TSettings& b) {
  return a.SmoothEnabled == b.SmoothEnabled && a.RotozoomEnabled == b.RotozoomEnabled &&
         a.ShowNewEffectsEnabled == b.ShowNewEffectsEnabled && a.ImageDuration == b.ImageDuration &&
         a.EffectSpeed == b.EffectSpeed && a.HideClock == b.HideClock && a.MouseMoveExit == b.MouseMoveExit;
}

TEST_F(SettingsStore, NoKeyKeepsEveryDefaultAndRaisesNothing) {
  // A key that is absent altogether is no error, unlike a key that exists but lacks one of the
  // seven values, which the next test covers.
  EXPECT_EQ(LoadError(), "");
  const TSettings defaults;
  EXPECT_TRUE(Settings == defaults);
  EXPECT_TRUE(defaults.SmoothEnabled && defaults.RotozoomEnabled && defaults.ShowNewEffectsEnabled);
  EXPECT_EQ(defaults.ImageDuration, 4);
  EXPECT_EQ(defaults.EffectSpeed, 5);
  EXPECT_FALSE(defaults.HideClock || defaults.MouseMoveExit);
}

TEST_F(SettingsStore, LoadStopsAtTheFirstMissingValue) {
  // This creates the key with a single value. The load stores each value as it goes, so
  // SmoothEnabled is already false when the missing RotozoomEnabled raises.
  PutDWord("SmoothEnabled", 0);
  EXPECT_EQ(LoadError(), "Failed to get data for 'RotozoomEnabled'");
  TSettings expected;
  expected.SmoothEnabled = false;
  EXPECT_TRUE(Settings == expected);
}

TEST_F(SettingsStore, LoadStopsAtAValueOfAnotherType) {
  TSettings stored;
  stored.SmoothEnabled = false;
  stored.ShowNewEffectsEnabled = false;
  stored.ImageDuration = 9;
  PutAll(stored);
  // Replaces the DWORD that PutAll wrote. The values 9 and false stored for later fields differ
  // from the defaults, so reading on past the failure would show in the comparison.
  PutRaw("RotozoomEnabled", REG_SZ, "1", 2);
  EXPECT_EQ(LoadError(), "Invalid data type for 'RotozoomEnabled'");
  TSettings expected;  // only the value before the failing one was read
  expected.SmoothEnabled = false;
  EXPECT_TRUE(Settings == expected);
}

TEST_F(SettingsStore, LoadStopsAtAValueLongerThanFourBytes) {
  PutAll(TSettings{});
  // The number 1 would fit a DWORD, so it is the size of eight bytes that fails. Both types give
  // the message for missing data, not the one for a wrong type that the short string gets.
  const uint64_t eight = 1;
  PutRaw("ImageDuration", REG_BINARY, &eight, sizeof eight);
  EXPECT_EQ(LoadError(), "Failed to get data for 'ImageDuration'");
  PutRaw("ImageDuration", REG_QWORD, &eight, sizeof eight);
  EXPECT_EQ(LoadError(), "Failed to get data for 'ImageDuration'");
}

TEST_F(SettingsStore, BooleanReadAsNonZeroAndStoredBackAsOne) {
  TSettings stored;
  stored.HideClock = true;
  PutAll(stored);
  PutDWord("HideClock", 7);
  // Only the top bit is set, which is negative as a signed number. A test for greater than zero
  // would read it as false.
  PutDWord("SmoothEnabled", 0x80000000u);
  EXPECT_EQ(LoadError(), "");
  EXPECT_TRUE(Settings.HideClock);
  EXPECT_TRUE(Settings.SmoothEnabled);
  SaveSettings();
  EXPECT_EQ(Stored("HideClock"), 1u);
  EXPECT_EQ(Stored("SmoothEnabled"), 1u);
}

TEST_F(SettingsStore, IntegersOutsideTheDialogsRangesLoadUnchanged) {
  TSettings stored;
  stored.ImageDuration = 100;
  // It is stored as the unsigned DWORD 0xFFFFFFFD and has to come back as -3, with no clamping to
  // what the dialog offers.
  stored.EffectSpeed = -3;
  PutAll(stored);
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.ImageDuration, 100);
  EXPECT_EQ(Settings.EffectSpeed, -3);
}

TEST_F(SettingsStore, StoreCreatesTheKeyAndWritesAllSeven) {
  // Three values differ from the defaults and four do not, yet all are expected in the key: a save
  // writes unchanged values too.
  Settings.RotozoomEnabled = false;
  Settings.EffectSpeed = 8;
  Settings.MouseMoveExit = true;
  SaveSettings();
  EXPECT_EQ(Stored("SmoothEnabled"), 1u);
  EXPECT_EQ(Stored("RotozoomEnabled"), 0u);
  EXPECT_EQ(Stored("ShowNewEffectsEnabled"), 1u);
  EXPECT_EQ(Stored("ImageDuration"), 4u);
  EXPECT_EQ(Stored("EffectSpeed"), 8u);
  EXPECT_EQ(Stored("HideClock"), 0u);
  EXPECT_EQ(Stored("MouseMoveExit"), 1u);

  // A round trip gives the same record.
  const TSettings saved = Settings;
  Settings = TSettings{};
  EXPECT_EQ(LoadError(), "");
  EXPECT_TRUE(Settings == saved);
}

TEST_F(SettingsStore, StoreRewritesAValueOfTheWrongType) {
  PutRaw("EffectSpeed", REG_SZ, "5", 2);
  SaveSettings();
  // Stored gives nothing for a value that is not a DWORD, so this shows that the type was replaced
  // along with the data.
  EXPECT_EQ(Stored("EffectSpeed"), 5u);
}

TEST_F(SettingsStore, AKeyThatMayBeReadButNotWrittenStillLoads) {
  TSettings stored;
  stored.ImageDuration = 12;
  stored.HideClock = true;
  PutAll(stored);
  // This limits TRegistry only. The helpers call the registry API directly and keep full access,
  // so the load has to manage with the rights that are left.
  TRegistry::SetDeniedAccess(KEY_SET_VALUE | KEY_CREATE_SUB_KEY);
  EXPECT_EQ(LoadError(), "");
  EXPECT_TRUE(Settings == stored);

  // Nothing can be stored either, and that raises nothing.
  Settings.ImageDuration = 30;
  EXPECT_NO_THROW(SaveSettings());
  TRegistry::SetDeniedAccess(0);
  // The 30 exists only in memory; the key still has the 12 that PutAll wrote.
  EXPECT_EQ(Stored("ImageDuration"), 12u);
}

// The picture folder: read and written after the seven, whatever became of them.
TEST_F(SettingsStore, PictureFolderRoundTripsWithNonAsciiText) {
  // The path mixes an accented Latin letter with Japanese characters, so a detour through one
  // single-language code page would damage part of it.
  Settings.PictureFolder = L"C:\\Users\\Zo\u00eb\\Bilder \u65e5\u672c";
  SaveSettings();
  Settings = TSettings{};
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.PictureFolder, L"C:\\Users\\Zo\u00eb\\Bilder \u65e5\u672c");
}

TEST_F(SettingsStore, AnOldKeyWithoutTheFolderLoadsAsBefore) {
  TSettings stored;
  stored.ImageDuration = 7;
  stored.HideClock = true;
  PutAll(stored);
  // A missing folder leaves the one in memory alone instead of clearing it. The comparison of the
  // seven doesn't see this field, hence the check of its own.
  Settings.PictureFolder = L"kept";
  EXPECT_EQ(LoadError(), "");
  EXPECT_TRUE(Settings == stored);
  EXPECT_EQ(Settings.PictureFolder, L"kept");
}

TEST_F(SettingsStore, TheFolderIsReadEvenWhenTheSevenStopEarly) {
  PutDWord("SmoothEnabled", 0);
  const wchar_t folder[] = L"D:\\Photos";
  // The array's size includes the NUL: nine characters and the NUL make 20 bytes. The load still
  // raises for the seven, but the folder has to be in Settings by then.
  PutRawW(L"PictureFolder", REG_SZ, folder, sizeof folder);
  EXPECT_EQ(LoadError(), "Failed to get data for 'RotozoomEnabled'");
  EXPECT_FALSE(Settings.SmoothEnabled);
  EXPECT_EQ(Settings.PictureFolder, L"D:\\Photos");
}

TEST_F(SettingsStore, AFolderOfTheWrongTypeOrTooLongIsMissing) {
  PutAll(TSettings{});
  struct Case {
    const char* what;
    DWORD type;
    std::wstring data;
  };
  const Case cases[] = {
      {"expandable string", REG_EXPAND_SZ, L"%USERPROFILE%"},
      {"binary", REG_BINARY, L"abc"},
      {"over 32767 characters", REG_SZ, std::wstring(32768, L'x')},
  };
  for (const Case& c : cases) {
    // One is added for the NUL, so the longest case stores 32769 characters, or 65538 bytes.
    PutRawW(L"PictureFolder", c.type, c.data.c_str(), static_cast<DWORD>((c.data.size() + 1) * sizeof(wchar_t)));
    // Set again for each case, so that a folder taken over by an earlier case can't hide a
    // failure.
    Settings.PictureFolder = L"before";
    EXPECT_EQ(LoadError(), "") << c.what;
    EXPECT_EQ(Settings.PictureFolder, L"before") << c.what;
  }
  // The longest allowed, and one without its terminating NUL, are read.
  const std::wstring longest(32767, L'y');
  // No NUL is counted here, so 65534 bytes are stored. The reader has to take the length from the
  // data size, not from a terminator.
  PutRawW(L"PictureFolder", REG_SZ, longest.c_str(), static_cast<DWORD>(longest.size() * sizeof(wchar_t)));
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.PictureFolder, longest);
}

// The other folders: PictureFolder2 ... as REG_SZ values of their own.
TEST_F(SettingsStore, MoreFoldersRoundTripAndAShorterListRemovesTheRest) {
  Settings.PictureFolder = L"C:\\Users\\Zo\u00eb\\Pictures";
  // The numbering starts at 2, so entry 0 becomes PictureFolder2 and entry 1, the camera folder,
  // becomes PictureFolder3, which is read back directly below.
  Settings.MorePictureFolders = {L"\\\\nas\\fotos", L"D:\\Camera \u65e5", L"E:\\x"};
  SaveSettings();
  Settings = TSettings{};
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.PictureFolder, L"C:\\Users\\Zo\u00eb\\Pictures");
  EXPECT_EQ(Settings.MorePictureFolders,
            (std::vector<std::wstring>{L"\\\\nas\\fotos", L"D:\\Camera \u65e5", L"E:\\x"}));
  wchar_t text[64] = {};
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\CorvelleScrSaver", L"PictureFolder3", RRF_RT_ANY, &type, text, &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(text, L"D:\\Camera \u65e5");

  // The list shrinks from three entries to one. PictureFolder3 and PictureFolder4 have to be
  // deleted, or the next load would bring the old folders back.
  Settings.MorePictureFolders = {L"E:\\x"};
  SaveSettings();
  // The earlier read replaced size with the length of its data, so the full buffer size is set
  // again.
  size = sizeof text;
  EXPECT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\CorvelleScrSaver", L"PictureFolder3", RRF_RT_ANY, &type, text, &size),
      ERROR_FILE_NOT_FOUND);
  Settings = TSettings{};
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.MorePictureFolders, std::vector<std::wstring>{L"E:\\x"});
}

TEST_F(SettingsStore, AnotherFolderOfTheWrongTypeIsMissingAndTheRestAreRead) {
  PutAll(TSettings{});
  const wchar_t first[] = L"C:\\P", good[] = L"F:\\Q";
  PutRawW(L"PictureFolder", REG_SZ, first, sizeof first);
  const uint32_t number = 5;
  PutRawW(L"PictureFolder2", REG_DWORD, &number, sizeof number);
  PutRawW(L"PictureFolder3", REG_SZ, good, sizeof good);
  // A lone NUL is an empty string of the right type. It adds no entry, just as the number in
  // PictureFolder2 adds none, and that gap does not keep PictureFolder3 from being read.
  PutRawW(L"PictureFolder4", REG_SZ, L"", sizeof(wchar_t));
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.MorePictureFolders, std::vector<std::wstring>{L"F:\\Q"});
  EXPECT_EQ(PictureFolders(Settings), (std::vector<std::wstring>{L"C:\\P", L"F:\\Q"}));
  // Built-in pictures chosen: no folder is walked, whatever else is stored.
  Settings.PictureFolder.clear();
  // MorePictureFolders still has its entry here; the empty first folder alone makes the list
  // empty.
  EXPECT_TRUE(PictureFolders(Settings).empty());
}

TEST_F(SettingsStore, StoreWritesTheFolderAfterTheSeven) {
  Settings.PictureFolder = L"E:\\Pics";
  SaveSettings();
  wchar_t text[64] = {};
  DWORD type = 0, size = sizeof text;
  ASSERT_EQ(
      RegGetValueW(HKEY_CURRENT_USER, L"Software\\CorvelleScrSaver", L"PictureFolder", RRF_RT_ANY, &type, text, &size),
      ERROR_SUCCESS);
  EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
  EXPECT_STREQ(text, L"E:\\Pics");
  EXPECT_EQ(Stored("MouseMoveExit"), 0u);
}

// The two flags stored after the folder, the proportions and the caption: each a DWORD, read
// even when the seven stop early; missing or of another type it keeps what it held.
struct TLateFlag {
  const char* name;
  // A pointer to member lets one loop body serve each flag. In Settings.*f.flag the dot binds
  // first, so it means the member of Settings that f.flag points to.
  bool TSettings::*flag;
};
constexpr TLateFlag kLateFlags[] = {{"KeepProportions", &TSettings::KeepProportions},
                                    {"ShowCaption", &TSettings::ShowCaption}};

TEST_F(SettingsStore, LateFlagsRoundTripAndAreReadAfterTheFolder) {
  for (const TLateFlag& f : kLateFlags) {
    SCOPED_TRACE(f.name);
    // SetUp runs once for the whole test, so each pass of the loop clears the key and the record
    // itself.
    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    Settings = TSettings{};
    Settings.*f.flag = true;
    SaveSettings();
    for (const TLateFlag& other : kLateFlags)
      EXPECT_EQ(Stored(other.name), other.flag == f.flag ? 1u : 0u) << other.name << " stored apart";
    Settings = TSettings{};
    EXPECT_EQ(LoadError(), "");
    EXPECT_TRUE(Settings.*f.flag);
    Settings.*f.flag = false;
    SaveSettings();
    EXPECT_EQ(Stored(f.name), 0u);

    RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
    PutDWord("SmoothEnabled", 0);
    // With RotozoomEnabled missing the load raises, but the flag is read all the same, and 7
    // counts as on.
    PutDWord(f.name, 7);
    Settings = TSettings{};
    EXPECT_EQ(LoadError(), "Failed to get data for 'RotozoomEnabled'");
    EXPECT_TRUE(Settings.*f.flag) << "any value but 0 is on";
  }
}

TEST_F(SettingsStore, LateFlagsMissingOrOfAnotherTypeKeepTheirValue) {
  PutAll(TSettings{});
  const uint32_t one = 1;
  const char text[] = "1";
  const struct {
    const char* what;
    DWORD type;
    const void* data;
    DWORD size;
  } cases[] = {{"missing", REG_NONE, nullptr, 0},
               {"string", REG_SZ, text, sizeof text},
               {"binary", REG_BINARY, &one, sizeof one},
               {"eight bytes", REG_QWORD, "\1\0\0\0\0\0\0\0", 8}};
  for (const TLateFlag& f : kLateFlags)
    for (const auto& c : cases) {
      // Removes what the previous case left. For the "missing" case nothing is written afterwards,
      // since its data is null.
      RegDeleteKeyValueA(HKEY_CURRENT_USER, kKey, f.name);
      if (c.data) PutRaw(f.name, c.type, c.data, c.size);
      // Both starting values are needed: a load that reset the flag to false would pass with false
      // alone.
      for (const bool before : {false, true}) {
        Settings.*f.flag = before;
        EXPECT_EQ(LoadError(), "") << f.name << ", " << c.what;
        EXPECT_EQ(Settings.*f.flag, before) << f.name << ", " << c.what;
      }
    }
}

// The other monitors' choice: a DWORD after the folder; 0 to 2 as stored, anything above
// the default (their own show), which is also what a key without it gives.
TEST_F(SettingsStore, OtherMonitorsReadsZeroToTwoAndTheDefaultForAnythingElse) {
  PutAll(TSettings{});
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.OtherMonitors, omOwnShow) << "missing";
  const struct {
    uint32_t stored;
    int32_t read;
  } cases[] = {{0, omBlack}, {1, omOwnShow}, {2, omSamePicture}, {3, omOwnShow}, {0xFFFFFFFFu, omOwnShow}};
  for (const auto& c : cases) {
    PutDWord("OtherMonitors", c.stored);
    // No row expects -5, so a load that left the field untouched would fail in each of them. The
    // last row would be -1 if read as signed and must still give the default.
    Settings.OtherMonitors = -5;
    EXPECT_EQ(LoadError(), "") << c.stored;
    EXPECT_EQ(Settings.OtherMonitors, c.read) << c.stored;
  }
  const char text[] = "2";
  PutRaw("OtherMonitors", REG_SZ, text, sizeof text);
  // omBlack is not the default, so this tells keeping the value apart from resetting it. A wrong
  // type keeps the value, while a number out of range gives the default.
  Settings.OtherMonitors = omBlack;
  EXPECT_EQ(LoadError(), "");
  EXPECT_EQ(Settings.OtherMonitors, omBlack) << "of another type: kept";
}

TEST_F(SettingsStore, OtherMonitorsIsWrittenAfterTheFolderAndAnOutOfRangeOneAsTheDefault) {
  for (const int32_t value : {omBlack, omOwnShow, omSamePicture}) {
    Settings.OtherMonitors = value;
    SaveSettings();
    EXPECT_EQ(Stored("OtherMonitors"), static_cast<uint32_t>(value));
  }
  // The field itself may hold any number; the save writes 1, which is omOwnShow, in place of the
  // 9.
  Settings.OtherMonitors = 9;
  SaveSettings();
  EXPECT_EQ(Stored("OtherMonitors"), 1u);
  // The seven stopping early still leaves the choice read.
  RegDeleteTreeA(HKEY_CURRENT_USER, kKey);
  PutDWord("SmoothEnabled", 1);
  PutDWord("OtherMonitors", 0);
  Settings = TSettings{};
  EXPECT_EQ(LoadError(), "Failed to get data for 'RotozoomEnabled'");
  EXPECT_EQ(Settings.OtherMonitors, omBlack);
}

}  // namespace
}  // namespace corvelle
