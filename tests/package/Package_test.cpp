// The packages a Windows user downloads: the installer run silently in the test prefix, as an
// administrator deploying it would, and the zip's contents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/Harness.h"

namespace corvelle::e2e {
namespace {

namespace fs = std::filesystem;

const std::string kVersion = CORVELLE_VERSION;
const fs::path kOut = fs::path(CORVELLE_WINDOWS_BUILD_DIR) / "packaging" / "out";
const fs::path kSetup = kOut / ("corvelle-" + kVersion + "-setup.exe");
const fs::path kZip = kOut / ("corvelle-" + kVersion + "-windows-x64.zip");
// The installed program is compared with this copy byte for byte. The zip's program is compared
// with kBuiltScr by its resources, since stripping changes the bytes.
const fs::path kStagedScr = kOut / "stage" / "corvelle.scr";
const fs::path kBuiltScr = fs::path(CORVELLE_WINDOWS_BUILD_DIR) / "shell" / "corvelle.scr";
const fs::path kIcon = fs::path(CORVELLE_SOURCE_DIR) / "resources" / "corvelle.ico";

// The name that Wine programs and the registry use; InstalledScr() is the same file as the host
// sees it.
constexpr const char* kWindowsScr = "C:\\windows\\system32\\corvelle.scr";
constexpr const char* kDesktop = "HKCU\\Control Panel\\Desktop";
constexpr const char* kUninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvelleScreensaver";
constexpr const char* kSessionManager = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kUninstaller = "C:\\Program Files\\Corvelle Screensaver\\uninstall.exe";
// Where the installer keeps what it found of the user's screen saver.
constexpr const char* kRecordKey = "HKCU\\Software\\CorvelleScrSaver\\Installer";
constexpr const char* kSetupWindow = "Corvelle Screensaver Setup";

// The host's folder for drive C:. Without WINEPREFIX this is the relative path "drive_c", so the
// tests need the variable set to find an install.
fs::path Drive() {
  const char* prefix = std::getenv("WINEPREFIX");
  return fs::path(prefix ? prefix : "") / "drive_c";
}
fs::path InstalledScr() {
  return Drive() / "windows" / "system32" / "corvelle.scr";
}
fs::path ProgramFolder() {
  return Drive() / "Program Files" / "Corvelle Screensaver";
}

// Binary mode keeps CR LF and zero bytes as they are. A missing file reads as an empty string, so
// two missing files would compare equal; InstallSilently asserts that the installed one exists.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// A REG_SZ or REG_DWORD value as `reg query` prints it, or nothing when it is missing.
std::optional<std::string> RegValue(const std::string& key, const std::string& name) {
  const CommandResult r = e2e::Run("wine reg query " + Quote(key) + " /v " + Quote(name) + " 2>/dev/null");
  if (r.status != 0) return std::nullopt;
  std::istringstream lines(r.output);
  for (std::string line; std::getline(lines, line);) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    // A value's line reads like "    ScreenSaveActive    REG_SZ    1". The name is found at 4, the
    // type starts at 4 + 16 + 4 = 24, the next four spaces are at 30, and the value runs from 34
    // to the end of the line.
    const auto at = line.find(name + "    REG_");
    if (at == std::string::npos) continue;
    const auto value = line.find("    ", at + name.size() + 4);
    // No separator after the type means that the value is there but empty. That has to stay
    // different from a missing value, which returns nothing.
    return value == std::string::npos ? std::string() : line.substr(value + 4);
  }
  return std::nullopt;
}
bool RegKeyExists(const std::string& key) {
  return e2e::Run("wine reg query " + Quote(key) + " >/dev/null 2>&1").status == 0;
}
// /f overwrites without asking; a question would leave the command waiting for an answer. The exit
// status is dropped, so a failed write shows only in a later check.
void RegSetString(const std::string& key, const std::string& name, const std::string& value) {
  e2e::Run("wine reg add " + Quote(key) + " /v " + Quote(name) + " /t REG_SZ /d " + Quote(value) +
           " /f >/dev/null 2>&1");
}
// Deleting a value that is not there fails quietly, and Clean and RegPut count on that.
void RegDelete(const std::string& key, const std::string& name) {
  e2e::Run("wine reg delete " + Quote(key) + " /v " + Quote(name) + " /f >/dev/null 2>&1");
}
// Sets a REG_SZ value, or removes it for nothing.
void RegPut(const std::string& key, const std::string& name, const std::optional<std::string>& value) {
  // This asks whether there is a value, not whether it has text: "" is written as an empty value.
  if (value)
    RegSetString(key, name, *value);
  else
    RegDelete(key, name);
}

// Gives the exit code, or nothing when the program has not ended in time. Comparing the result
// with an optional holding 0 therefore rejects both a failure and a timeout.
std::optional<int> RunWine(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 120s) {
  WineProcess process(args);
  return process.WaitExit(timeout);
}

template <class Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds timeout) {
  // The condition is tested before the first sleep and at least once, even with a timeout of 0.
  // The deadline is looked at only after a failed test, so the wait can run over by one pause and
  // one call of the predicate. A steady clock keeps changes of the system time out of it.
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Sleep(200ms);
  }
  return true;
}

