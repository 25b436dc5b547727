// The real corvelle.scr /p in a window of another process: its life from the host's side.
// (What it paints is checked in one process by the Windows tests: under Wine a child window
// of another process never shows its pixels.)
#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "Harness.h"

namespace corvelle::e2e {
namespace {

// The .scr as Windows names it: Wine's drive Z: is the root of the file system.
std::string WindowsPath(std::string path) {
  for (char& c : path)
    if (c == '/') c = '\\';
  return "Z:" + path;
}

TEST(PreviewMode, TheHostSeesTheChildOfThePreviewProcessAndItEndsWhenTheHostDestroysItsWindow) {
  // The host checks the child's process and place, destroys its window and waits for the
  // preview's exit code; its own exit code says which step failed (see TestHost_win32.cpp).
  WineProcess host({TestHostPath(), "preview", WindowsPath(ScrPath())});
  EXPECT_EQ(host.WaitExit(90s), std::optional<int>(0));
}

TEST(PreviewMode, EndsWhenTheHostProcessIsKilledWithoutDestroyingItsWindow) {
  WineProcess host({TestHostPath(), "preview-hold", WindowsPath(ScrPath())});
  ASSERT_TRUE(WaitForWindow("corvelle-test-preview [0-9]+", 60s)) << "the preview's child did not show";
  const auto windows = FindWindows("corvelle-test-preview [0-9]+");
  ASSERT_FALSE(windows.empty());
  const std::string name = e2e::Run("xdotool getwindowname " + windows[0]).output;
  const std::string prefix = "corvelle-test-preview ";
  ASSERT_EQ(name.rfind(prefix, 0), 0u) << name;
  const std::string previewProcess =
      name.substr(prefix.size(), name.find_first_not_of("0123456789", prefix.size()) - prefix.size());
  ASSERT_FALSE(previewProcess.empty()) << name;

  // The waiter holds the preview process open before the host goes, so its exit code stays.
  WineProcess waiter({TestHostPath(), "wait-process", previewProcess, "20000"});
  ASSERT_TRUE(WaitForWindow("corvelle-test-waiter", 30s));
  kill(host.Pid(), SIGKILL);
  ASSERT_TRUE(host.WaitExit(10s).has_value());
  EXPECT_EQ(waiter.WaitExit(60s), std::optional<int>(0)) << "1: the preview still runs; 2: it failed";
  EXPECT_TRUE(FindWindows("PreviewScrsaver").empty());
}

TEST(PreviewMode, AHandleThatNamesNoWindowExitsAtOnceWithCodeZero) {
  WineProcess preview({ScrPath(), "/p", "5678"});
  EXPECT_EQ(preview.WaitExit(20s), std::optional<int>(0));
  EXPECT_TRUE(FindWindows("PreviewScrsaver").empty());
}

}  // namespace
}  // namespace corvelle::e2e
