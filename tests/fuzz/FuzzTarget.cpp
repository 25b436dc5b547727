/*
 * Collects the fuzz targets that static initializers register.
 */
#include "tests/fuzz/FuzzTarget.h"

namespace corvelle::fuzz {

std::vector<TFuzzTarget>& Targets() {
  // Built on first call, so whichever file's initializer runs first finds it ready.
  static std::vector<TFuzzTarget> targets;
  return targets;
}

bool RegisterTarget(const char* name, TFuzzFunction run) {
  Targets().push_back({name, run});
  return true;
}

}  // namespace corvelle::fuzz