bool Uninstalled() {
  // All three are needed, because the uninstaller's copy may have removed one while it is still
  // busy with another. The file checks come first and spare a Wine call while a file is left.
  return !fs::exists(InstalledScr()) && !fs::exists(ProgramFolder()) && !RegKeyExists(kUninstallKey);
}

// The uninstaller copies itself to the temporary folder and returns at once: its copy does the
// work, and is done when the file, the folder and the entry are gone.
bool UninstallSilently() {
  if (RunWine({kUninstaller, "/S"}) != std::optional<int>(0)) return false;
  return WaitUntil(Uninstalled, 60s);
}

// The short form of a path as Windows makes it.
std::string ShortPath(const std::string& path) {
  // %~sI expands to the short names, and one percent sign is right because this is a command line
  // and not a batch file. The list in parentheses is split at spaces, so the path must not contain
  // any. A failed call gives an empty string, which the caller has to test for.
  std::string out = e2e::Run("wine cmd /c " + Quote("for %I in (" + path + ") do @echo %~sI") + " 2>/dev/null").output;
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
  return out;
}

// The tests work on one real Wine prefix, with its files and its registry. Cleaning before and
// after each test makes them independent of their order, but two of them must not run in the same
// prefix at once.
class Installer : public testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test's body, so nothing tries to run a setup program that
    // was not built.
    ASSERT_TRUE(fs::exists(kSetup)) << kSetup;
    Clean();
  }
  void TearDown() override { Clean(); }

  // No trace of an earlier install, whatever state a failed test left.
  static void Clean() {
    // The uninstaller goes first, because it lies in the folder that is removed below and because
    // it may put screen saver values back, which the deletions further down then clear. What it
    // leaves behind, or all of it when it is missing or fails, is removed by hand.
    if (fs::exists(ProgramFolder() / "uninstall.exe")) UninstallSilently();
    // With an error code the removals report a missing file there and do not throw.
    std::error_code ignored;
    fs::remove(InstalledScr(), ignored);
    fs::remove(InstalledScr().string() + ".new", ignored);
    // Installing over a running saver leaves this file behind.
    fs::remove(InstalledScr().string() + ".old", ignored);
    fs::remove_all(ProgramFolder(), ignored);
    e2e::Run("wine reg delete " + Quote(kUninstallKey) + " /f >/dev/null 2>&1");
    RegDelete(kDesktop, "SCRNSAVE.EXE");
    RegDelete(kDesktop, "ScreenSaveActive");
    // A second install keeps the record of the first, so a record left here would make the next
    // test restore values that were not its own.
    e2e::Run("wine reg delete " + Quote(kRecordKey) + " /f >/dev/null 2>&1");
    // Nothing restarts a test prefix: the removals left for a restart are dropped.
    e2e::Run("wine reg delete " + Quote(kSessionManager) + " /v PendingFileRenameOperations /f >/dev/null 2>&1");
  }

  // A fatal assertion only returns from this function, so callers wrap the call in
  // ASSERT_NO_FATAL_FAILURE to stop as well.
  static void InstallSilently() {
    ASSERT_EQ(RunWine({kSetup.string(), "/S"}), std::optional<int>(0));
    ASSERT_TRUE(fs::exists(InstalledScr()));
  }
};

TEST_F(Installer, SilentInstallPutsTheSaverIntoSystem32MakesItTheUsersAndRegistersIt) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  EXPECT_EQ(ReadFile(InstalledScr()), ReadFile(kStagedScr)) << "the packaged, stripped program";
  EXPECT_FALSE(fs::exists(InstalledScr().string() + ".new"));
  for (const char* text : {"README.txt", "LICENSE.txt", "CREDITS.txt", "licenses/GPL-2.0.txt", "uninstall.exe"})
    EXPECT_TRUE(fs::exists(ProgramFolder() / text)) << text;

  // The installer registers the short form, so the expected text is asked of Wine's own conversion
  // and not written out here.
  const std::string shortPath = ShortPath(kWindowsScr);
  ASSERT_FALSE(shortPath.empty());
  EXPECT_EQ(RegValue(kDesktop, "SCRNSAVE.EXE"), shortPath);
  EXPECT_EQ(RegValue(kDesktop, "ScreenSaveActive"), "1");

  EXPECT_EQ(RegValue(kUninstallKey, "DisplayName"), "Corvelle Screensaver");
  EXPECT_EQ(RegValue(kUninstallKey, "DisplayVersion"), kVersion);
  EXPECT_EQ(RegValue(kUninstallKey, "Publisher"), "Corvelle");
  EXPECT_EQ(RegValue(kUninstallKey, "DisplayIcon"), std::string(kWindowsScr) + ",0");
  EXPECT_EQ(RegValue(kUninstallKey, "URLInfoAbout"), CORVELLE_PRODUCT_URL) << "the build's address, as Visit... has it";
  EXPECT_EQ(RegValue(kUninstallKey, "UninstallString"), "\"" + std::string(kUninstaller) + "\"");
  const auto size = RegValue(kUninstallKey, "EstimatedSize");
  ASSERT_TRUE(size.has_value());
  // The registry tool prints a number as hexadecimal with 0x, and base 0 makes strtoul follow that
  // prefix: "0x400" is 1024. For a program of 2 MiB the entry must lie between 2048 and 3071,
  // which leaves just under 1 MiB for the texts and the uninstaller.
  const auto kib = std::strtoul(size->c_str(), nullptr, 0);
  EXPECT_GE(kib, fs::file_size(kStagedScr) / 1024) << "in KiB, the program and its folder";
  EXPECT_LT(kib, fs::file_size(kStagedScr) / 1024 + 1024);
}

