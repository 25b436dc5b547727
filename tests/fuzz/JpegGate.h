// The fuzz runs' size gate for JPEG inputs: true when the header is readable and the bitmap it
// declares, at bytesPerPixel, fits kFuzzBitmapBytes. Inputs the decoder refuses pass, so that
// the refusal itself is fuzzed.
#pragma once

#include <cstddef>
#include <cstdint>

#include "base/Exceptions.h"
#include "imaging/formats/JpegDecoder.h"
#include "tests/fuzz/FuzzTarget.h"

namespace corvelle::fuzz {

inline bool JpegFitsFuzzRun(const uint8_t* data, size_t size, int64_t bytesPerPixel) {
  TJpegFriend header;
  try {
    header.LoadFromMemory(data, size);
  } catch (const Exception&) {
    return true;
  }
  return int64_t{header.Width()} * header.Height() * bytesPerPixel <= kFuzzBitmapBytes;
}

}  // namespace corvelle::fuzz
