#include "imaging/PictureLoader.h"
#include "show/ufmMain.h"

namespace corvelle {

void TfmSlideShow::LoadPicture(int32_t Index, TFastDIB& Dest) {
  corvelle::LoadPicture(Index, Dest, *JpegDecoder, DecodeBuffer);
}

}  // namespace corvelle
