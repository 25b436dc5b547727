// The application object of the show: initialise, create forms, run the message loop with an
// application-wide hook over queued messages, terminate, and report errors in a message box.
#pragma once

#include <windows.h>

#include <exception>
#include <string>
#include <utility>

#include "base/Events.h"

namespace corvelle {

class TForm;

// The hook sees every message the loop takes from the queue, before it is dispatched.
using TMessageEvent = TEvent<MSG&, bool&>;

class TApplication : public TObject {
 public:
  // Registers the window classes and makes the hidden application window.
  void Initialize();

  // Creates a form; the first one created becomes the main form.
  template <class T>
  T* CreateForm() {
    T* form = T::template New<T>();
    if (!mainForm_) mainForm_ = form;
    return form;
  }

  TForm* MainForm() const { return mainForm_; }
  // The hidden top-level window that stands for the program in the task bar.
  HWND Handle() const { return handle_; }

  bool ShowMainForm = true;
  TMessageEvent OnMessage;
  std::string Title = "Corvelle Screensaver";

  // Runs the message loop until a quit request is taken from the queue.
  void Run();
  // Asks the loop to end: posts a quit request.
  void Terminate();
  bool Terminated() const { return terminated_; }

  // Takes and dispatches one message, through the hook; false once the quit request came.
  bool HandleMessage();

  // The standard error box for an error that escaped an event handler.
  void ShowException(const std::exception& e);
  void ShowException(const char* text);
  // Tests replace the message box by their own record of the error.
  TEvent<const std::string&> OnException;

 private:
  bool ProcessMessage(MSG& msg);

  HWND handle_ = nullptr;
  TForm* mainForm_ = nullptr;
  bool terminated_ = false;
};

extern TApplication Application;

// Runs a piece of work called from the platform (a window procedure, a timer, a hook) so
// that no exception unwinds through the platform's frames: an error reaches the standard
// error box and the message loop goes on.
template <class F>
void GuardCallback(F&& work) noexcept {
  try {
    std::forward<F>(work)();
  } catch (const std::exception& e) {
    Application.ShowException(e);
  } catch (...) {
    Application.ShowException("Unknown error");
  }
}

}  // namespace corvelle
