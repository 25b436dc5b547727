// Filtered resampling of 8-bit buffers: the masks are scaled to the frame with it.
//
// The filter is data (a kernel and its radius); the taps and their integer weights are
// computed once per pass, in double precision, apart from the pixel loops.
#include <algorithm>
#include <cmath>
#include <numbers>
#include <string>

#include "base/Exceptions.h"
#include "imaging/FastDIB.h"
#include "imaging/Kernels.h"
#include "imaging/TransitionOps.h"

namespace corvelle {

double GaussianKernel(double t) {
  if (std::fabs(t) >= kGaussianRadius) return 0.0;
  return std::exp(-t * t / 2.0) / std::sqrt(2.0 * std::numbers::pi);
}

TResampleTaps GaussianTaps(int32_t sourceCount, int32_t destCount) {
  TResampleTaps taps;
  const size_t n = static_cast<size_t>(destCount);
  taps.First.resize(n);
  taps.Count.resize(n);
  taps.Offset.resize(n);
  taps.Total.resize(n);

  const double s = static_cast<double>(destCount) / static_cast<double>(sourceCount);
  const bool enlarging = s >= 1.0;
  // Shrinking widens the reach so that every source pixel still contributes.
  const double reach = enlarging ? kGaussianRadius : kGaussianRadius / s;
  const int64_t tapCount = 2 * static_cast<int64_t>(std::trunc(reach)) + 1;

  for (int32_t i = 0; i < destCount; ++i) {
    const size_t di = static_cast<size_t>(i);
    // Source position of the destination pixel's centre.
    const double c = static_cast<double>(i) / s - (1.0 - 1.0 / s) / 2.0;
    const int64_t k0 = static_cast<int64_t>(std::ceil(c - reach));
    // Taps outside the source are left out.
    const int64_t first = std::max<int64_t>(k0, 0);
    const int64_t last = std::min<int64_t>(k0 + tapCount - 1, static_cast<int64_t>(sourceCount) - 1);

    taps.Offset[di] = taps.Weights.size();
    taps.First[di] = static_cast<int32_t>(first);
    int64_t total = 0;
    for (int64_t k = first; k <= last; ++k) {
      const double t = c - static_cast<double>(k);
      const double weight =
          enlarging ? std::nearbyint(65536.0 * GaussianKernel(t)) : std::nearbyint(65536.0 * s * GaussianKernel(s * t));
      taps.Weights.push_back(static_cast<int32_t>(weight));
      total += static_cast<int64_t>(weight);
    }
    taps.Count[di] = static_cast<int32_t>(last >= first ? last - first + 1 : 0);
    taps.Total[di] = std::max<int64_t>(total, 1);
  }
  return taps;
}

namespace {

uint8_t Normalise(int64_t sum, int64_t total) {
  return static_cast<uint8_t>(std::clamp<int64_t>((sum + total / 2) / total, 0, 255));
}

}  // namespace

void ResampleGaussianReference(const TFastDIB& src, TFastDIB& dest) {
  const int32_t sw = src.Width(), sh = src.AbsHeight();
  const int32_t dw = dest.Width(), dh = dest.AbsHeight();

  // Horizontal pass: every source row into a temporary image of dest's width.
  TFastDIB temp;
  temp.Allocate(dw, sh, 8);
  const TResampleTaps across = GaussianTaps(sw, dw);
  for (int32_t y = 0; y < sh; ++y) {
    const uint8_t* in = src.Row(y);
    uint8_t* out = temp.Row(y);
    for (int32_t x = 0; x < dw; ++x) {
      const size_t xi = static_cast<size_t>(x);
      const int32_t* weight = across.Weights.data() + across.Offset[xi];
      int64_t sum = 0;
      for (int32_t j = 0; j < across.Count[xi]; ++j) sum += static_cast<int64_t>(weight[j]) * in[across.First[xi] + j];
      out[x] = Normalise(sum, across.Total[xi]);
    }
  }

  // Vertical pass: every column of the temporary image into dest.
  const TResampleTaps down = GaussianTaps(sh, dh);
  for (int32_t y = 0; y < dh; ++y) {
    const size_t yi = static_cast<size_t>(y);
    const int32_t* weight = down.Weights.data() + down.Offset[yi];
    uint8_t* out = dest.Row(y);
    for (int32_t x = 0; x < dw; ++x) {
      int64_t sum = 0;
      for (int32_t j = 0; j < down.Count[yi]; ++j)
        sum += static_cast<int64_t>(weight[j]) * temp.Row(down.First[yi] + j)[x];
      out[x] = Normalise(sum, down.Total[yi]);
    }
  }
}

void TFastDIB::Resample(TFastDIB& dest, int filter) const {
  if (filter != kGaussianFilter) throw Exception("Unknown resampling filter " + std::to_string(filter));
  if (Width() == 0 || AbsHeight() == 0 || dest.Width() == 0 || dest.AbsHeight() == 0) return;
  if (Bpp() != 8 || dest.Bpp() != 8) throw Exception("Resampling needs 8-bit buffers");
  Kernels().ResampleGaussian(*this, dest);
}

}  // namespace corvelle
