// Forms: top-level windows with the events of the application framework (OnCreate, OnShow,
// OnHide, OnClose, OnCanResize, OnDestroy) and handlers bound by message number.
//
// A form stores `this` at WM_NCCREATE and forwards every message to HandleMessage, a flat
// switch in each form class. No exception leaves the window procedure.
#pragma once

#include <windows.h>

#include <cstdint>
#include <string>

#include "ui/Events.h"

namespace corvelle {

enum class TBorderStyle { None, Single, Sizeable };
enum class TWindowState { Normal, Maximized };
enum class TPosition { Designed, ScreenCenter };
enum class TCloseAction { None, Hide, Free, Minimize };

enum TBorderIcon : unsigned { biSystemMenu = 1, biMinimize = 2, biMaximize = 4 };

using TCloseEvent = TEvent<TObject*, TCloseAction&>;
using TCanResizeEvent = TEvent<TObject*, int32_t&, int32_t&, bool&>;

class TForm : public TObject {
public:
  // Creates a form of class T and runs its OnCreate, as the framework's constructor does.
  template <class T>
  static T* New() {
    T* form = new T();
    form->DoCreate();
    return form;
  }

  // Frees a form as the framework does: OnDestroy runs while the object is still whole,
  // then the window and the object go.
  static void Free(TForm* form);
  ~TForm() override;

  // The window, created on first use.
  HWND Handle();
  bool HandleAllocated() const { return hwnd_ != nullptr; }

  // OnShow, then the window is shown (maximised when WindowState says so).
  void Show();
  // The window is hidden, then OnHide.
  void Hide();
  bool Visible() const { return visible_; }
  // Runs OnClose; the close action the handler leaves decides what happens.
  void Close();

  // Design-time settings; they take effect when the window is created.
  std::string Caption;
  TBorderStyle BorderStyle = TBorderStyle::Sizeable;
  unsigned BorderIcons = biSystemMenu | biMinimize | biMaximize;
  TWindowState WindowState = TWindowState::Normal;
  TPosition Position = TPosition::Designed;
  int32_t Left = 0, Top = 0;
  int32_t ClientWidth = 320, ClientHeight = 240;
  COLORREF Color = RGB(0, 0, 0);

  TNotifyEvent OnCreate;
  TNotifyEvent OnShow;
  TNotifyEvent OnHide;
  TNotifyEvent OnDestroy;
  TCloseEvent OnClose;
  TCanResizeEvent OnCanResize;

protected:
  TForm() = default;

  void DoCreate();
  // A form's own message handlers: true when the message was handled, with its result set.
  // The default handles nothing.
  virtual bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  // The default window procedure, once the form and the framework have had their say.
  LRESULT DefaultHandler(UINT msg, WPARAM wParam, LPARAM lParam);

private:
  static LRESULT CALLBACK WindowProc(HWND hwnd, UINT msg, WPARAM wParam, LPARAM lParam);
  LRESULT Dispatch(UINT msg, WPARAM wParam, LPARAM lParam);
  bool FrameworkMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result);
  void CreateHandle();

  HWND hwnd_ = nullptr;
  bool visible_ = false;
  bool created_ = false;  // CreateWindowEx has returned: size notifications count from here
  HBRUSH brush_ = nullptr;
};

}  // namespace corvelle
