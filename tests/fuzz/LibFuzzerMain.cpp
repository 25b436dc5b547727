// The entry libFuzzer calls: the one target linked into this program.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "tests/fuzz/FuzzTarget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const auto& targets = corvelle::fuzz::Targets();
  if (targets.size() != 1) {
    std::fprintf(stderr, "a fuzz program links exactly one target, this one has %zu\n", targets.size());
    std::abort();
  }
  targets.front().Run(data, size);
  return 0;
}
