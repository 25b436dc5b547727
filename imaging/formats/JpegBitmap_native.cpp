// Natively the decoder's bitmap is always a TMemoryBitmap on the heap; its handle is its address.
#include "imaging/formats/JpegBitmap.h"

namespace corvelle {

TJpegBitmap CreateJpegBitmap(int32_t width, int32_t height, int bitCount, const TFPalette& colors,
                             uint32_t colorCount) {
  return CreateMemoryJpegBitmap(width, height, bitCount, colors, colorCount);
}

void DestroyJpegBitmap(TBitmapHandle handle) {
  DestroyMemoryJpegBitmap(handle);
}

}  // namespace corvelle
