/*
 * Drives Windows programs under Wine from the outside. WineProcess spawns its child directly so
 * that it has a pid to poll; input, window queries, registry access, screenshots and image
 * conversion instead go through Run, which hands a command line to the shell and returns its
 * output for parsing. A test stores settings, starts a program, waits for its window and then
 * sends input or takes a screenshot. Screenshots are checked against frames that the native
 * picture loader renders at the same size, so both sides are brought to the same layout of RGB
 * rows from the top.
 */
#include "Harness.h"

#include "imaging/PictureLoader.h"

#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <sstream>
#include <stdexcept>
#include <thread>

extern char** environ;

namespace corvelle::e2e {

std::string ScrPath() {
  return std::string(CORVELLE_WINDOWS_BUILD_DIR) + "/shell/corvelle.scr";
}
std::string TestHostPath() {
  return std::string(CORVELLE_WINDOWS_BUILD_DIR) + "/tests/e2e/corvelle-test-host.exe";
}
std::string FailingLoadPath() {
  return std::string(CORVELLE_WINDOWS_BUILD_DIR) + "/tests/e2e/corvelle-failing-load.exe";
}
std::string FailingFirstLoadPath() {
  return std::string(CORVELLE_WINDOWS_BUILD_DIR) + "/tests/e2e/corvelle-failing-first-load.exe";
}

void Sleep(std::chrono::milliseconds duration) {
  std::this_thread::sleep_for(duration);
}

WineProcess::WineProcess(const std::vector<std::string>& args) {
  std::vector<std::string> all{"wine"};
  all.insert(all.end(), args.begin(), args.end());
  // Pointers are taken once `all` has its final size: a later growth could move the strings and
  // leave argv dangling.
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  // The child gets this process's environment, which is how WINEPREFIX and DISPLAY reach Wine.
  if (posix_spawnp(&pid_, "wine", nullptr, nullptr, argv.data(), environ) != 0)
    throw std::runtime_error("cannot start wine");
}

WineProcess::~WineProcess() {
  if (Running()) {
    // Running() has just polled, so the pid still belongs to this child. The wait afterwards
    // collects the killed process, which would otherwise stay as a zombie.
    kill(pid_, SIGKILL);
    WaitExit(5s);
  }
}

std::optional<int> WineProcess::WaitExit(std::chrono::milliseconds timeout) {
  // A child can be reaped once. After that the pid may be reused, so the stored code answers every
  // later call.
  if (exitCode_) return exitCode_;
  const auto end = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    int status = 0;
    const pid_t r = waitpid(pid_, &status, WNOHANG);
    if (r == pid_) {
      // Death by a signal is reported as shells do it: SIGKILL (9) gives 137, which can't be
      // mistaken for a clean 0.
      exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      return exitCode_;
    }
    // The deadline is checked after the poll, so a timeout of 0 still asks once; Running() depends
    // on that.
    if (std::chrono::steady_clock::now() >= end) return std::nullopt;
    Sleep(20ms);
  }
}

bool WineProcess::Running() {
  return !WaitExit(0ms).has_value();
}

std::unique_ptr<WineProcess> StartAndSettle(const std::vector<std::string>& args, const std::string& window) {
  auto process = std::make_unique<WineProcess>(args);
  // An EXPECT, not an ASSERT: the failure is recorded and the caller still gets a process it can
  // use and that is killed with its owner.
  EXPECT_TRUE(WaitForWindow(window, 30s)) << "the window \"" << window << "\" did not appear";
  Sleep(1000ms);
  return process;
}

void ExpectStillRunning(WineProcess& process, const char* after) {
  EXPECT_FALSE(process.WaitExit(1500ms).has_value()) << "it ended after " << after;
}

void ExpectEndsCleanly(WineProcess& process, const char* after) {
  // A timeout yields an empty optional, which differs from 0 too, so a hang fails here just as a
  // nonzero code does.
  EXPECT_EQ(process.WaitExit(15s), std::optional<int>(0)) << "after " << after;
}

std::unique_ptr<WineProcess> StartShow(std::chrono::milliseconds settle) {
  auto show = std::make_unique<WineProcess>(std::vector<std::string>{ScrPath(), "/s"});
  EXPECT_TRUE(WaitForWindow(kShowWindow, 30s));
  if (settle > 0ms) Sleep(settle);
  return show;
}

void EndShow(WineProcess& show) {
  Xdo("key Escape");
  ExpectEndsCleanly(show, "Escape");
}

