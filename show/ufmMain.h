// TfmSlideShow: the full-screen form of the show. Its window and input rule live in
// ufmMain_window_win32.cpp.
#pragma once

#include <windows.h>

#include "ui/Application.h"
#include "ui/Forms.h"

namespace corvelle {

class TfmSlideShow : public TForm {
public:
  POINT StartCursorPos{0, 0};

  void FormCreate(TObject* Sender);
  void FormShow(TObject* Sender);
  void FormHide(TObject* Sender);
  void FormDestroy(TObject* Sender);
  void AppMessage(MSG& Msg, bool& Handled);

protected:
  friend class TForm;
  TfmSlideShow();
  bool HandleMessage(UINT msg, WPARAM wParam, LPARAM lParam, LRESULT& result) override;

private:
  void EraseBackground(LRESULT& result);
};

extern TfmSlideShow* fmSlideShow;

}  // namespace corvelle