TEST_F(Installer, TheInstalledSaverRunsItsShowAndEndsOnAKey) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  WineProcess show({kWindowsScr, "/s"});
  ASSERT_TRUE(WaitForWindow("Corvelle Screensaver", 30s));
  // The window can exist before the show is under way, so the key waits a moment.
  Sleep(1000ms);
  Xdo("key a");
  EXPECT_EQ(show.WaitExit(15s), std::optional<int>(0));
}

TEST_F(Installer, InstallingOverAnOlderVersionReplacesItAndItsEntry) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  // What an older version left.
  std::ofstream(InstalledScr(), std::ios::binary | std::ios::trunc) << "an older corvelle.scr";
  // A version that differs from the build's shows that the second install writes the entry anew;
  // an untouched entry would still hold this text.
  RegSetString(kUninstallKey, "DisplayVersion", "0.9.0");

  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  EXPECT_EQ(ReadFile(InstalledScr()), ReadFile(kStagedScr));
  EXPECT_EQ(RegValue(kUninstallKey, "DisplayVersion"), kVersion);
  EXPECT_FALSE(fs::exists(InstalledScr().string() + ".new"));
  // Checked here because Clean ignores the result of its own uninstall.
  EXPECT_TRUE(UninstallSilently());
}

TEST_F(Installer, InstallingWhileTheSaverRunsReplacesTheFileAndTheShowGoesOn) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  WineProcess show({kWindowsScr, "/s"});
  // The second install must find the program running and its file in use, so the test waits for
  // the window first.
  ASSERT_TRUE(WaitForWindow("Corvelle Screensaver", 30s));
  Sleep(1000ms);

  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  EXPECT_EQ(ReadFile(InstalledScr()), ReadFile(kStagedScr));
  EXPECT_FALSE(fs::exists(InstalledScr().string() + ".new"));
  // The running program's file could only be renamed: it goes at the next restart.
  EXPECT_TRUE(fs::exists(InstalledScr().string() + ".old"));
  // Windows works through this list of files to delete or rename when it starts. It may hold other
  // entries and full paths, so the test looks only for the file's name in it.
  const auto pending = RegValue(kSessionManager, "PendingFileRenameOperations");
  ASSERT_TRUE(pending.has_value());
  EXPECT_NE(pending->find("corvelle.scr.old"), std::string::npos);
  // This has to come before the key press, which ends the show whatever the installer did.
  EXPECT_TRUE(show.Running()) << "the running show is left alone";
  Xdo("key a");
  EXPECT_EQ(show.WaitExit(15s), std::optional<int>(0));
}

struct TSaverCase {
  const char* name;
  const char* chosen;  // SCRNSAVE.EXE before the uninstall; nullptr: as the installer wrote it
  // Whether SCRNSAVE.EXE must be gone after the uninstall; if not, it must be unchanged.
  bool cleared;
};

// GoogleTest finds this through the type's namespace and prints the case's name where it would
// otherwise dump the bytes of the struct.
void PrintTo(const TSaverCase& c, std::ostream* out) {
  *out << c.name;
}

class Uninstaller : public Installer, public testing::WithParamInterface<TSaverCase> {};

TEST_P(Uninstaller, RemovesFileAndEntryAndClearsTheSaverOnlyWhileItNamesThisFile) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  // Read before the uninstall, because it is what an untouched value is compared with afterwards.
  const std::optional<std::string> before =
      GetParam().chosen ? std::optional<std::string>(GetParam().chosen) : RegValue(kDesktop, "SCRNSAVE.EXE");
  if (GetParam().chosen) RegSetString(kDesktop, "SCRNSAVE.EXE", GetParam().chosen);

  ASSERT_TRUE(UninstallSilently()) << "file, program folder and uninstall entry are gone";
  // Clean removed the value before the install, so there is nothing to put back and a cleared
  // value has to be missing altogether.
  EXPECT_EQ(RegValue(kDesktop, "SCRNSAVE.EXE"), GetParam().cleared ? std::nullopt : before);
}

// The second case names the installed file in its long form and in other letter case, so comparing
// the plain text with what the installer wrote is not enough. The last case has the same file name
// in another folder, so comparing the name alone would clear too much.
INSTANTIATE_TEST_SUITE_P(Chosen, Uninstaller,
                         testing::Values(TSaverCase{"AsInstalled", nullptr, true},
                                         TSaverCase{"LongFormOtherCase", "C:\\WINDOWS\\System32\\CORVELLE.SCR", true},
                                         TSaverCase{"AnotherSaver", "C:\\windows\\system32\\other.scr", false},
                                         TSaverCase{"SameNameElsewhere", "C:\\savers\\corvelle.scr", false}),
                         [](const testing::TestParamInfo<TSaverCase>& info) { return std::string(info.param.name); });