void WithIdleWineWindow::SetUpTestSuite() {
  // Static because gtest sets up a suite without an object. The suite owns the process until
  // TearDownTestSuite deletes it, which kills it.
  idle_ = new WineProcess({TestHostPath(), "idle"});
  WaitForWindow("corvelle-test-idle", 20s);
}

void WithIdleWineWindow::TearDownTestSuite() {
  delete idle_;
  idle_ = nullptr;
}

std::string Quote(const std::string& text) {
  std::string out = "'";
  // Nothing can be escaped inside single quotes, so a quote closes the string, adds an escaped one
  // and reopens it: it's becomes 'it'\''s'.
  for (char c : text) out += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return out + "'";
}

CommandResult Run(const std::string& commandLine) {
  CommandResult result;
  FILE* pipe = popen(commandLine.c_str(), "r");
  if (!pipe) return result;
  char buffer[65536];
  size_t n;
  while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0) result.output.append(buffer, n);
  // The output is read to its end first: a child blocked on a full pipe would never exit, and
  // pclose waits for it. Status stays -1 if the shell did not start or died by a signal.
  const int status = pclose(pipe);
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return result;
}

void Xdo(const std::string& arguments) {
  Run("xdotool " + arguments + " 2>/dev/null");
}

std::vector<std::string> FindWindows(const std::string& name) {
  // xdotool takes the name as a regular expression; the anchors make it cover the whole title, and
  // special characters in the name keep their regex meaning.
  std::istringstream lines(
      Run("xdotool search --onlyvisible --name " + Quote("^" + name + "$") + " 2>/dev/null").output);
  std::vector<std::string> ids;
  for (std::string id; std::getline(lines, id);)
    if (!id.empty()) ids.push_back(id);
  return ids;
}

bool WaitForWindow(const std::string& name, std::chrono::milliseconds timeout) {
  const auto end = std::chrono::steady_clock::now() + timeout;
  while (std::chrono::steady_clock::now() < end) {
    if (!FindWindows(name).empty()) return true;
    Sleep(100ms);
  }
  return false;
}

Geometry WindowGeometry(const std::string& window) {
  Geometry g;
  std::istringstream lines(Run("xdotool getwindowgeometry --shell " + window).output);
  for (std::string line; std::getline(lines, line);) {
    // The output is KEY=value lines. Other keys are ignored, and a value that isn't reported stays
    // 0.
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq);
    const int value = std::atoi(line.c_str() + eq + 1);
    if (key == "X") g.x = value;
    if (key == "Y") g.y = value;
    if (key == "WIDTH") g.width = value;
    if (key == "HEIGHT") g.height = value;
  }
  return g;
}

void MovePointer(int x, int y) {
  Xdo("mousemove " + std::to_string(x) + " " + std::to_string(y));
}

namespace {
const std::string kKey = "HKCU\\Software\\CorvelleScrSaver";
}

void RegWriteSettings(const TSettings& settings) {
  std::string script;
  for (const TSettingField& f : kSettingFields)
    script += "wine reg add " + Quote(kKey) + " /v " + f.Name + " /t REG_DWORD /d " +
              std::to_string(StoredValue(settings, f)) + " /f >/dev/null 2>&1; ";
  // Read back: a write that a server just starting up lost is written again.
  for (int attempt = 0; attempt < 3; ++attempt) {
    Run(script);
    bool all = true;
    // The && stops querying after the first mismatch, which saves a Wine start for each remaining
    // field. A missing value compares unequal as well.
    for (const TSettingField& f : kSettingFields) all = all && RegGetDWord(f.Name) == StoredValue(settings, f);
    if (all) return;
  }
  throw std::runtime_error("the settings could not be stored in the test prefix");
}

void RegDeleteSettings() {
  // The whole key goes, including values stored singly by RegWriteDWord or RegWriteString. The
  // result is ignored, so this can be called when no key exists.
  Run("wine reg delete " + Quote(kKey) + " /f >/dev/null 2>&1");
}

std::optional<uint32_t> RegGetDWord(const std::string& name) {
  const CommandResult r = Run("wine reg query " + Quote(kKey) + " /v " + name + " 2>/dev/null");
  if (r.status != 0) return std::nullopt;
  const auto pos = r.output.find("REG_DWORD");
  if (pos == std::string::npos) return std::nullopt;
  // 9 is the length of "REG_DWORD". strtoul skips the blanks, and base 0 accepts the hex prefix:
  // 0x1f reads as 31.
  return static_cast<uint32_t>(std::strtoul(r.output.c_str() + pos + 9, nullptr, 0));
}

