// corvelle.scr as it is, except that from the first change of picture on every picture load
// fails as a missing resource does (built as corvelle-failing-first-load: from the first
// transition's own picture on): the end-to-end tests see the error box of a real show.
#include <windows.h>

#include "imaging/PictureLoader.h"
#include "shell/Entry.h"
#include "show/ufmMain.h"

namespace {

// Picture 0 and the first incoming picture; built with 1, the first change fails.
#ifndef CORVELLE_LOADS_BEFORE_FAILING
#define CORVELLE_LOADS_BEFORE_FAILING 2
#endif
int loadsLeft = CORVELLE_LOADS_BEFORE_FAILING;

void LoadUntilTheFirstChange(int32_t index, corvelle::TFastDIB& dest, corvelle::TJpegFriend& decoder,
                             corvelle::TFastDIB& decodeBuffer) {
  if (loadsLeft > 0)
    --loadsLeft;
  else
    index = corvelle::PictureCount;  // no such resource
  corvelle::LoadPicture(index, dest, decoder, decodeBuffer);
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  corvelle::ShowPictureLoader = LoadUntilTheFirstChange;
  return corvelle::RunProgram(GetCommandLineA());
}
