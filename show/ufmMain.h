// TfmSlideShow: the full-screen form of the show, the whole visible program. It owns the
// screen and work buffers, the decoder and the running transition; holds each picture for
// ImageDuration seconds, changes it through a transition, and presents every frame with the
// clock. One idea per file:
//   ufmMain_window_win32.cpp        the window and the input rule that ends the show
//   ufmMain_controller_win32.cpp    creation, the first size, picture loading, the cycle of
//                                   transitions
//   ufmMain_folder_win32.cpp        the user's own pictures, when a folder is chosen
//   ufmMain_presentation_win32.cpp  a frame with the clock onto the window
//   ufmMain_caption_win32.cpp       the caption in the lower left corner
//   ufmMain_monitors_win32.cpp      the other monitors: black windows, or further shows of
//                                   this class, one per monitor
#pragma once

#include <windows.h>

#include <chrono>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "base/Timer.h"
#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/formats/JpegDecoder.h"
#include "show/Caption.h"
#include "show/ClockLayout.h"
#include "show/Monitors.h"
#include "show/PictureList.h"
#include "show/PictureWorker.h"
#include "transitions/uEffects.h"
#include "ui/Application.h"
#include "ui/Forms.h"

namespace corvelle {

// Posted by a transition's OnFinish, so that the transition is freed only after its own
// timer handler has returned.
inline constexpr UINT WM_EFFECT_DONE = WM_USER + 292;
// Posted at the first size: the first pictures load once the window is up, black.
inline constexpr UINT WM_START_SHOW = WM_USER + 293;
// Posted by the picture worker when it has finished a load.
inline constexpr UINT WM_PICTURE_READY = WM_USER + 294;

class TfmSlideShow : public TForm {
 public:
  ~TfmSlideShow() override;

  // The two timers of the form, both disabled when it is created.
  TTimer ChangePicTimer;  // ImageDuration seconds after a transition: the next one
  TTimer StatTimer;       // every 33 ms while no transition runs: the clock stays current

  POINT StartCursorPos{0, 0};
  bool FirstShow = true;
  TFastDIB FromPicture;   // outgoing picture: the transition's Source
  TFastDIB ToPicture;     // incoming picture: the transition's Target
  TFastDIB EffectFrame;   // the transition's Dest; between transitions the picture on screen
  TFastDIB DecodeBuffer;  // work buffer of picture loading
  TFastDIB ScreenFrame;   // EffectFrame with the clock over it: what reaches the window
  TJpegFriend* JpegDecoder = nullptr;
  int32_t CurrentIndex = 0;
  int32_t NextIndex = 1;
  TTransitionEffect* Transition = nullptr;
  // The threads that draw every frame in bands: made with the show's buffers, handed to each
  // transition, joined before the buffers go (the destructor).
  std::unique_ptr<TBandPool> Bands;
  // The user's folder, when one is chosen and has not turned out empty; and the path of the
  // picture of it last loaded as incoming picture (empty while a built-in one is).
  // Shared by every monitor's show: one walk of the folder and one fair shuffle, so that the
  // monitors draw different pictures; a show that gives the folder up only lets go of it.
  std::shared_ptr<TPictureList> PictureList;
  std::wstring CurrentPath;
  // The folder's next picture, read and decoded away from the UI thread; the last one it
  // finished, waiting for its change; whether a change is due and waits for it; and the files
  // that failed since the last change.
  std::unique_ptr<TPictureWorker> PictureWorker;
  std::unique_ptr<TPictureWorker::TResult> ReadyPicture;
  bool WaitingForPicture = false;
  int FolderFailures = 0;
  // Candidates of the folder passed over since the last change for their shape: a monitor
  // taller than wide prefers portrait pictures, a wider one landscape ones.
  int ShapeRefusals = 0;
  // True until the first transition has started: its outgoing picture is the first one.
  bool FirstChange = true;
  // The primary monitor's DPI, taken with the first size, and the clock's figures at it.
  int32_t ShowDpi = 96;
  TClockMetrics ClockMetrics = kClockMetrics;

