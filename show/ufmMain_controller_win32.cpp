// The controller: creation, the first size notification that sizes the show, its start once
// the window is up, picture loading, and the cycle of holding a picture and changing it
// through a transition.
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
  // Joined before anything it could still be told about goes.
  PictureWorker.reset();
  RemoveBlackWindows();
  delete Transition;
  Bands.reset();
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
  FirstChange = true;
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
  Bands = std::make_unique<TBandPool>();
  // The clock's figures are 96-DPI pixels, scaled for the primary monitor the show covers.
  ShowDpi = PrimaryMonitorDpi();
  ClockMetrics = ScaledClockMetrics(ShowDpi);
  ScreenFrame.SetFont("Verdana", ClockMetrics.FontHeight);
  ScreenFrame.SetTextColor(65280);
  SetBkMode(static_cast<HDC>(ScreenFrame.DC()), TRANSPARENT);
  FromPicture.CopyFrom(EffectFrame, false);
  ToPicture.CopyFrom(EffectFrame, false);
  if (PictureList) {
    const HWND window = Handle();
    PictureWorker = std::make_unique<TPictureWorker>(PlatformFileSystem(),
                                                     [window] { PostMessageW(window, WM_PICTURE_READY, 0, 0); });
    PictureWorker->ReadDates(Settings.ShowCaption);
  }
  // Nothing is loaded inside the size notification: the window first comes up, black, with
  // the input rule in force, and the show starts from the posted message.
  PostMessageW(Handle(), WM_START_SHOW, 0, 0);
}

void TfmSlideShow::StartShow() {
  UpdateWindow(Handle());  // black at once, whatever the first load costs
  RequestFolderPicture();
  StartNextTransition();
}

void (*ShowPictureLoader)(int32_t Index, TFastDIB& Dest, TJpegFriend& decoder,
                          TFastDIB& decodeBuffer) = corvelle::LoadPicture;

void TfmSlideShow::LoadPicture(int32_t Index, TFastDIB& Dest) {
  if (Settings.KeepProportions)
    LoadPictureInProportion(Index, Dest, *JpegDecoder, DecodeBuffer);
  else
    ShowPictureLoader(Index, Dest, *JpegDecoder, DecodeBuffer);
}

void TfmSlideShow::StartNextTransition() {
  if (!FirstChange && HoldsOnlyPicture()) {
    ChangePicTimer.SetEnabled(true);
    StatTimer.SetEnabled(true);
    return;
  }
  RequestFolderPicture();  // nothing was ready or coming: one more try at this change
  if (!ReadyPicture && PictureWorker && PictureWorker->Busy()) {
    // The folder's next picture is still being decoded: the show holds its picture, with a
    // running clock, and changes as soon as it is ready (PictureReady).
    WaitingForPicture = true;
    StatTimer.SetEnabled(true);
    return;
  }
  const std::unique_ptr<TPictureWorker::TResult> next = std::move(ReadyPicture);
  // The built-in show starts with its picture 0; a folder's first picture comes in over black.
  if (FirstChange && !next) {
    LoadPicture(CurrentIndex, FromPicture);
    CurrentPath.clear();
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

  if (!FirstChange) FromPicture.CopyFrom(ToPicture, true);
  if (next) {
    // Same size and depth: the worker's memory is copied into the window's own buffer.
    ToPicture.CopyFrom(next->Picture, true);
    CurrentPath = next->Path;
    if (PictureList) PictureList->Shown(next->Path);
    CurrentIndex = -1;  // no built-in picture is on screen
    SetCaption(next.get());
  } else {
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
      // At the first change that is the outgoing picture, put on screen under the box.
      if (FirstChange) {
        FirstChange = false;
        ToPicture.CopyFrom(FromPicture, true);
        EffectFrame.CopyFrom(FromPicture, true);
        SetCaption(nullptr);
        PresentFrame();
      }
      throw;
    }
    CurrentIndex = NextIndex;
    CurrentPath.clear();
    SetCaption(nullptr);
  }
  FirstChange = false;
  FolderFailures = 0;

  Transition->Dest = &EffectFrame;
  Transition->Bands = Bands.get();
  Transition->Source = &FromPicture;
  Transition->Target = &ToPicture;
  Transition->OnFrame = TNotifyEvent::Of<&TfmSlideShow::TransitionFrame>(this);
  Transition->OnFinish = TNotifyEvent::Of<&TfmSlideShow::TransitionFinished>(this);
  Transition->Start();
  // The next one decodes while this one comes in and is held.
  RequestFolderPicture();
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
