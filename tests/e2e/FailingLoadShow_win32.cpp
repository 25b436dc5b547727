// corvelle.scr as it is, except that from the first change of picture on every picture load
// fails as a missing resource does: the end-to-end tests see the error box of a real show.
#include <windows.h>

#include "imaging/PictureLoader.h"
#include "shell/Entry.h"
#include "show/ufmMain.h"

namespace {

int loadsLeft = 2;  // picture 0 and the first incoming picture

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
