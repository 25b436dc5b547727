// The packages a Windows user downloads: the installer run silently in the test prefix, as an
// administrator deploying it would, and the zip's contents.
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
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
const fs::path kStagedScr = kOut / "stage" / "corvelle.scr";
const fs::path kBuiltScr = fs::path(CORVELLE_WINDOWS_BUILD_DIR) / "shell" / "corvelle.scr";
const fs::path kIcon = fs::path(CORVELLE_SOURCE_DIR) / "resources" / "corvelle.ico";

constexpr const char* kWindowsScr = "C:\\windows\\system32\\corvelle.scr";
constexpr const char* kDesktop = "HKCU\\Control Panel\\Desktop";
constexpr const char* kUninstallKey =
    "HKLM\\Software\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\CorvelleScreensaver";
constexpr const char* kSessionManager = "HKLM\\System\\CurrentControlSet\\Control\\Session Manager";
constexpr const char* kUninstaller = "C:\\Program Files\\Corvelle Screensaver\\uninstall.exe";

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
    const auto at = line.find(name + "    REG_");
    if (at == std::string::npos) continue;
    const auto value = line.find("    ", at + name.size() + 4);
    return value == std::string::npos ? std::string() : line.substr(value + 4);
  }
  return std::nullopt;
}
bool RegKeyExists(const std::string& key) {
  return e2e::Run("wine reg query " + Quote(key) + " >/dev/null 2>&1").status == 0;
}
void RegSetString(const std::string& key, const std::string& name, const std::string& value) {
  e2e::Run("wine reg add " + Quote(key) + " /v " + Quote(name) + " /t REG_SZ /d " + Quote(value) +
           " /f >/dev/null 2>&1");
}

std::optional<int> RunWine(const std::vector<std::string>& args, std::chrono::milliseconds timeout = 120s) {
  WineProcess process(args);
  return process.WaitExit(timeout);
}

template <class Predicate>
bool WaitUntil(Predicate done, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= end) return false;
    Sleep(200ms);
  }
  return true;
}

bool Uninstalled() {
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
  std::string out = e2e::Run("wine cmd /c " + Quote("for %I in (" + path + ") do @echo %~sI") + " 2>/dev/null").output;
  while (!out.empty() && (out.back() == '\r' || out.back() == '\n')) out.pop_back();
  return out;
}

class Installer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kSetup)) << kSetup;
    Clean();
  }
  void TearDown() override { Clean(); }

  // No trace of an earlier install, whatever state a failed test left.
  static void Clean() {
    if (fs::exists(ProgramFolder() / "uninstall.exe")) UninstallSilently();
    std::error_code ignored;
    fs::remove(InstalledScr(), ignored);
    fs::remove(InstalledScr().string() + ".new", ignored);
    fs::remove(InstalledScr().string() + ".old", ignored);
    fs::remove_all(ProgramFolder(), ignored);
    e2e::Run("wine reg delete " + Quote(kUninstallKey) + " /f >/dev/null 2>&1");
    e2e::Run("wine reg delete " + Quote(kDesktop) + " /v SCRNSAVE.EXE /f >/dev/null 2>&1");
    // Nothing restarts a test prefix: the removals left for a restart are dropped.
    e2e::Run("wine reg delete " + Quote(kSessionManager) + " /v PendingFileRenameOperations /f >/dev/null 2>&1");
  }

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

  const std::string shortPath = ShortPath(kWindowsScr);
  ASSERT_FALSE(shortPath.empty());
  EXPECT_EQ(RegValue(kDesktop, "SCRNSAVE.EXE"), shortPath);
  EXPECT_EQ(RegValue(kDesktop, "ScreenSaveActive"), "1");

  EXPECT_EQ(RegValue(kUninstallKey, "DisplayName"), "Corvelle Screensaver");
  EXPECT_EQ(RegValue(kUninstallKey, "DisplayVersion"), kVersion);
  EXPECT_EQ(RegValue(kUninstallKey, "Publisher"), "Corvelle");
  EXPECT_EQ(RegValue(kUninstallKey, "DisplayIcon"), std::string(kWindowsScr) + ",0");
  EXPECT_EQ(RegValue(kUninstallKey, "UninstallString"), "\"" + std::string(kUninstaller) + "\"");
  const auto size = RegValue(kUninstallKey, "EstimatedSize");
  ASSERT_TRUE(size.has_value());
  const auto kib = std::strtoul(size->c_str(), nullptr, 0);
  EXPECT_GE(kib, fs::file_size(kStagedScr) / 1024) << "in KiB, the program and its folder";
  EXPECT_LT(kib, fs::file_size(kStagedScr) / 1024 + 1024);
}