  // The primary's show leads; a further show covers one other monitor (MonitorBounds, in
  // virtual-screen pixels) and is number ShowNumber of the Shows() it belongs to. A mirror
  // draws nothing of its own choice: each of the leader's changes, at its own size.
  TfmSlideShow* Leader = nullptr;
  TScreenRect MonitorBounds;
  int32_t ShowNumber = 0;
  bool Mirror = false;
  // While the leader's window is shown: the further shows, in the order of ShowRects.
  std::vector<TfmSlideShow*> OtherShows;
  // The built-in picture on screen while a transition brings in CurrentIndex; -1 otherwise.
  int32_t OutgoingIndex = -1;
  // Counts the transitions started, so that a finish posted by one that was replaced since
  // (a mirror's, overtaken by the leader's next change) frees nothing.
  uint32_t TransitionSerial = 0;
  bool Staggered = false;  // a further show's first hold has had its share of the stagger
  bool IsPrimaryShow() const { return Leader == nullptr; }
  // The leader's show and the further ones, the leader first.
  std::vector<TfmSlideShow*> Shows();
  // A further show over `bounds`, led by `leader`; shown without taking the activation.
  static TfmSlideShow* NewFurtherShow(TfmSlideShow& leader, const TScreenRect& bounds, int32_t number, bool mirror);

  // A black window of the show over a monitor other than the primary.
  struct TBlackWindow {
    HWND Window;
    TScreenRect Bounds;
  };
  // While the window is shown: one per monitor but the primary.
  std::vector<TBlackWindow> BlackWindows;

  void FormCreate(TObject* Sender);
  void FormCanResize(TObject* Sender, int32_t& NewWidth, int32_t& NewHeight, bool& Resize);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void AppMessage(MSG& Msg, bool& Handled);

  // WM_START_SHOW: the first transition, or the wait for the folder's first picture.
  void StartShow();
  void StartNextTransition();
  void ChangePicTimerTimer(TObject* Sender);
  void StatTimerTimer(TObject* Sender);
  void TransitionFrame(TObject* Sender);
  void TransitionFinished(TObject* Sender);
  void EffectDone(uint32_t serial);
  void LoadPicture(int32_t Index, TFastDIB& Dest);
  // A picture of the user's folder other than the current one, for the worker to load; empty
  // when the folder has none to offer this time. A folder that has shown nothing over a whole
  // walk is given up for the built-in collection.
  std::wstring DrawFolderPicture();
  // Sets the worker on the folder's next picture, unless it is busy, one is ready, or this
  // change has had its share of failed files.
  void RequestFolderPicture();
  // Whether another monitor's show has this picture on screen, coming or being loaded.
  bool FolderPictureTaken(const std::wstring& path);
  std::wstring RequestedPath;  // the file the worker is loading
  // WM_PICTURE_READY: keeps a loaded picture for its change, or forgets the file and asks for
  // another; starts the change that waited for it.
  void PictureReady();
  // When the show ends: the worker is told to stop and waited for at most `patience`.
  void StopPictureWorker(std::chrono::milliseconds patience);
  // True when the folder's only usable picture is on screen and stays there.
  bool HoldsOnlyPicture();
  // With ShowCaption: the caption of the picture coming in, an own one or the built-in
  // CurrentIndex; empty otherwise.
  TCaptionText PictureCaption;
  void SetCaption(const TPictureWorker::TResult* ownPicture);
  // A new frame of EffectFrame, with the clock over it, onto the window.
  void PresentFrame();
  // While holding a picture: redraws the clock's band only when its text has changed.
  void RefreshClock();
  // What the window shows since the last presentation, onto dc (WM_PAINT).
  void PaintScreen(HDC dc);

