// The controller: creation, the first size notification that sizes the show, its start once
// the window is up, picture loading, and the cycle of holding a picture and changing it
// through a transition.
#include <algorithm>
#include <limits>

#include "base/Random.h"
#include "imaging/FillPicture.h"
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
  // Before the pool they draw with.
  RemoveOtherShows();
  delete Transition;
  Bands.reset();
  delete JpegDecoder;
}

TfmSlideShow* TfmSlideShow::NewFurtherShow(TfmSlideShow& leader, const TScreenRect& bounds, int32_t number,
                                           bool mirror) {
  auto* show = new TfmSlideShow();
  show->Leader = &leader;
  show->MonitorBounds = bounds;
  show->ShowNumber = number;
  show->Mirror = mirror;
  show->WindowState = TWindowState::Normal;
  show->Left = bounds.Left;
  show->Top = bounds.Top;
  // Made small, so that placing it on its monitor is a change of size: its first size.
  show->ClientWidth = 1;
  show->ClientHeight = 1;
  show->DoCreate();
  const HWND window = show->Handle();
  if (!window) {
    TForm::Free(show);
    return nullptr;
  }
  // The monitor's own pixels, whatever DPI the form was laid out for; topmost like the black
  // windows, and never taking the activation from the primary's show.
  SetWindowPos(window, HWND_TOPMOST, bounds.Left, bounds.Top, bounds.Right - bounds.Left, bounds.Bottom - bounds.Top,
               SWP_NOACTIVATE);
  ShowWindow(window, SW_SHOWNOACTIVATE);
  return show;
}

std::vector<TfmSlideShow*> TfmSlideShow::Shows() {
  TfmSlideShow* leader = Leader ? Leader : this;
  std::vector<TfmSlideShow*> shows{leader};
  shows.insert(shows.end(), leader->OtherShows.begin(), leader->OtherShows.end());
  return shows;
}

std::vector<int32_t> TfmSlideShow::TakenByOthers() {
  std::vector<int32_t> taken;
  for (const TfmSlideShow* show : Shows()) {
    if (show == this || show->Mirror) continue;
    for (const int32_t index : {show->CurrentIndex, show->OutgoingIndex})
      if (index >= 0) taken.push_back(index);
  }
  return taken;
}