// The user's two screen saver values before the install, what the user changes after it, and
// what the uninstaller leaves: it puts back what was there (nothing where there was nothing)
// while the values still hold what the installer wrote.
struct TRestoreCase {
  const char* name;
  // Nothing means that the value does not exist, while "" is a value that exists and is empty. The
  // uninstaller has to keep the two apart.
  std::optional<std::string> saverBefore, activeBefore;
  std::optional<std::string> saverChosenSince, activeSetSince;  // nothing: left as installed
  // How many installs run in a row. With 2, the second one finds the installer's own values in the
  // registry and must not record them as the user's.
  int installs;
  std::optional<std::string> saverAfter, activeAfter;  // "ours": the installed file's short path
};

void PrintTo(const TRestoreCase& c, std::ostream* out) {
  *out << c.name;
}

class UninstallRestores : public Installer, public testing::WithParamInterface<TRestoreCase> {};

TEST_P(UninstallRestores, TheUsersScreenSaverValuesAsTheyWereBeforeTheInstall) {
  const TRestoreCase& c = GetParam();
  // Both values are set before the install, which is when the installer records them.
  RegPut(kDesktop, "SCRNSAVE.EXE", c.saverBefore);
  RegPut(kDesktop, "ScreenSaveActive", c.activeBefore);
  for (int i = 0; i < c.installs; ++i) ASSERT_NO_FATAL_FAILURE(InstallSilently());
  // The installer turns the screen saver on in every case, including those where it was "0"
  // before.
  ASSERT_EQ(RegValue(kDesktop, "ScreenSaveActive"), "1");
  // From here on the test plays the user who changes the settings after the install.
  if (c.saverChosenSince) RegSetString(kDesktop, "SCRNSAVE.EXE", *c.saverChosenSince);
  if (c.activeSetSince) RegSetString(kDesktop, "ScreenSaveActive", *c.activeSetSince);

  ASSERT_TRUE(UninstallSilently());
  EXPECT_EQ(RegValue(kDesktop, "SCRNSAVE.EXE"), c.saverAfter);
  EXPECT_EQ(RegValue(kDesktop, "ScreenSaveActive"), c.activeAfter);
  EXPECT_FALSE(RegKeyExists(kRecordKey)) << "the record goes with the program";
}

// No such file is made: the tests compare only the text in the registry.
const std::string kOther = "C:\\windows\\system32\\other.scr";

// In AnotherSaverChosenSince there was no ScreenSaveActive before, yet the installer's "1" stays:
// the user's new saver needs it. In TurnedOffSince the saver still is the installer's, so kOther
// comes back, while the user's own "0" stays in place of the recorded "1".
INSTANTIATE_TEST_SUITE_P(Values, UninstallRestores,
                         testing::Values(TRestoreCase{"NeitherValueBefore", {}, {}, {}, {}, 1, {}, {}},
                                         TRestoreCase{"AnotherSaverTurnedOff", kOther, "0", {}, {}, 1, kOther, "0"},
                                         TRestoreCase{"ActiveWithoutASaver", {}, "1", {}, {}, 1, {}, "1"},
                                         TRestoreCase{"EmptySaverValue", "", "0", {}, {}, 1, "", "0"},
                                         TRestoreCase{
                                             "InstalledTwiceTheFirstRecordHolds", kOther, "0", {}, {}, 2, kOther, "0"},
                                         // The user's choices since the install stay.
                                         TRestoreCase{"AnotherSaverChosenSince", {}, {}, kOther, {}, 1, kOther, "1"},
                                         TRestoreCase{"TurnedOffSince", kOther, "1", {}, "0", 1, kOther, "0"}),
                         [](const testing::TestParamInfo<TRestoreCase>& info) { return std::string(info.param.name); });

// A Windows program's window texts, as the test host reads them: labels, buttons, edit and
// rich edit controls, one after the other.
std::string WindowTexts(const std::string& window) {
  std::string texts = e2e::Run("wine " + Quote(TestHostPath()) + " texts " + Quote(window) + " 2>/dev/null").output;
  // Without carriage returns the texts can be searched for passages from files with plain line
  // feeds.
  texts.erase(std::remove(texts.begin(), texts.end(), '\r'), texts.end());
  return texts;
}