TEST_F(Installer, TheInstalledSaverRunsItsShowAndEndsOnAKey) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  WineProcess show({kWindowsScr, "/s"});
  ASSERT_TRUE(WaitForWindow("Corvelle Screensaver", 30s));
  Sleep(1000ms);
  Xdo("key a");
  EXPECT_EQ(show.WaitExit(15s), std::optional<int>(0));
}

TEST_F(Installer, InstallingOverAnOlderVersionReplacesItAndItsEntry) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  // What an older version left.
  std::ofstream(InstalledScr(), std::ios::binary | std::ios::trunc) << "an older corvelle.scr";
  RegSetString(kUninstallKey, "DisplayVersion", "0.9.0");

  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  EXPECT_EQ(ReadFile(InstalledScr()), ReadFile(kStagedScr));
  EXPECT_EQ(RegValue(kUninstallKey, "DisplayVersion"), kVersion);
  EXPECT_FALSE(fs::exists(InstalledScr().string() + ".new"));
  EXPECT_TRUE(UninstallSilently());
}

TEST_F(Installer, InstallingWhileTheSaverRunsReplacesTheFileAndTheShowGoesOn) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  WineProcess show({kWindowsScr, "/s"});
  ASSERT_TRUE(WaitForWindow("Corvelle Screensaver", 30s));
  Sleep(1000ms);

  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  EXPECT_EQ(ReadFile(InstalledScr()), ReadFile(kStagedScr));
  EXPECT_FALSE(fs::exists(InstalledScr().string() + ".new"));
  // The running program's file could only be renamed: it goes at the next restart.
  EXPECT_TRUE(fs::exists(InstalledScr().string() + ".old"));
  const auto pending = RegValue(kSessionManager, "PendingFileRenameOperations");
  ASSERT_TRUE(pending.has_value());
  EXPECT_NE(pending->find("corvelle.scr.old"), std::string::npos);
  EXPECT_TRUE(show.Running()) << "the running show is left alone";
  Xdo("key a");
  EXPECT_EQ(show.WaitExit(15s), std::optional<int>(0));
}

struct TSaverCase {
  const char* name;
  const char* chosen;  // SCRNSAVE.EXE before the uninstall; nullptr: as the installer wrote it
  bool cleared;
};

void PrintTo(const TSaverCase& c, std::ostream* out) {
  *out << c.name;
}

class Uninstaller : public Installer, public testing::WithParamInterface<TSaverCase> {};

TEST_P(Uninstaller, RemovesFileAndEntryAndClearsTheSaverOnlyWhileItNamesThisFile) {
  ASSERT_NO_FATAL_FAILURE(InstallSilently());
  const std::optional<std::string> before =
      GetParam().chosen ? std::optional<std::string>(GetParam().chosen) : RegValue(kDesktop, "SCRNSAVE.EXE");
  if (GetParam().chosen) RegSetString(kDesktop, "SCRNSAVE.EXE", GetParam().chosen);

  ASSERT_TRUE(UninstallSilently()) << "file, program folder and uninstall entry are gone";
  EXPECT_EQ(RegValue(kDesktop, "SCRNSAVE.EXE"), GetParam().cleared ? std::nullopt : before);
}

