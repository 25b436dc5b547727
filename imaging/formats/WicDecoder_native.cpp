// Natively there is no WIC: no extensions, nothing decoded.
#include "base/Exceptions.h"
#include "imaging/formats/WicDecoder.h"

namespace corvelle {

const std::vector<std::wstring>& WicExtensions() {
  static const std::vector<std::wstring> none;
  return none;
}

void DecodeWic(const uint8_t*, size_t, const std::wstring&, int64_t, TFastDIB&, int& orientation,
               const TDecodeControl&) {
  orientation = 1;
  throw Exception("No system decoders on this platform");
}

}  // namespace corvelle
