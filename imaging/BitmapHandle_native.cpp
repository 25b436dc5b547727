// Natively a bitmap handle points to a TMemoryBitmap, which is always device-independent.
#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/MemoryBitmap.h"

namespace corvelle {

TBitmapInfo DescribeBitmap(TBitmapHandle bitmap) {
  if (!bitmap) throw Exception("Invalid bitmap handle");
  const auto& b = *static_cast<const TMemoryBitmap*>(bitmap);
  TBitmapInfo info;
  info.DeviceIndependent = true;
  info.Width = b.Width;
  info.Height = b.Height;
  info.BitCount = b.BitCount;
  info.RMask = b.RMask;
  info.GMask = b.GMask;
  info.BMask = b.BMask;
  info.ColorCount = b.ColorCount;
  info.Colors = b.Colors;
  info.Bits = b.Pixels.data();
  info.ImageSize = b.Pixels.size();
  return info;
}

void TFastDIB::LoadDeviceDependent(TBitmapHandle, const TBitmapInfo&) {
  throw Exception("Device-dependent bitmaps exist only on Windows");
}

}  // namespace corvelle
