#include "shell/Entry.h"

#include <windows.h>

#include "shell/RunModes.h"
#include "shell/ufmParent.h"
#include "ui/Application.h"

namespace corvelle {
namespace {

void RunPreviewMode(const std::vector<std::string>& args) {
  // A handle that is not a whole integer ends the mode at once, silently.
  const auto host = StrToIntStrict(args.size() > 2 ? args[2] : std::string());
  if (!host) return;
}

void RunConfigurationMode() {}

void RunShowMode() {
  Application.Initialize();
  fmParent = Application.CreateForm<TfmParent>();
  Application.ShowMainForm = false;
  ShowWindow(Application.Handle(), SW_HIDE);
  ShowWindow(fmParent->Handle(), SW_HIDE);
  Application.Run();
}

}  // namespace

int RunProgram(const std::string& commandLine) {
  const std::vector<std::string> args = SplitCommandLine(commandLine);
  const std::string modeArgument = args.size() > 1 ? args[1] : std::string();
  switch (DecideRunMode(modeArgument)) {
    case TRunMode::Preview:
      try {
        RunPreviewMode(args);
      } catch (...) {
        // Preview errors are dropped without a message.
      }
      break;
    case TRunMode::Configuration:
      RunConfigurationMode();
      break;
    case TRunMode::Show:
      GuardCallback(RunShowMode);
      break;
  }
  return 0;
}

}  // namespace corvelle