void TfmSlideShow::FormCreate(TObject*) {
  // A further show runs on the leader's settings, random sequence and folder.
  if (IsPrimaryShow()) {
    // A load that fails part-way keeps what was read and the defaults for the rest.
    try {
      LoadSettings();
    } catch (...) {
    }
  }
  ChangePicTimer.SetEnabled(false);
  ChangePicTimer.SetInterval(ChangePicInterval(Settings.ImageDuration));
  if (IsPrimaryShow()) Randomize();
  CurrentIndex = 0;
  NextIndex = 1;
  FirstShow = true;
  FirstChange = true;
  // The buffers are members, created empty with the form; only the decoder is made here.
  JpegDecoder = new TJpegFriend();
  // A mirror takes its pictures from the leader.
  if (!IsPrimaryShow()) {
    if (!Mirror) PictureList = Leader->PictureList;
  } else if (!Settings.PictureFolder.empty()) {
    PictureList = std::make_shared<TPictureList>(PlatformFileSystem(), PictureFolders(Settings));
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
  // Every show draws through the leader's pool.
  if (IsPrimaryShow()) Bands = std::make_unique<TBandPool>();
  // The clock's figures are 96-DPI pixels, scaled for the primary monitor the show covers.
  ShowDpi = PrimaryMonitorDpi();
  ClockMetrics = ScaledClockMetrics(ShowDpi);
  // The clock's band, where the clock or the caption is drawn.
  if (ShowsClock() || Settings.ShowCaption) {
    ScreenFrame.Allocate(NewWidth, NewHeight, 32);
    ScreenFrame.SetFont("Verdana", ClockMetrics.FontHeight);
    ScreenFrame.SetTextColor(65280);
    SetBkMode(static_cast<HDC>(ScreenFrame.DC()), TRANSPARENT);
  }
  FromPicture.CopyFrom(EffectFrame, false);
  ToPicture.CopyFrom(EffectFrame, false);
  if (PictureList) {
    const HWND window = Handle();
    // Every show's worker fills in the leader's pool; each is destroyed, and so joined,
    // before that pool.
    PictureWorker = std::make_unique<TPictureWorker>(
        PlatformFileSystem(), [window] { PostMessageW(window, WM_PICTURE_READY, 0, 0); }, SharedBands());
    PictureWorker->ReadDates(Settings.ShowCaption);
  }
  // Nothing is loaded inside the size notification: the window first comes up, black, with
  // the input rule in force, and the show starts from the posted message.
  PostMessageW(Handle(), WM_START_SHOW, 0, 0);
}

void TfmSlideShow::StartShow() {
  UpdateWindow(Handle());  // black at once, whatever the first load costs
  // A mirror changes with the leader only; one that comes while the leader holds a picture
  // shows it at once.
  if (Mirror) {
    if (!Leader->FirstChange && TakeLeadersPicture(*Leader)) {
      FirstChange = false;
      EffectFrame.CopyFrom(ToPicture, true);
      PresentFrame();
    }
    return;
  }
  // Never picture 0 on two monitors: a further show starts with a picture of its own.
  if (!IsPrimaryShow()) CurrentIndex = DrawPictureForMonitor(PictureCount, -1, TakenByOthers(), Random);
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
  int direction = 0, maskIndex = 0;
  if (Settings.ShowNewEffectsEnabled) {
    direction = Random(2);
    maskIndex = Random(static_cast<int32_t>(kMaskNames.size()));
  }
  MakeTransition(direction, maskIndex);
  // A folder's first picture comes in over black.
  const int32_t outgoing = FirstChange && next ? -1 : CurrentIndex;

  if (!FirstChange) FromPicture.CopyFrom(ToPicture, true);
  if (next) {
    // Same size and depth: the worker's memory is copied into the window's own buffer.
    ToPicture.CopyFrom(next->Picture, true);
    CurrentPath = next->Path;
    if (PictureList) PictureList->Shown(next->Path);
    CurrentIndex = -1;  // no built-in picture is on screen
    SetCaption(next.get());
  } else {
    const std::vector<int32_t> taken = TakenByOthers();
    if (taken.empty()) {
      do {
        NextIndex = Random(PictureCount);
      } while (NextIndex == CurrentIndex);
    } else {
      NextIndex = DrawPictureForMonitor(PictureCount, CurrentIndex, taken, Random);
    }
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
  ShapeRefusals = 0;
  OutgoingIndex = outgoing;

  StartTransition();
  // The same change on the mirrors, started in the same tick.
  for (TfmSlideShow* show : OtherShows)
    if (show->Mirror) show->FollowChange(*this, direction, maskIndex);
  // The next one decodes while this one comes in and is held.
  RequestFolderPicture();
}

void TfmSlideShow::MakeTransition(int direction, int maskIndex) {
  if (Settings.ShowNewEffectsEnabled) {
    auto* mask = new TMaskEff();
    Transition = mask;
    ConfigureMaskEffect(*mask, direction, maskIndex, Settings.RotozoomEnabled, Settings.SmoothEnabled,
                        Settings.EffectSpeed);
  } else {
    auto* zoom = new TZoomIN();
    Transition = zoom;
    zoom->Smooth = Settings.SmoothEnabled;
  }
}

void TfmSlideShow::StartTransition() {
  ++TransitionSerial;
  Transition->Dest = &EffectFrame;
  Transition->Bands = SharedBands();
  Transition->Source = &FromPicture;
  Transition->Target = &ToPicture;
  Transition->OnFrame = TNotifyEvent::Of<&TfmSlideShow::TransitionFrame>(this);
  Transition->OnFinish = TNotifyEvent::Of<&TfmSlideShow::TransitionFinished>(this);
  Transition->Start();
}

void TfmSlideShow::FollowChange(const TfmSlideShow& leader, int direction, int maskIndex) {
  if (EffectFrame.Width() == 0) return;  // not sized yet: it joins at the next change
  // Overtaken by the leader's next change: the last one stops where it is.
  delete Transition;
  Transition = nullptr;
  try {
    if (!FirstChange)
      FromPicture.CopyFrom(ToPicture, true);
    else if (leader.OutgoingIndex >= 0)
      LoadPicture(leader.OutgoingIndex, FromPicture);
  } catch (...) {
    return;  // this monitor keeps its picture; the leader reports its own errors
  }
  if (!TakeLeadersPicture(leader)) return;
  FirstChange = false;
  MakeTransition(direction, maskIndex);
  StartTransition();
}

bool TfmSlideShow::TakeLeadersPicture(const TfmSlideShow& leader) {
  try {
    // A built-in picture is loaded at this monitor's size; a folder's is the leader's,
    // filled onto this monitor.
    if (leader.CurrentIndex >= 0)
      LoadPicture(leader.CurrentIndex, ToPicture);
    else
      FillPicture(leader.ToPicture, 1, ToPicture);
  } catch (...) {
    return false;  // this monitor keeps its picture; the leader reports its own errors
  }
  CurrentIndex = leader.CurrentIndex;
  // The same picture, so the same caption, fitted again to this monitor's width.
  PictureCaption = leader.PictureCaption;
  FittedRoom = -1;
  return true;
}

void TfmSlideShow::ChangePicTimerTimer(TObject*) {
  // A further show's first hold was lengthened by its share of the stagger.
  if (!IsPrimaryShow()) ChangePicTimer.SetInterval(ChangePicInterval(Settings.ImageDuration));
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
  PostMessageW(Handle(), WM_EFFECT_DONE, TransitionSerial, 0);
}

void TfmSlideShow::EffectDone(uint32_t serial) {
  if (serial != TransitionSerial || !Transition) return;
  delete Transition;
  Transition = nullptr;
  OutgoingIndex = -1;
  // The outgoing picture is needed again only at the next change, made then from ToPicture:
  // a held picture costs two frames, not three.
  FromPicture.CopyFrom(TFastDIB(), false);
  if (Mirror) return;
  // After a further show's first change: its changes from now on fall between the others'.
  if (!IsPrimaryShow() && !Staggered) {
    Staggered = true;
    const int32_t hold = ChangePicInterval(Settings.ImageDuration);
    const auto shows = static_cast<int32_t>(Shows().size());
    const int64_t staggered = hold > 0 ? int64_t{hold} + StaggeredChangeDelay(ShowNumber, shows, hold) : 0;
    ChangePicTimer.SetInterval(static_cast<int32_t>(std::min<int64_t>(staggered, std::numeric_limits<int32_t>::max())));
  }
  ChangePicTimer.SetEnabled(true);
  StatTimer.SetEnabled(true);
}

}  // namespace corvelle