std::wstring WindowsPath(const std::string& unixPath) {
  // The path's bytes are UTF-8; Wine maps them to the wide names Windows programs see.
  std::wstring out = L"Z:";
  for (size_t i = 0; i < unixPath.size();) {
    // The lead byte gives the sequence length and its own payload bits. For C3 A9, n is 2 and c
    // starts as 3; the next byte makes it 3 << 6 | 0x29 = 0xE9.
    const auto b = static_cast<unsigned char>(unixPath[i]);
    const size_t n = b < 0x80 ? 1 : b < 0xE0 ? 2 : b < 0xF0 ? 3 : 4;
    uint32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
    for (size_t k = 1; k < n && i + k < unixPath.size(); ++k) c = c << 6 | (unixPath[i + k] & 0x3F);
    out += c == '/' ? L'\\' : static_cast<wchar_t>(c);
    i += n;
  }
  return out;
}

void RegWriteDWord(const std::string& name, uint32_t value) {
  const std::string script = "wine reg add " + Quote(kKey) + " /v " + name + " /t REG_DWORD /d " +
                             std::to_string(value) + " /f >/dev/null 2>&1";
  for (int attempt = 0; attempt < 3; ++attempt) {
    Run(script);
    if (RegGetDWord(name) == value) return;
  }
  throw std::runtime_error("a value could not be stored in the test prefix");
}

void RegWriteString(const std::string& name, const std::wstring& value) {
  std::wstring text =
      L"\uFEFFWindows Registry Editor Version 5.00\r\n\r\n[HKEY_CURRENT_USER\\Software\\CorvelleScrSaver]\r\n\"";
  text += std::wstring(name.begin(), name.end()) + L"\"=\"";
  for (wchar_t c : value) {
    // Backslash and quote are the characters a .reg string escapes, so C:\a is written as C:\\a.
    if (c == L'\\' || c == L'"') text += L'\\';
    text += c;
  }
  text += L"\"\r\n";
  // UTF-16LE, with surrogate pairs beyond the basic plane.
  std::string bytes;
  const auto unit = [&bytes](uint32_t u) {
    bytes += static_cast<char>(u & 0xFF);
    bytes += static_cast<char>(u >> 8);
  };
  for (wchar_t wc : text) {
    const auto c = static_cast<uint32_t>(wc);
    // For U+1F600 the remainder is 0xF600: the upper ten bits give D83D, the lower ten DE00.
    if (c >= 0x10000) {
      unit(0xD800 + ((c - 0x10000) >> 10));
      unit(0xDC00 + ((c - 0x10000) & 0x3FF));
    } else {
      unit(c);
    }
  }
  // A writable array, since mkstemp puts the chosen name in place of the X's.
  char path[] = "/tmp/corvelle-reg-XXXXXX";
  const int fd = mkstemp(path);
  if (fd < 0) return;
  if (write(fd, bytes.data(), bytes.size()) < 0) {
  }
  close(fd);
  std::string windowsPath;
  for (char c : std::string(path)) windowsPath += c == '/' ? '\\' : c;
  Run("wine regedit /s " + Quote("Z:" + windowsPath) + " >/dev/null 2>&1");
  unlink(path);
}

