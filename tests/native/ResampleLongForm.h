// The Gaussian resampling (filter 11) written out in long form, straight from its
// definition and with no tap tables: the yardstick the implementation is checked against.
#pragma once

#include <cmath>
#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"

namespace corvelle::testutil {

using Plane = std::vector<std::vector<uint8_t>>;  // [storage row][column]

// One line.
inline std::vector<uint8_t> LongFormLine(const std::vector<uint8_t>& in, int nd) {
  const int ns = static_cast<int>(in.size());
  const double pi = std::acos(-1.0);
  auto g = [pi](double t) { return std::fabs(t) < 4 ? std::exp(-t * t / 2) / std::sqrt(2 * pi) : 0.0; };
  const double s = static_cast<double>(nd) / ns;
  const double w = s >= 1 ? 4.0 : 4.0 / s;
  const long long taps = 2 * static_cast<long long>(std::trunc(w)) + 1;
  std::vector<uint8_t> out(static_cast<size_t>(nd));
  for (int i = 0; i < nd; ++i) {
    const double c = i / s - (1 - 1 / s) / 2;
    const long long k0 = static_cast<long long>(std::ceil(c - w));
    long long total = 0, sum = 0;
    for (long long k = k0; k < k0 + taps; ++k) {
      if (k < 0 || k > ns - 1) continue;
      const long long weight = static_cast<long long>(s >= 1 ? std::nearbyint(65536 * g(c - k))
                                                             : std::nearbyint(65536 * s * g(s * (c - k))));
      total += weight;
      sum += weight * in[static_cast<size_t>(k)];
    }
    if (total < 1) total = 1;
    long long v = (sum + total / 2) / total;
    out[static_cast<size_t>(i)] = static_cast<uint8_t>(v < 0 ? 0 : v > 255 ? 255 : v);
  }
  return out;
}

// Rows first, into dest's width; then columns, into dest's height.
inline Plane LongForm(const Plane& src, int dw, int dh) {
  Plane across;
  for (const auto& row : src) across.push_back(LongFormLine(row, dw));
  Plane out(static_cast<size_t>(dh), std::vector<uint8_t>(static_cast<size_t>(dw)));
  for (int x = 0; x < dw; ++x) {
    std::vector<uint8_t> column;
    for (const auto& row : across) column.push_back(row[static_cast<size_t>(x)]);
    const auto down = LongFormLine(column, dh);
    for (int y = 0; y < dh; ++y) out[static_cast<size_t>(y)][static_cast<size_t>(x)] = down[static_cast<size_t>(y)];
  }
  return out;
}

// The pixels of an 8-bit buffer.
inline Plane ReadPlane(const TFastDIB& buffer) {
  Plane plane;
  for (int32_t y = 0; y < buffer.AbsHeight(); ++y) plane.emplace_back(buffer.Row(y), buffer.Row(y) + buffer.Width());
  return plane;
}

}  // namespace corvelle::testutil
