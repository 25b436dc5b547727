// LoadFromBitmapHandle: the buffer takes a platform bitmap over. The platform half only
// describes the bitmap (DescribeBitmap) and converts device-dependent ones.
#include <algorithm>
#include <cstring>
#include <string>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/MemoryBitmap.h"

namespace corvelle {

void TFastDIB::LoadFromBitmapHandle(TBitmapHandle bitmap) {
  const TBitmapInfo info = DescribeBitmap(bitmap);
  if (!info.DeviceIndependent) {
    LoadDeviceDependent(bitmap, info);
    return;
  }
  LoadDescribed(info);
}

void TFastDIB::LoadFromMemoryBitmap(const TMemoryBitmap& bitmap) {
  LoadDescribed(DescribeMemoryBitmap(bitmap));
}

void TFastDIB::LoadDescribed(const TBitmapInfo& info) {
  if (!IsValidBitCount(info.BitCount)) throw Exception("Unsupported bitmap depth " + std::to_string(info.BitCount));
  if (info.Width < 0 || info.Height == INT32_MIN) throw Exception("Invalid bitmap size");

  // The channel layout as Allocate would give it: 16 bits without masks are 5-5-5, and the
  // plain 8-bit masks at 32 bits are the layout without masks.
  uint32_t r = 0, g = 0, b = 0;
  if (info.BitCount == 16) {
    r = info.RMask;
    g = info.GMask;
    b = info.BMask;
    if ((r | g | b) == 0) {
      r = 0x7C00u;
      g = 0x03E0u;
      b = 0x001Fu;
    }
  } else if (info.BitCount == 32 &&
             !(info.RMask == 0x00FF0000u && info.GMask == 0x0000FF00u && info.BMask == 0x000000FFu)) {
    r = info.RMask;
    g = info.GMask;
    b = info.BMask;
  }
  AllocateWithMasks(info.Width, info.Height, info.BitCount, r, g, b);

  if (info.BitCount <= 8) {
    // A colour count of 0 means the full table of the depth.
    const uint32_t full = 1u << info.BitCount;
    const uint32_t count = info.ColorCount == 0 ? full : std::min(info.ColorCount, full);
    TFPalette palette{};
    std::copy_n(info.Colors.begin(), count, palette.begin());
    SetPalette(palette);
  }

  if (info.Bits && bits_) std::memcpy(bits_, info.Bits, std::min(info.ImageSize, SizeBytes()));
}

}  // namespace corvelle
