// libjpeg-turbo's own djpeg as the oracle of the decoder. A BMP that djpeg writes has the very
// layout of the decoder's bitmap (bottom-up, blue-green-red, rows padded to four bytes, a
// colour table at 8 bits), so the two can be compared byte for byte.
#pragma once

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "imaging/FastDIB.h"

namespace corvelle::testutil {

struct TBmpFile {
  int32_t Width = 0, Height = 0;
  uint16_t BitCount = 0;
  std::vector<TFColorQuad> Colors;
  std::vector<uint8_t> Pixels;
};

// Runs djpeg with `options` on a JPEG file and parses the BMP it writes to its standard output.
inline TBmpFile Djpeg(const std::string& options, const std::string& path) {
  const std::string command = "djpeg " + options + " -bmp '" + path + "' 2>/dev/null";
  TBmpFile bmp;
  FILE* pipe = popen(command.c_str(), "r");
  if (!pipe) {
    ADD_FAILURE() << "cannot run " << command;
    return bmp;
  }
  std::vector<uint8_t> d;
  uint8_t chunk[4096];
  for (size_t n; (n = std::fread(chunk, 1, sizeof chunk, pipe)) > 0;) d.insert(d.end(), chunk, chunk + n);
  const int status = pclose(pipe);
  // 2: finished with warnings, as for a truncated file.
  EXPECT_TRUE(WIFEXITED(status) && (WEXITSTATUS(status) == 0 || WEXITSTATUS(status) == 2)) << command;
  if (d.size() < 54 || d[0] != 'B' || d[1] != 'M') {
    ADD_FAILURE() << "djpeg wrote no BMP: " << command;
    return bmp;
  }
  const auto u32 = [&d](size_t at) {
    return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
  };
  const uint32_t pixelsAt = u32(10);
  bmp.Width = static_cast<int32_t>(u32(18));
  bmp.Height = static_cast<int32_t>(u32(22));
  bmp.BitCount = static_cast<uint16_t>(d[28] | d[29] << 8);
  for (size_t at = 14 + u32(14); at + 4 <= pixelsAt; at += 4)
    bmp.Colors.push_back(TFColorQuad{d[at], d[at + 1], d[at + 2], d[at + 3]});
  bmp.Pixels.assign(d.begin() + pixelsAt, d.end());
  return bmp;
}

}  // namespace corvelle::testutil
