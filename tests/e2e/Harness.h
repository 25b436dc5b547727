// Drives the real corvelle.scr under Wine on the private display that scripts/wine-session.sh
// provides (WINEPREFIX and DISPLAY in the environment): processes, input, screenshots and
// the registry, as a person or the operating system would see them.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "imaging/FastDIB.h"
#include "shell/Settings.h"

namespace corvelle::e2e {

using namespace std::chrono_literals;

std::string ScrPath();
std::string TestHostPath();
// corvelle.scr whose picture loads fail from the first change of picture on.
std::string FailingLoadPath();
std::string FailingFirstLoadPath();

// A process started under Wine; killed when the object goes, if it still runs.
class WineProcess {
 public:
  explicit WineProcess(const std::vector<std::string>& args);
  ~WineProcess();
  WineProcess(const WineProcess&) = delete;
  WineProcess& operator=(const WineProcess&) = delete;

  // The exit code once the process has ended within the time given, or nothing.
  std::optional<int> WaitExit(std::chrono::milliseconds timeout);
  bool Running();
  pid_t Pid() const { return pid_; }

 private:
  pid_t pid_ = -1;
  std::optional<int> exitCode_;
};

// Starts a program under Wine, expects its window of the given name to appear, and gives it a
// second to settle: a window's first mouse move is at the pointer's position then, and a
// dialog has painted.
std::unique_ptr<WineProcess> StartAndSettle(const std::vector<std::string>& args, const std::string& window);
// The process is still running after a moment that would have let it end.
void ExpectStillRunning(WineProcess& process, const char* after);
// The process ends within a few seconds, with exit code 0.
void ExpectEndsCleanly(WineProcess& process, const char* after);

// The show's window, as its title names it.
inline constexpr const char* kShowWindow = "Corvelle Screensaver";
// Starts the real show (/s) with what the registry holds and waits for its window; `settle`
// more gives the first transition time to end.
std::unique_ptr<WineProcess> StartShow(std::chrono::milliseconds settle = 0ms);
// Escape ends the show, cleanly.
void EndShow(WineProcess& show);

// A suite whose tests start and end shows one after another: a Wine window that stays up
// through the whole suite keeps Wine following the pointer between them.
class WithIdleWineWindow : public testing::Test {
 protected:
  static void SetUpTestSuite();
  static void TearDownTestSuite();

 private:
  static inline WineProcess* idle_ = nullptr;
};

// Runs a command line through the shell; its standard output, and its exit status.
struct CommandResult {
  int status = -1;
  std::string output;
};
CommandResult Run(const std::string& commandLine);
std::string Quote(const std::string& text);

// xdotool: input and windows.
void Xdo(const std::string& arguments);
// Visible windows whose name matches exactly.
std::vector<std::string> FindWindows(const std::string& name);
bool WaitForWindow(const std::string& name, std::chrono::milliseconds timeout);
struct Geometry {
  int x = 0, y = 0, width = 0, height = 0;
};
Geometry WindowGeometry(const std::string& window);
void MovePointer(int x, int y);

// The registry of the test prefix.
// Stores all seven settings, as the settings dialog's OK does (a load stops at the first
// missing value, so a test stores them all).
void RegWriteSettings(const TSettings& settings);
void RegDeleteSettings();
std::optional<uint32_t> RegGetDWord(const std::string& name);
// Stores one REG_DWORD value under the settings key, read back until it holds.
void RegWriteDWord(const std::string& name, uint32_t value);
// Stores a REG_SZ value under the settings key; any text, through a UTF-16 .reg file that
// regedit imports, since command lines pass only what the locale can spell.
void RegWriteString(const std::string& name, const std::wstring& value);
// A Unix path of the display's machine as Wine's Z: drive names it.
std::wstring WindowsPath(const std::string& unixPath);

// A screenshot of the whole display, as 24-bit RGB rows from the top.
struct Screenshot {
  int width = 0, height = 0;
  std::vector<uint8_t> rgb;
  const uint8_t* Pixel(int x, int y) const { return &rgb[(static_cast<size_t>(y) * width + x) * 3]; }
};
Screenshot TakeScreenshot();
// The part of a screenshot inside a rectangle (which must lie inside it).
Screenshot Crop(const Screenshot& shot, int x, int y, int width, int height);
// Which catalogue picture, stretched to the screenshot's size by the native core, fills the
// screenshot exactly, if any (-1).
int MatchingPicture(const Screenshot& shot);
// A 32-bit frame as 24-bit RGB rows from the top, the way a screenshot reads.
std::vector<uint8_t> FrameRgb(const TFastDIB& frame);

// Top-level windows of the display whose name matches exactly, as the X server has them:
// geometry and whether they are viewable (mapped, on a mapped parent).
struct XWindow {
  std::string id;
  Geometry geometry;
  bool viewable = false;
};
std::vector<XWindow> TopLevelWindows(const std::string& name);
void SavePng(const Screenshot& shot, const std::string& path);
// A JPEG scaled to the given width, for documentation.
void SaveJpeg(const Screenshot& shot, const std::string& path, int width);

void Sleep(std::chrono::milliseconds duration);

}  // namespace corvelle::e2e