// A 24-bit BMP file as a screenshot reads: RGB rows from the top.
Screenshot ReadBmp(const fs::path& path) {
  const std::string bmp = ReadFile(path);
  auto u32 = [&](size_t at) {
    uint32_t v = 0;
    // The file stores the lowest byte first, so the loop starts at the highest and shifts: 7A 10
    // 00 00 becomes 0x107A. The cast keeps bytes from 0x80 up from turning negative.
    for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(bmp[at + static_cast<size_t>(i)]);
    return v;
  };
  Screenshot out;
  // The two headers take 54 bytes, and the length is tested first because u32 reads without a
  // check of its own. The bits per pixel are a 16-bit field, hence the mask. A file that does not
  // fit gives an empty picture, which the caller's size checks catch.
  if (bmp.size() < 54 || bmp.compare(0, 2, "BM") != 0 || (u32(28) & 0xFFFF) != 24) return out;
  out.width = static_cast<int>(u32(18));
  out.height = static_cast<int>(u32(22));
  // Rows are padded to a multiple of 4 bytes: 5 pixels take 15 bytes and are stored in 16, while
  // 164 pixels take 492 and need no padding.
  const size_t stride = (static_cast<size_t>(out.width) * 3 + 3) / 4 * 4, bits = u32(10);
  if (bmp.size() < bits + stride * static_cast<size_t>(out.height)) return {};
  for (int y = 0; y < out.height; ++y) {
    // The file's rows run from the bottom up, so row 0 of a picture 314 high is the stored row
    // 313. Each pixel is stored as blue, green, red and is turned round below.
    const size_t row = bits + stride * static_cast<size_t>(out.height - 1 - y);
    for (int x = 0; x < out.width; ++x) {
      const size_t p = row + static_cast<size_t>(x) * 3;
      out.rgb.insert(out.rgb.end(), {static_cast<uint8_t>(bmp[p + 2]), static_cast<uint8_t>(bmp[p + 1]),
                                     static_cast<uint8_t>(bmp[p])});
    }
  }
  return out;
}

// A picture brought to another size by area averaging: each pixel the mean of what it covers.
Screenshot Resized(const Screenshot& from, int width, int height) {
  Screenshot out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
  // On a grid of from.width * width units across (and likewise down), a source pixel is
  // `width` units wide and a target pixel `from.width`.
  auto overlap = [](int i, int j, int n, int m) {
    // i is a source pixel and j a target pixel, n and m the sizes of source and target. From 3
    // pixels to 2, source pixel 1 spans 2 to 4 and target pixel 0 spans 0 to 3, so they share 1
    // unit. Source pixel 0 shares 2, and the target becomes (2 * s0 + s1) / 3.
    const long a = std::max(static_cast<long>(i) * m, static_cast<long>(j) * n);
    const long b = std::min(static_cast<long>(i + 1) * m, static_cast<long>(j + 1) * n);
    return b > a ? b - a : 0L;
  };
  for (int ty = 0; ty < height; ++ty)
    for (int tx = 0; tx < width; ++tx) {
      long sum[3] = {0, 0, 0}, all = 0;
      // The range may include a row or column that only touches the target pixel; its overlap is 0
      // and it adds nothing. For the last target pixel the upper end would be one past the
      // picture, so it is held to the last index.
      for (int sy = ty * from.height / height; sy <= std::min(from.height - 1, (ty + 1) * from.height / height); ++sy)
        for (int sx = tx * from.width / width; sx <= std::min(from.width - 1, (tx + 1) * from.width / width); ++sx) {
          const long w = overlap(sy, ty, from.height, height) * overlap(sx, tx, from.width, width);
          all += w;
          for (int c = 0; c < 3; ++c) sum[c] += w * from.Pixel(sx, sy)[c];
        }
      // Adding half of the total rounds to the nearest value: a sum of 5 over a weight of 3 gives
      // (5 + 1) / 3 = 2.
      for (int c = 0; c < 3; ++c)
        out.rgb[(static_cast<size_t>(ty) * width + tx) * 3 + static_cast<size_t>(c)] =
            static_cast<uint8_t>(all ? (sum[c] + all / 2) / all : 0);
    }
  return out;
}

// The mean difference of two pictures of one size, per channel of a pixel (0 to 255).
double MeanDifference(const Screenshot& a, const Screenshot& b) {
  // Pictures that cannot be compared count as entirely different, so a failed screenshot cannot
  // pass the limit.
  if (a.rgb.size() != b.rgb.size() || a.rgb.empty()) return 255;
  double sum = 0;
  for (size_t i = 0; i < a.rgb.size(); ++i) sum += std::abs(a.rgb[i] - b.rgb[i]);
  return sum / static_cast<double>(a.rgb.size());
}

