// A fuzz target is one function over the bytes of one input, defined in its own file with
//
//   CORVELLE_FUZZ_TARGET(jpeg_picture) { ... use data and size ... }
//
// The same file builds into a libFuzzer program of its own (make fuzz) and into the replay
// program that runs every stored input through every target (make test). A target catches
// the errors the program itself catches or reports (Exception); anything else that escapes,
// and whatever the sanitizers find, is a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace corvelle::fuzz {

using TFuzzFunction = void (*)(const uint8_t* data, size_t size);

struct TFuzzTarget {
  const char* Name;
  TFuzzFunction Run;
};

// Every target linked into this program, in the order of registration.
std::vector<TFuzzTarget>& Targets();
bool RegisterTarget(const char* name, TFuzzFunction run);

// The most bytes a decoded bitmap may take in a fuzz run, so that each input stays fast: inputs
// whose header declares more are skipped. The product's own limit is far larger and is tested
// on its own; here it would make every run with a hostile header cost a second.
inline constexpr int64_t kFuzzBitmapBytes = int64_t{1} << 20;

}  // namespace corvelle::fuzz

#define CORVELLE_FUZZ_TARGET(name)                                     \
  static void CorvelleFuzz_##name(const uint8_t* data, size_t size);   \
  [[maybe_unused]] static const bool corvelle_fuzz_registered_##name = \
      ::corvelle::fuzz::RegisterTarget(#name, CorvelleFuzz_##name);    \
  static void CorvelleFuzz_##name(const uint8_t* data, size_t size)
