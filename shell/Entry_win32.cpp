#include "shell/Entry.h"

#include <windows.h>

#include <chrono>

#include "shell/RunModes.h"
#include "shell/Settings.h"
#include "shell/uUtils.h"
#include "shell/ufmCfgpas.h"
#include "shell/ufmParent.h"
#include "show/ufmMain.h"
#include "ui/Application.h"

namespace corvelle {

void RunPreviewMode(const std::vector<std::string>& args) {
  // A handle that is not a whole integer ends the mode at once, silently.
  const auto host = StrToIntStrict(args.size() > 2 ? args[2] : std::string());
  if (!host) return;
  // Window handles are 32-bit values, widened with their sign.
  RunPreview(reinterpret_cast<HWND>(static_cast<LONG_PTR>(*host)));
}

TfmCfg* CreateConfigurationDialog() {
  TfmCfg* dialog = TForm::New<TfmCfg>();
  try {
    try {
      LoadSettings();
    } catch (...) {
      // Values read before the error stay; the others keep their defaults.
    }
    dialog->EditsActive = false;
    // Each control runs its handler when its state changes, and the handlers write the
    // values back: Settings ends up holding what the dialog shows, brought into range.
    dialog->cbShowEff.SetChecked(Settings.ShowNewEffectsEnabled);
    dialog->cbRotozoom.SetChecked(Settings.RotozoomEnabled);
    dialog->cbSmooth.SetChecked(Settings.SmoothEnabled);
    dialog->seDuration.SetValue(Settings.ImageDuration);
    dialog->tbSpeed.SetPosition(Settings.EffectSpeed);
    dialog->cbHideClock.SetChecked(Settings.HideClock);
    dialog->cbMouseMove.SetChecked(Settings.MouseMoveExit);
    dialog->edFolder.SetText(Settings.PictureFolder);
    if (Settings.PictureFolder.empty())
      dialog->rbBuiltIn.SetChecked(true);
    else
      dialog->rbFolder.SetChecked(true);
    dialog->cbKeepProportions.SetChecked(Settings.KeepProportions);
    dialog->cbOtherMonitors.SetItemIndex(ItemOfOtherMonitors(Settings.OtherMonitors));
    dialog->cbShowCaption.SetChecked(Settings.ShowCaption);
    dialog->ShowFolders();
    dialog->EditsActive = true;
  } catch (...) {
    TForm::Free(dialog);
    throw;
  }
  return dialog;
}

void RunConfigurationMode() {
  fmCfg = CreateConfigurationDialog();
  // Freed however the dialog ends. Storing is the OK button's work alone.
  struct FreeDialog {
    ~FreeDialog() {
      TForm::Free(fmCfg);
      fmCfg = nullptr;
    }
  } freeDialog;
  fmCfg->ShowModal();
}

namespace {

void RunShowMode() {
  Application.Initialize();
  fmParent = Application.CreateForm<TfmParent>();
  Application.ShowMainForm = false;
  ShowWindow(Application.Handle(), SW_HIDE);
  ShowWindow(fmParent->Handle(), SW_HIDE);
  Application.Run();
  // A load under way is abandoned (the decoders check the flag every row) and the worker
  // joined; only a file read still under way after 50 ms, which cannot be interrupted, is
  // left to the end of the process rather than holding it up.
  if (fmSlideShow) fmSlideShow->StopPictureWorker(std::chrono::milliseconds(50));
}

}  // namespace

int RunProgram(const std::string& commandLine) {
  const std::vector<std::string> args = SplitCommandLine(commandLine);
  switch (DecideRunMode(args)) {
    case TRunMode::Preview:
      try {
        RunPreviewMode(args);
      } catch (...) {
        // Preview errors are dropped without a message.
      }
      break;
    case TRunMode::Configuration:
      // The window number of /c:1234 is not looked at: the dialog belongs to no window.
      GuardCallback(RunConfigurationMode);
      break;
    case TRunMode::Show:
      GuardCallback(RunShowMode);
      break;
  }
  return 0;
}

}  // namespace corvelle
