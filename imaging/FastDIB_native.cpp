// Native pixel storage: zeroed heap memory, no device context.
#include <cstdlib>
#include <new>

#include "imaging/FastDIB.h"

namespace corvelle {

int TFastDIB::DisplayBitCount() {
  return 32;
}

void TFastDIB::CreateStorage() {
  // A buffer without pixels still has (empty) storage, so that it counts as allocated.
  const size_t bytes = SizeBytes();
  bits_ = static_cast<uint8_t*>(std::calloc(bytes ? bytes : 1, 1));
  if (!bits_) throw std::bad_alloc();
}

void TFastDIB::DestroyStorage() {
  std::free(bits_);
  bits_ = nullptr;
}

void TFastDIB::SetPalette(const TFPalette& colors) {
  colors_ = colors;
}

}  // namespace corvelle
