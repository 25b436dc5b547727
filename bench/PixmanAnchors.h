// pixman's closest operations, drawn on our own buffers' storage. Each row's pixman body is
// written inside CORVELLE_PIXMAN_ANCHOR(...): without pixman (the Windows build of the
// benchmarks) the row has no pixman column.
#pragma once

#if !defined(CORVELLE_BENCH_PIXMAN)
#define CORVELLE_PIXMAN_ANCHOR(...) nullptr
#else
#define CORVELLE_PIXMAN_ANCHOR(...) __VA_ARGS__

#include <pixman.h>

#include <cmath>
#include <cstdint>

#include "imaging/FastDIB.h"

namespace corvelle::bench {

// A pixman image over a buffer's pixel storage (rows at the buffer's stride).
class TPixmanImage {
 public:
  TPixmanImage(TFastDIB& dib, pixman_format_code_t format)
      : image_(pixman_image_create_bits(format, dib.Width(), dib.AbsHeight(), reinterpret_cast<uint32_t*>(dib.Bits()),
                                        dib.Stride())) {}
  ~TPixmanImage() { pixman_image_unref(image_); }
  TPixmanImage(const TPixmanImage&) = delete;
  TPixmanImage& operator=(const TPixmanImage&) = delete;
  pixman_image_t* get() const { return image_; }

 private:
  pixman_image_t* image_;
};

// The transform of DrawRotoZoom about the destination's centre: pixman maps destination
// positions to source positions as the rotate-zoom does.
inline void SetRotoZoom(pixman_image_t* source, int32_t width, int32_t height, double angle, double zoom,
                        pixman_filter_t filter) {
  const double radians = angle * 3.14159265358979323846 / 180;
  const double c = std::cos(radians) / zoom / zoom, s = std::sin(radians);
  const double cx = width / 2, cy = height / 2;
  pixman_transform_t t;
  pixman_transform_init_identity(&t);
  t.matrix[0][0] = pixman_double_to_fixed(c);
  t.matrix[0][1] = pixman_double_to_fixed(-s);
  t.matrix[0][2] = pixman_double_to_fixed(cx - c * cx + s * cy);
  t.matrix[1][0] = pixman_double_to_fixed(s);
  t.matrix[1][1] = pixman_double_to_fixed(c);
  t.matrix[1][2] = pixman_double_to_fixed(cy - s * cx - c * cy);
  pixman_image_set_transform(source, &t);
  pixman_image_set_filter(source, filter, nullptr, 0);
}

// A scale of the whole source over the whole destination.
inline void SetScale(pixman_image_t* source, int32_t sw, int32_t sh, int32_t dw, int32_t dh) {
  pixman_transform_t t;
  pixman_transform_init_scale(&t, pixman_double_to_fixed(static_cast<double>(sw) / dw),
                              pixman_double_to_fixed(static_cast<double>(sh) / dh));
  pixman_image_set_transform(source, &t);
  pixman_image_set_repeat(source, PIXMAN_REPEAT_PAD);
}

inline void Composite(pixman_op_t op, pixman_image_t* source, pixman_image_t* mask, pixman_image_t* dest,
                      const TFastDIB& size) {
  pixman_image_composite32(op, source, mask, dest, 0, 0, 0, 0, 0, 0, size.Width(), size.AbsHeight());
}

}  // namespace corvelle::bench

#endif
