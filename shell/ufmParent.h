// TfmParent: the invisible main form of show mode. It creates and shows the slide show.
#pragma once

#include "ui/Forms.h"

namespace corvelle {

class TfmParent : public TForm {
 public:
  void FormCreate(TObject* Sender);

 protected:
  friend class TForm;
  TfmParent();
};

extern TfmParent* fmParent;

}  // namespace corvelle
