/*
 * Loads a picture by its index through a function pointer that can be replaced.
 */
#include "imaging/PictureLoader.h"
#include "show/ufmMain.h"

namespace corvelle {

void (*ShowPictureLoader)(int32_t Index, TFastDIB& Dest, TJpegFriend& decoder,
                          TFastDIB& decodeBuffer) = corvelle::LoadPicture;

void TfmSlideShow::LoadPicture(int32_t Index, TFastDIB& Dest) {
  // JpegDecoder is made in FormCreate, so that must run first.
  ShowPictureLoader(Index, Dest, *JpegDecoder, DecodeBuffer);
}

}  // namespace corvelle