INSTANTIATE_TEST_SUITE_P(Chosen, Uninstaller,
                         testing::Values(TSaverCase{"AsInstalled", nullptr, true},
                                         TSaverCase{"LongFormOtherCase", "C:\\WINDOWS\\System32\\CORVELLE.SCR", true},
                                         TSaverCase{"AnotherSaver", "C:\\windows\\system32\\other.scr", false},
                                         TSaverCase{"SameNameElsewhere", "C:\\savers\\corvelle.scr", false}),
                         [](const testing::TestParamInfo<TSaverCase>& info) { return std::string(info.param.name); });

// Every image of an icon file, in order of size: the file's own bytes for each.
std::vector<std::string> IconImages(const std::string& ico) {
  auto u16 = [&](size_t at) {
    return static_cast<uint32_t>(static_cast<uint8_t>(ico[at]) | static_cast<uint8_t>(ico[at + 1]) << 8);
  };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  std::vector<std::string> images;
  if (ico.size() < 6 || u16(2) != 1) return images;
  for (uint32_t i = 0; i < u16(4); ++i) {
    const size_t entry = 6 + 16 * i;
    if (entry + 16 > ico.size() || u32(entry + 12) + u32(entry + 8) > ico.size()) return {};
    images.push_back(ico.substr(u32(entry + 12), u32(entry + 8)));
  }
  std::sort(images.begin(), images.end(),
            [](const std::string& a, const std::string& b) { return a.size() < b.size(); });
  return images;
}

// The icon group of a Windows program, extracted as an icon file.
std::string ProgramIcon(const fs::path& program) {
  return e2e::Run("wrestool -x --type=14 " + Quote(program.string()) + " 2>/dev/null").output;
}

TEST(Setup, CarriesTheProgramsIconInAllItsSizes) {
  const std::vector<std::string> ours = IconImages(ReadFile(kIcon));
  ASSERT_EQ(ours.size(), 8u);
  EXPECT_EQ(IconImages(ProgramIcon(kSetup)), ours);
}

class Zip : public testing::Test {
 protected:
  static void SetUpTestSuite() {
    dir_ = new fs::path(fs::temp_directory_path() / ("corvelle-zip-" + std::to_string(getpid())));
    fs::create_directories(*dir_);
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
  for (char c : licence) crlf += c == '\n' ? std::string("\r\n") : std::string(1, c);
  EXPECT_EQ(ReadFile(*dir_ / "LICENSE.txt"), crlf);
  EXPECT_NE(ReadFile(*dir_ / "README.txt").find("Corvelle Screensaver " + kVersion), std::string::npos);
}

TEST_F(Zip, ItsProgramIsTheBuildsWithItsVersionAndIconButNoDebuggingInformation) {
  const fs::path scr = *dir_ / "corvelle.scr";
  ASSERT_TRUE(fs::exists(scr));
  auto resources = [](const fs::path& p) {
    return e2e::Run("wrestool -l " + Quote(p.string()) + " 2>/dev/null").output;
  };
  auto version = [](const fs::path& p) {
    return e2e::Run("wrestool -x --raw --type=16 " + Quote(p.string()) + " 2>/dev/null").output;
  };
  EXPECT_EQ(resources(scr), resources(kBuiltScr)) << "the same resources, each of the same size";
  const std::string info = version(scr);
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(info, version(kBuiltScr));
  auto wide = [](const std::string& text) {
    std::string out;
    for (char c : text) out += std::string{c, '\0'};
    return out;
  };
  EXPECT_NE(info.find(wide(kVersion)), std::string::npos) << "the project's version";
  EXPECT_NE(info.find(wide("LegalCopyright")), std::string::npos);
  EXPECT_EQ(IconImages(ProgramIcon(scr)), IconImages(ReadFile(kIcon))) << "the first icon resource";
  EXPECT_EQ(resources(scr).find("--type=14 --name=1 "), resources(scr).find("--type=14")) << "icon group 1 first";

  EXPECT_EQ(e2e::Run("x86_64-w64-mingw32-objdump -h " + Quote(scr.string()) + " | grep -c debug").output, "0\n");
  EXPECT_NE(e2e::Run("x86_64-w64-mingw32-nm " + Quote(scr.string()) + " 2>&1").output.find("no symbols"),
            std::string::npos);
}

}  // namespace
}  // namespace corvelle::e2e
