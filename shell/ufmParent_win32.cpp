/*
 * The constructor only sets properties and attaches FormCreate; the slide show form is made when
 * OnCreate fires, and kept in fmSlideShow.
 */
#include "shell/ufmParent.h"

#include "show/ufmMain.h"

namespace corvelle {

TfmParent* fmParent = nullptr;

TfmParent::TfmParent() {
  Caption = "fmParent";
  BorderIcons = 0;
  Left = 191;
  Top = 99;
  ClientWidth = 310;
  ClientHeight = 195;
  OnCreate = TNotifyEvent::Of<&TfmParent::FormCreate>(this);
}

void TfmParent::FormCreate(TObject*) {
  fmSlideShow = TForm::New<TfmSlideShow>();
  fmSlideShow->Show();
}

}  // namespace corvelle