Screenshot TakeScreenshot() {
  const CommandResult r = Run("import -window root -depth 8 ppm:- 2>/dev/null");
  Screenshot shot;
  std::istringstream in(r.output);
  std::string magic;
  int maxValue = 0;
  in >> magic >> shot.width >> shot.height >> maxValue;
  // Exactly one whitespace byte separates the header from the pixels. Left unread, it would shift
  // every colour by one byte.
  in.get();
  // A failed capture leaves the output empty and the magic with it, so it ends here too.
  if (magic != "P6" || maxValue != 255) throw std::runtime_error("no screenshot");
  shot.rgb.resize(static_cast<size_t>(shot.width) * shot.height * 3);
  in.read(reinterpret_cast<char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  return shot;
}

Screenshot Crop(const Screenshot& shot, int x, int y, int width, int height) {
  Screenshot out;
  out.width = width;
  out.height = height;
  out.rgb.resize(static_cast<size_t>(width) * height * 3);
  for (int row = 0; row < height; ++row)
    std::memcpy(&out.rgb[static_cast<size_t>(row) * width * 3], shot.Pixel(x, y + row), static_cast<size_t>(width) * 3);
  return out;
}

std::vector<uint8_t> FrameRgb(const TFastDIB& frame) {
  const int width = frame.Width(), height = frame.AbsHeight();
  std::vector<uint8_t> rgb(static_cast<size_t>(width) * height * 3);
  for (int y = 0; y < height; ++y) {
    // Frame rows run from the bottom: at height 720, output row 0 comes from row 719. Pixels are
    // stored blue first, with a fourth byte that is dropped.
    const uint8_t* row = frame.Row(height - 1 - y);
    for (int x = 0; x < width; ++x) {
      uint8_t* out = &rgb[(static_cast<size_t>(y) * width + x) * 3];
      out[0] = row[x * 4 + 2];
      out[1] = row[x * 4 + 1];
      out[2] = row[x * 4 + 0];
    }
  }
  return rgb;
}

namespace {

// Catalogue picture `index` stretched to a screen by the native core, as RGB rows from the
// top, the way a screenshot reads.
std::vector<uint8_t> ExpectedScreen(int32_t index, int width, int height) {
  TJpegFriend decoder;
  TFastDIB decodeBuffer, frame;
  // The size must be set before the load, as LoadPicture is given no other width or height.
  frame.Allocate(width, height, 32);
  LoadPicture(index, frame, decoder, decodeBuffer);
  return FrameRgb(frame);
}

}  // namespace

int MatchingPicture(const Screenshot& shot) {
  // Made once for each size.
  static std::map<std::pair<int, int>, std::vector<std::vector<uint8_t>>> expected;
  // The lookup creates an empty list for a new size, and empty means not rendered yet.
  auto& pictures = expected[{shot.width, shot.height}];
  if (pictures.empty())
    for (int i = 0; i < PictureCount; ++i) pictures.push_back(ExpectedScreen(i, shot.width, shot.height));
  // Equality is byte for byte, so a picture still in transition matches nothing.
  for (int i = 0; i < PictureCount; ++i)
    if (pictures[static_cast<size_t>(i)] == shot.rgb) return i;
  return -1;
}

std::vector<XWindow> TopLevelWindows(const std::string& name) {
  // Lines such as   0xa00004 "Corvelle Screensaver": ("corvelle.scr" "corvelle.scr")  1024x768+1280+0  +1280+0
  // whose last two words are the size with the position in the parent, and the position on
  // the root.
  std::vector<XWindow> windows;
  std::istringstream lines(Run("xwininfo -root -children 2>/dev/null").output);
  const std::string quoted = "\"" + name + "\": ";
  for (std::string text; std::getline(lines, text);) {
    const auto at = text.find(quoted);
    if (at == std::string::npos) continue;
    std::istringstream words(text);
    std::vector<std::string> all;
    for (std::string w; words >> w;) all.push_back(w);
    // The title may contain blanks, so size and position are counted from the end of the line.
    if (all.size() < 3) continue;
    XWindow w;
    w.id = all.front();
    if (std::sscanf(all[all.size() - 2].c_str(), "%dx%d", &w.geometry.width, &w.geometry.height) != 2 ||
        std::sscanf(all.back().c_str(), "+%d+%d", &w.geometry.x, &w.geometry.y) != 2)
      continue;
    // The listing doesn't tell the map state, so each window is queried again. One that has closed
    // meanwhile gives no output and counts as not viewable.
    w.viewable = Run("xwininfo -id " + w.id + " 2>/dev/null").output.find("IsViewable") != std::string::npos;
    windows.push_back(w);
  }
  return windows;
}

namespace {
void Convert(const Screenshot& shot, const std::string& options, const std::string& path) {
  const std::string ppm = path + ".ppm";
  {
    // The inner scope closes and flushes the file before the converter reads it.
    std::ofstream out(ppm, std::ios::binary);
    out << "P6\n" << shot.width << " " << shot.height << "\n255\n";
    out.write(reinterpret_cast<const char*>(shot.rgb.data()), static_cast<std::streamsize>(shot.rgb.size()));
  }
  // Options stay unquoted so that the shell splits them into separate arguments. The extension of
  // `path` chooses the output format.
  Run("convert-im6.q16 " + Quote(ppm) + " " + options + " " + Quote(path) + " 2>/dev/null");
  std::remove(ppm.c_str());
}
}  // namespace

void SavePng(const Screenshot& shot, const std::string& path) {
  Convert(shot, "", path);
}

void SaveJpeg(const Screenshot& shot, const std::string& path, int width) {
  // With only a width given, the height follows the proportions: 2304 x 768 at width 900 becomes
  // 900 x 300.
  Convert(shot, "-resize " + std::to_string(width) + "x -quality 90", path);
}

}  // namespace corvelle::e2e
