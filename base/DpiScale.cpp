#include "base/DpiScale.h"

namespace corvelle {

int32_t ScaleForDpi(int32_t value, int32_t dpi) {
  if (dpi <= 0) dpi = kDefaultDpi;
  if (dpi == kDefaultDpi) return value;
  const int64_t n = static_cast<int64_t>(value) * dpi;
  int64_t q = n / kDefaultDpi;
  int64_t r = n % kDefaultDpi;  // same sign as n
  if (r < 0) {
    r += kDefaultDpi;
    q -= 1;
  }
  // q is now the floor and r the remainder in 0 to 95.
  if (2 * r > kDefaultDpi || (2 * r == kDefaultDpi && (q & 1))) ++q;
  return static_cast<int32_t>(q);
}

}  // namespace corvelle