// The installer as a person runs it: its first two pages, then Cancel. Nothing is installed.
TEST_F(Installer, WelcomePageNamesTheVersionWithOurPictureAndTheLicencePageFollows) {
  WineProcess setup({kSetup.string()});
  ASSERT_TRUE(WaitForWindow(kSetupWindow, 30s));
  // The wait shows only that the window exists; its page needs a moment to be drawn before its
  // texts and pixels are read.
  Sleep(1500ms);
  const std::string welcome = WindowTexts(kSetupWindow);
  EXPECT_NE(welcome.find("Welcome to Corvelle Screensaver " + kVersion), std::string::npos) << welcome;
  // At 96 DPI the page's picture control is 164 pixels wide, and shows our 164 x 314 picture
  // fitted to its height (314 on Windows; Wine's dialog font makes the control shorter). The
  // stock picture differs from ours by more than 100 on average.
  std::istringstream rect(
      e2e::Run("wine " + Quote(TestHostPath()) + " picture-rect " + Quote(kSetupWindow) + " 2>/dev/null").output);
  Geometry g;
  // Without a picture control the output holds no four numbers, the extraction fails and the test
  // stops here.
  ASSERT_TRUE(rect >> g.x >> g.y >> g.width >> g.height) << "no picture on the welcome page";
  ASSERT_EQ(g.width, 164);
  const Screenshot picture = ReadBmp(fs::path(CORVELLE_SOURCE_DIR) / "resources" / "installer" / "welcome-96.bmp");
  ASSERT_EQ(picture.width, 164);
  ASSERT_EQ(picture.height, 314);
  const Screenshot shown = Crop(TakeScreenshot(), g.x, g.y, g.width, g.height);
  // The limit leaves room for another way of scaling than Resized uses and is still far below the
  // difference from the stock picture.
  EXPECT_LT(MeanDifference(shown, Resized(picture, g.width, g.height)), 8.0) << "the side picture is not ours";

  Xdo("key Return");
  Sleep(1500ms);
  const std::string licence = WindowTexts(kSetupWindow);
  std::string mit = ReadFile(fs::path(CORVELLE_SOURCE_DIR) / "LICENSE");
  // Only one paragraph of the licence is compared, from the word "Permission" to the next blank
  // line, with its line breaks.
  mit = mit.substr(0, mit.find("\n\n", mit.find("Permission")));
  EXPECT_NE(licence.find(mit.substr(mit.find("Permission"))), std::string::npos) << "the program's licence";
  EXPECT_NE(licence.find("photographs that the screen saver shows keep their own licences"), std::string::npos)
      << licence;
  EXPECT_NE(licence.find("CREDITS.txt"), std::string::npos);

  Xdo("key Escape");  // Cancel, and Yes in the question that follows
  Sleep(1000ms);
  Xdo("key Return");
  // Any exit code will do, since a cancelled setup need not return 0; what counts is that it
  // ended.
  EXPECT_TRUE(setup.WaitExit(15s).has_value()) << "Cancel did not end the installer";
  EXPECT_FALSE(fs::exists(InstalledScr()));
}

// Every image of an icon file, in order of size: the file's own bytes for each.
std::vector<std::string> IconImages(const std::string& ico) {
  auto u16 = [&](size_t at) {
    // Each byte is cast before the shift, because a signed char from 0x80 up would fill the higher
    // bits with ones. The bytes 10 01 give 0x0110, which is 272.
    return static_cast<uint32_t>(static_cast<uint8_t>(ico[at]) | static_cast<uint8_t>(ico[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<std::string> images;
  // The header has 6 bytes: the type, which is 1 for icons, at offset 2, and the number of images
  // at offset 4.
  if (ico.size() < 6 || u16(2) != 1) return images;
  for (uint32_t i = 0; i < u16(4); ++i) {
    // Entries of 16 bytes follow the header, so the third starts at 6 + 32 = 38. Each holds its
    // image's length at offset 8 and its position at offset 12.
    const size_t entry = 6 + 16 * i;
    // An entry or image that reaches past the end makes the whole list empty, so a cut-off icon
    // cannot pass for a shorter one.
    if (entry + 16 > ico.size() || u32(entry + 12) + u32(entry + 8) > ico.size()) return {};
    images.push_back(ico.substr(u32(entry + 12), u32(entry + 8)));
  }
  // Sorting makes the comparison independent of the order in which a tool writes the images.
  std::sort(images.begin(), images.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  return images;
}

// The icon group of a Windows program, extracted as an icon file.
std::string ProgramIcon(const fs::path& program) {
  // Type 14 is the resource type of icon groups. If the tool fails, the output is empty and
  // IconImages finds no images in it.
  return e2e::Run("wrestool -x --type=14 " + Quote(program.string()) + " 2>/dev/null").output;
}

TEST(Setup, CarriesTheProgramsIconInAllItsSizes) {
  const std::vector<std::string> ours = IconImages(ReadFile(kIcon));
  // Without a fixed number, two empty lists would compare equal below.
  ASSERT_EQ(ours.size(), 8u);
  EXPECT_EQ(IconImages(ProgramIcon(kSetup)), ours);
}

// The zip is unpacked once for a whole suite, and the tests only read the folder. ZipText is a
// suite of its own and unpacks it again. The process number in the name keeps test programs that
// run at the same time apart.
class Zip : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("corvelle-zip-" + std::to_string(getpid())));
    fs::create_directories(*dir_);
    // -o overwrites without asking. The result is not looked at here: a zip that is missing or
    // broken shows as missing files in the tests.
    e2e::Run("unzip -q -o " + Quote(kZip.string()) + " -d " + Quote(dir_->string()));
  }
  static void TearDownTestSuite() {
    fs::remove_all(*dir_);
    delete dir_;
  }
  static inline fs::path* dir_ = nullptr;
};

TEST_F(Zip, HoldsExactlyTheProgramTheReadMeTheLicenceTheCreditsAndTheLicenceTexts) {
  std::istringstream lines(e2e::Run("unzip -Z1 " + Quote(kZip.string())).output);
  std::vector<std::string> names;
  for (std::string line; std::getline(lines, line);) names.push_back(line);
  // The order in the zip does not matter. The expected list has to stand in byte order, with
  // capitals before small letters, or the comparison fails.
  std::sort(names.begin(), names.end());
  const std::vector<std::string> expected = {"CREDITS.txt",
                                             "LICENSE.txt",
                                             "README.txt",
                                             "corvelle.scr",
                                             "licenses/CC-BY-4.0.txt",
                                             "licenses/CC-BY-SA-3.0.txt",
                                             "licenses/CC-BY-SA-4.0.txt",
                                             "licenses/GFDL-1.3.txt",
                                             "licenses/GPL-2.0.txt",
                                             "licenses/GPL-3.0.txt",
                                             "licenses/LGPL-3.0.txt",
                                             "licenses/third-party.txt"};
  EXPECT_EQ(names, expected);

  // The texts are the project's, with Windows line ends.
  std::string licence = ReadFile(fs::path(CORVELLE_SOURCE_DIR) / "LICENSE");
  std::string crlf;
  // This expects plain line feeds in the source file, each of which becomes CR LF.
  for (char c : licence) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ReadFile(*dir_ / "LICENSE.txt"), crlf);
  EXPECT_NE(ReadFile(*dir_ / "README.txt").find("Corvelle Screensaver " + kVersion), std::string::npos);
}

// A text's lines without their line ends; nothing when a line does not end in CR LF.
std::optional<std::vector<std::string>> CrlfLines(std::string text) {
  // Left in, the mark would count as a column of the first line and spoil the comparison with the
  // read-me's title.
  if (text.rfind("\xEF\xBB\xBF", 0) == 0) text.erase(0, 3);  // UTF-8's byte order mark
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size()) {
    const size_t end = text.find("\r\n", at);
    // The last line needs its line end too: "a\r\nb" gives nothing. An empty text gives an empty
    // list, which is why callers also check the number of lines.
    if (end == std::string::npos) return std::nullopt;
    lines.push_back(text.substr(at, end - at));
    at = end + 2;
  }
  // A lone CR or LF does not split a line above, so it is still inside one: "a\nb\r\n" comes out
  // as the single line "a\nb" and is refused here.
  for (const std::string& line : lines)
    if (line.find_first_of("\r\n") != std::string::npos) return std::nullopt;
  return lines;
}