  // Where presentations draw; null: the window's client area. Tests point it at a bitmap of
  // their own to see every pixel that would reach the window, when it would.
  HDC PresentTarget = nullptr;
  // Covers every monitor but the primary one with a black window (again, after a change of
  // the monitors), and takes them away.
  void CoverOtherMonitors();
  void RemoveBlackWindows();
  // What OtherMonitors asks for on the monitors but the primary (again, after a change of
  // the monitors): black windows, or one further show each; a show whose monitor has gone
  // ends and frees its memory, one that stays keeps running.
  void FollowOtherMonitors();
  void RemoveOtherShows();
  // Whether the clock is drawn: on the primary, unless hidden.
  bool ShowsClock() const;
  // A mirror's change: the leader's picture at this show's size, through a transition
  // configured with the leader's draws.
  void FollowChange(const TfmSlideShow& leader, int direction, int maskIndex);
  // The leader's incoming (or held) picture into ToPicture at this show's size; false, with
  // nothing changed, when it cannot be loaded.
  bool TakeLeadersPicture(const TfmSlideShow& leader);

 protected:
  friend class TForm;
  TfmSlideShow();
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

 private:
  void Paint();
  // EffectFrame's rows from ClockBandTop down, with the clock over them, into ScreenFrame.
  void ComposeClockBand(const std::string& text);
  // The pictures the other monitors show or bring in now, for DrawPictureForMonitor.
  std::vector<int32_t> TakenByOthers();
  // The transition chosen as the primary chooses, given its two draws (unused for a zoom).
  void MakeTransition(int direction, int maskIndex);
  void StartTransition();
  // The draw pool of every show: the leader's.
  TBandPool* SharedBands() { return Leader ? Leader->Bands.get() : Bands.get(); }
  // Whether the window shows ScreenFrame's band: the clock or the caption is drawn in it.
  bool BandShown() const;
  // The caption into ScreenFrame, up to the clock's text beginning at clockLeft (none: hidden).
  void DrawCaption(std::optional<int32_t> clockLeft);
  // Draws through PresentTarget or the window's device context.
  template <class Draw>
  void DrawOnWindow(Draw draw);

  // The window shows EffectFrame above this on-screen row and ScreenFrame from it down (all
  // of EffectFrame with the clock hidden): only the clock's band is ever composed.
  int32_t ClockBandTop = -1;
  std::string ShownClockText;
  bool Presented = false;  // a frame has reached the window
  // The caption as it fitted FittedRoom pixels (-1: not fitted yet), and its margin from the
  // left edge (-1: not measured yet).
  std::wstring FittedCaption;
  int32_t FittedRoom = -1;
  int32_t CaptionMargin = -1;
};

extern TfmSlideShow* fmSlideShow;

// The monitors as the platform lists them; tests replace it to stand for other desktops.
using TMonitorListProc = std::vector<TMonitor> (*)();
extern TMonitorListProc MonitorList;
std::vector<TMonitor> DisplayMonitors();

// Whether an activation message takes the activation to another process: decided by what the
// message names (the window or thread being activated), not by which window of the show
// happens to lose it. The show's window and its black windows end the show on it.
bool ActivationLeavesTheProcess(UINT msg, WPARAM wParam, LPARAM lParam);

// The period of ChangePicTimer for a stored ImageDuration: seconds x 1000 in 64 bits; 0 or
// less is 0 (never armed), and a product beyond the timer's range is its longest period.
int32_t ChangePicInterval(int32_t imageDuration);

// How the show loads a catalogue picture; tests put a failing loader here.
extern void (*ShowPictureLoader)(int32_t Index, TFastDIB& Dest, TJpegFriend& decoder, TFastDIB& decodeBuffer);

// A time of day in a time format of the user's locale; with neither, the local time now in
// the user's long time format: the clock text.
std::string FormatTimeOfDay(const SYSTEMTIME* time, const char* format);
std::string ClockText();
// The width of the widest 24-hour clock text in the frame's font.
int32_t Widest24HourTextWidth(const TFastDIB& frame);
// A day in the user's short date format.
std::wstring FormatCaptionDate(const TCalendarDate& date);
// What presentation draws as the clock; tests put a fixed time in a given format here.
extern std::string (*ClockTextSource)();

}  // namespace corvelle
