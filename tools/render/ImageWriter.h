// Image files of TFastDIB buffers: PNG through libpng, and BMP as the buffer's own storage.
#pragma once

#include <cstdint>
#include <filesystem>

#include "imaging/FastDIB.h"
#include "tools/render/Options.h"

namespace corvelle::render {

// Writes `image` to `path` in `format`. A 32-bit buffer becomes an RGB picture in PNG (the
// fourth byte is dropped) and its storage as it is in BMP (bottom-up, the fourth byte kept,
// as the format's reserved byte). An 8-bit buffer is written as grey with value = index, so
// mask level indices read back unchanged: an 8-bit grey PNG, or in BMP the storage with a
// palette in which entry i is grey i. Other depths raise Exception.
//
// The file is written under a temporary name in the same directory and renamed over `path`
// once complete, so `path` is never seen half-written. On failure the temporary is removed
// and Exception names the file and the reason.
void WriteImage(const std::filesystem::path& path, const TFastDIB& image, TImageFormat format);

}  // namespace corvelle::render
