// The decoder's bitmap in memory: a TMemoryBitmap on the heap, its handle its address.
#include <memory>

#include "imaging/MemoryBitmap.h"
#include "imaging/formats/JpegBitmap.h"

namespace corvelle {

TJpegBitmap CreateMemoryJpegBitmap(int32_t width, int32_t height, int bitCount, const TFPalette& colors,
                                   uint32_t colorCount) {
  auto bitmap = std::make_unique<TMemoryBitmap>(MakeMemoryBitmap(width, height, static_cast<uint16_t>(bitCount)));
  if (bitCount <= 8) {
    bitmap->Colors = colors;
    bitmap->ColorCount = colorCount;
  }
  TJpegBitmap result{static_cast<TBitmapHandle>(bitmap.get()), bitmap->Pixels.data()};
  bitmap.release();
  return result;
}

void DestroyMemoryJpegBitmap(TBitmapHandle handle) {
  delete static_cast<TMemoryBitmap*>(handle);
}

}  // namespace corvelle
