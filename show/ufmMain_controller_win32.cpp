// The controller: creation, the first size notification that starts the show, picture
// loading, and the cycle of holding a picture and changing it through a transition.
#include <limits>

#include "base/Random.h"
#include "imaging/PictureLoader.h"
#include "shell/Settings.h"
#include "shell/uUtils.h"
#include "show/ClockLayout.h"
#include "show/ShownHistory_win32.h"
#include "show/ufmMain.h"
#include "ui/Dpi.h"

namespace corvelle {

int32_t ChangePicInterval(int32_t imageDuration) {
  const int64_t ms = static_cast<int64_t>(imageDuration) * 1000;
  if (ms <= 0) return 0;
  if (ms > std::numeric_limits<int32_t>::max()) return std::numeric_limits<int32_t>::max();
  return static_cast<int32_t>(ms);
}

TfmSlideShow::~TfmSlideShow() {
  RemoveBlackWindows();
  delete Transition;
  delete JpegDecoder;
  delete PictureList;
}

void TfmSlideShow::FormCreate(TObject*) {
  // A load that fails part-way keeps what was read and the defaults for the rest.
  try {
    LoadSettings();
  } catch (...) {
  }
  ChangePicTimer.SetEnabled(false);
  ChangePicTimer.SetInterval(ChangePicInterval(Settings.ImageDuration));
  Randomize();
  CurrentIndex = 0;
  NextIndex = 1;
  FirstShow = true;
  // The buffers are members, created empty with the form; only the decoder is made here.
  JpegDecoder = new TJpegFriend();
  if (!Settings.PictureFolder.empty()) {
    PictureList = new TPictureList(PlatformFileSystem(), PictureFolders(Settings));
    static TFileHistoryStore history;  // holds no state of its own
    PictureList->KeepHistory(history);
  }
}

void TfmSlideShow::FormCanResize(TObject*, int32_t& NewWidth, int32_t& NewHeight, bool&) {
  // Only the first notification acts, whatever it carries; later sizes change nothing.
  struct EndOfFirstShow {
    bool& flag;
    ~EndOfFirstShow() { flag = false; }
  } end{FirstShow};
  if (!FirstShow) return;

  EffectFrame.Allocate(NewWidth, NewHeight, 32);
  ScreenFrame.Allocate(NewWidth, NewHeight, 32);
  // The clock's figures are 96-DPI pixels, scaled for the primary monitor the show covers.
  ShowDpi = PrimaryMonitorDpi();
  ClockMetrics = ScaledClockMetrics(ShowDpi);
  ScreenFrame.SetFont("Verdana", ClockMetrics.FontHeight);
  ScreenFrame.SetTextColor(65280);
  SetBkMode(static_cast<HDC>(ScreenFrame.DC()), TRANSPARENT);
  FromPicture.CopyFrom(EffectFrame, false);
  // A folder's first picture is a random one; the catalogue starts with its picture 0.
  if (!LoadFolderPicture(FromPicture)) {
    LoadPicture(CurrentIndex, FromPicture);
    CurrentPath.clear();
  }
  ToPicture.CopyFrom(EffectFrame, false);
  StartNextTransition();
}

void (*ShowPictureLoader)(int32_t Index, TFastDIB& Dest, TJpegFriend& decoder,
                          TFastDIB& decodeBuffer) = corvelle::LoadPicture;

void TfmSlideShow::LoadPicture(int32_t Index, TFastDIB& Dest) {
  ShowPictureLoader(Index, Dest, *JpegDecoder, DecodeBuffer);
}

void TfmSlideShow::StartNextTransition() {
  if (!FirstShow && HoldsOnlyPicture()) {
    ChangePicTimer.SetEnabled(true);
    StatTimer.SetEnabled(true);
    return;
  }
  if (Settings.ShowNewEffectsEnabled) {
    auto* mask = new TMaskEff();
    Transition = mask;
    const int direction = Random(2);
    const int maskIndex = Random(static_cast<int32_t>(kMaskNames.size()));
    ConfigureMaskEffect(*mask, direction, maskIndex, Settings.RotozoomEnabled, Settings.SmoothEnabled,
                        Settings.EffectSpeed);
  } else {
    auto* zoom = new TZoomIN();
    Transition = zoom;
    zoom->Smooth = Settings.SmoothEnabled;
  }

  if (!FirstShow) FromPicture.CopyFrom(ToPicture, true);
  if (!LoadFolderPicture(ToPicture)) {
    do {
      NextIndex = Random(PictureCount);
    } while (NextIndex == CurrentIndex);
    try {
      LoadPicture(NextIndex, ToPicture);
    } catch (...) {
      // No change happens: the transition made for it goes at once, and the error reaches
      // the error box with the show standing still on the picture it holds.
      delete Transition;
      Transition = nullptr;
      NextIndex = CurrentIndex;
      throw;
    }
    CurrentIndex = NextIndex;
    CurrentPath.clear();
  }

  Transition->Dest = &EffectFrame;
  Transition->Source = &FromPicture;
  Transition->Target = &ToPicture;
  Transition->OnFrame = TNotifyEvent::Of<&TfmSlideShow::TransitionFrame>(this);
  Transition->OnFinish = TNotifyEvent::Of<&TfmSlideShow::TransitionFinished>(this);
  Transition->Start();
}

void TfmSlideShow::ChangePicTimerTimer(TObject*) {
  ChangePicTimer.SetEnabled(false);
  StatTimer.SetEnabled(false);
  StartNextTransition();
}

void TfmSlideShow::StatTimerTimer(TObject*) {
  RefreshClock();
}

void TfmSlideShow::TransitionFrame(TObject*) {
  PresentFrame();
}

void TfmSlideShow::TransitionFinished(TObject*) {
  // Never freed inside its own callbacks: its timer handler is still running.
  PostMessageW(Handle(), WM_EFFECT_DONE, 0, 0);
}

void TfmSlideShow::EffectDone() {
  delete Transition;
  Transition = nullptr;
  ChangePicTimer.SetEnabled(true);
  StatTimer.SetEnabled(true);
}

}  // namespace corvelle