// Characters, not bytes: UTF-8 continuation bytes do not count.
size_t Columns(const std::string& line) {
  // A letter such as é has the bytes C3 A9; A9 is a continuation byte, so the letter counts once.
  return static_cast<size_t>(
      std::count_if(line.begin(), line.end(), [](char c) { return (static_cast<uint8_t>(c) & 0xC0) != 0x80; }));
}

std::string WithoutSpaces(std::string text) {
  // The cast is needed because isspace is undefined for negative values, which bytes of UTF-8 text
  // can be where char is signed.
  text.erase(std::remove_if(text.begin(), text.end(), [](char c) { return std::isspace(static_cast<uint8_t>(c)); }),
             text.end());
  return text;
}

class ZipText : public Zip, public testing::WithParamInterface<const char*> {};

// What Notepad shows as it is: Windows line ends, no line wider than 78 columns, no Markdown.
TEST_P(ZipText, IsPlainTextInLinesOfAtMost78ColumnsWithWindowsLineEnds) {
  const auto lines = CrlfLines(ReadFile(*dir_ / GetParam()));
  ASSERT_TRUE(lines.has_value()) << "a line end that is not CR LF";
  // An empty or missing file would pass all the checks on single lines.
  ASSERT_GT(lines->size(), 10u);
  for (const std::string& line : *lines) {
    EXPECT_LE(Columns(line), 78u) << line;
    EXPECT_EQ(line.find('`'), std::string::npos) << line;
    // These are how a Markdown table row and a heading begin.
    EXPECT_FALSE(line.rfind("|", 0) == 0 || line.rfind("#", 0) == 0) << line;
  }
  // Every underline is as long as the heading above it.
  for (size_t i = 1; i < lines->size(); ++i) {
    const std::string& line = (*lines)[i];
    // The search also finds nothing in an empty line, so that has to be ruled out first. The loop
    // starts at 1 because an underline needs a line above it.
    if (!line.empty() &&
        (line.find_first_not_of('=') == std::string::npos || line.find_first_not_of('-') == std::string::npos)) {
      EXPECT_EQ(Columns(line), Columns((*lines)[i - 1])) << "the underline of \"" << (*lines)[i - 1] << "\"";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Texts, ZipText, testing::Values("README.txt", "CREDITS.txt"),
                         [](const testing::TestParamInfo<const char*>& info) {
                           // Test names may hold only letters, digits and underscores, so the
                           // ending goes: "README.txt" becomes "README".
                           return std::string(info.param).substr(0, std::string(info.param).find('.'));
                         });

TEST_F(Zip, TheReadMeNamesTheVersionAndTellsOfOwnPhotographsAndTheirFormats) {
  const auto lines = CrlfLines(ReadFile(*dir_ / "README.txt"));
  ASSERT_TRUE(lines.has_value());
  ASSERT_GE(lines->size(), 2u);
  EXPECT_EQ((*lines)[0], "Corvelle Screensaver " + kVersion);
  EXPECT_EQ((*lines)[1], std::string((*lines)[0].size(), '='));
  // Read again as it is, because the search for the formats below needs the line ends.
  const std::string text = ReadFile(*dir_ / "README.txt");
  EXPECT_NE(text.find("\"Photographs in this folder:\""), std::string::npos);
  // The build's list of formats, one to a line.
  std::istringstream formats(CORVELLE_PICTURE_FORMATS);
  int count = 0;
  // Each format has to fill a line of its own after two spaces, so one that is merely part of a
  // longer line does not count.
  for (std::string format; std::getline(formats, format, '|'); ++count)
    EXPECT_NE(text.find("\r\n  " + format + "\r\n"), std::string::npos) << format;
  // An empty list would run the loop zero times and check nothing.
  EXPECT_GE(count, 2);
}

// The cells of a Markdown table row, without the code marks.
std::vector<std::string> TableCells(const std::string& line) {
  std::vector<std::string> cells;
  // Skipping the first bar avoids an empty first cell, and after the last bar nothing is left to
  // read: "| a | `b` |" gives " a " and " b ". The spaces stay, as the caller removes them.
  std::istringstream in(line.substr(1));
  for (std::string cell; std::getline(in, cell, '|');) {
    cell.erase(std::remove(cell.begin(), cell.end(), '`'), cell.end());
    cells.push_back(cell);
  }
  return cells;
}

TEST_F(Zip, TheCreditsTextSaysWhatTheMarkdownCreditsSayOfEveryPicture) {
  // The two files wrap and align their text differently, so both sides are compared without any
  // white space. A cell has to occur somewhere in the text; its place is not checked.
  const std::string text = WithoutSpaces(ReadFile(*dir_ / "CREDITS.txt"));
  std::istringstream markdown(ReadFile(fs::path(CORVELLE_SOURCE_DIR) / "resources" / "CREDITS.md"));
  int rows = 0;
  for (std::string line; std::getline(markdown, line);) {
    // The second condition leaves out the line of dashes under a table's header. The header rows
    // themselves are checked and counted, hence the 3 added to the 30 below.
    if (line.rfind("| ", 0) == 0 && line.find("---") == std::string::npos) {
      ++rows;
      for (const std::string& cell : TableCells(line))
        EXPECT_NE(text.find(WithoutSpaces(cell)), std::string::npos) << cell;
    }
    // The section on the contact sheet is left out because the text for users must not mention it,
    // as checked at the end.
    if (line.rfind("## ", 0) == 0 && line != "## Contact sheet") {
      EXPECT_NE(text.find(WithoutSpaces(line.substr(3))), std::string::npos) << line;
    }
  }
  EXPECT_GE(rows, 30 + 3) << "the photographs' and the derived pictures' tables with their headers";
  // How to remake a file is for the source tree, not for the user.
  EXPECT_EQ(text.find("corvelle-make-"), std::string::npos);
  EXPECT_EQ(text.find("contact-sheet"), std::string::npos);
}

TEST_F(Zip, ItsProgramIsTheBuildsWithItsVersionAndIconButNoDebuggingInformation) {
  const fs::path scr = *dir_ / "corvelle.scr";
  ASSERT_TRUE(fs::exists(scr));
  auto resources = [](const fs::path& p) {
    return e2e::Run("wrestool -l " + Quote(p.string()) + " 2>/dev/null").output;
  };
  // Type 16 is the resource type of version information, taken raw so that it can be searched byte
  // by byte.
  auto version = [](const fs::path& p) {
    return e2e::Run("wrestool -x --raw --type=16 " + Quote(p.string()) + " 2>/dev/null").output;
  };
  EXPECT_EQ(resources(scr), resources(kBuiltScr)) << "the same resources, each of the same size";
  const std::string info = version(scr);
  // If the tool failed on both programs, two empty outputs would compare equal below.
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info, version(kBuiltScr));
  // Version information is stored as UTF-16 with the low byte first, so an ASCII character is
  // followed by a zero byte: "1." becomes 31 00 2E 00. This does not hold for characters beyond
  // ASCII.
  auto wide = [](const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  EXPECT_NE(info.find(wide(kVersion)), std::string::npos) << "the project's version";
  EXPECT_NE(info.find(wide("LegalCopyright")), std::string::npos);
  EXPECT_EQ(IconImages(ProgramIcon(scr)), IconImages(ReadFile(kIcon))) << "the first icon resource";
  // Both searches return the first match, so they agree only when the first icon group in the list
  // is the one named 1.
  EXPECT_EQ(resources(scr).find("--type=14 --name=1 "), resources(scr).find("--type=14")) << "icon group 1 first";

  // With -c, grep prints the number of matching lines even when there are none, so a program
  // without debug sections gives exactly "0" and a line end.
  EXPECT_EQ(e2e::Run("x86_64-w64-mingw32-objdump -h " + Quote(scr.string()) + " | grep -c debug").output, "0\n");
  // The message about missing symbols may come on the error stream, so both streams are read.
  EXPECT_NE(e2e::Run("x86_64-w64-mingw32-nm " + Quote(scr.string()) + " 2>&1").output.find("no symbols"),
            std::string::npos);
}

}  // namespace
}  // namespace corvelle::e2e
