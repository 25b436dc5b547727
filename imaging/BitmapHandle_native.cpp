// Natively a bitmap handle points to a TMemoryBitmap, which is always device-independent.
#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/MemoryBitmap.h"

namespace corvelle {

TBitmapInfo DescribeBitmap(TBitmapHandle bitmap) {
  if (!bitmap) throw Exception("Invalid bitmap handle");
  return DescribeMemoryBitmap(*static_cast<const TMemoryBitmap*>(bitmap));
}

void TFastDIB::LoadDeviceDependent(TBitmapHandle, const TBitmapInfo&) {
  throw Exception("Device-dependent bitmaps exist only on Windows");
}

}  // namespace corvelle
