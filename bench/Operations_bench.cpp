// The pixel operations one at a time, each against pixman's closest operation.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench/BenchTable.h"
#include "bench/Operations.h"
#include "bench/PixmanAnchors.h"
#include "imaging/MaskDissolve.h"
#include "imaging/PictureLoader.h"
#include "imaging/TransitionOps.h"
#include "imaging/formats/JpegDecoder.h"
#include "transitions/uEffects.h"

namespace corvelle::bench {
namespace {

// At 1.1, SetRotoZoom divides the cosine by the zoom twice and leaves the sine alone: at 45
// degrees the diagonal terms are 0.7071 / 1.21 = 0.584 and the others 0.707.
constexpr double kZoom = 1.1;  // the rotate-zooms' zoom divisor, as in the middle of a transition

// %g drops trailing zeros, so 0.5 gives "0.5" and 3.0 gives "3" in the row's label. Six
// significant digits with sign and exponent fit in 16 characters.
std::string Degrees(double angle) {
  char text[16];
  std::snprintf(text, sizeof text, "%g", angle);
  return text;
}

// The bodies run only after registration has returned, so they capture by value: the screen, the
// angle and the factors are copied into each. What stands before a body's state loop is set-up and
// is not timed.
void AddRotoZoom(const TScreen& screen, double angle, bool smooth) {
  const std::string label = std::string("rotate-zoom ") + (smooth ? "smooth " : "nearest ") + Degrees(angle) + " deg";
  // Worked out once at registration, so the timed loop holds no trigonometry.
  const TRotoZoomFactors f = RotoZoomFactors(static_cast<float>(angle), static_cast<float>(kZoom), 2);
  AddRow(
      "Operations", label, screen,
      [=](benchmark::State& state) {
        TFastDIB src, dest;
        MakeRandom(src, screen, 32, 1);
        MakeRandom(dest, screen, 32, 2);
        for (auto _ : state) src.DrawRotoZoom(dest, dest.Width() / 2, dest.Height() / 2, f.Sine, f.Cosine, smooth);
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        TFastDIB src, dest;
        MakeRandom(src, screen, 32, 1);
        MakeRandom(dest, screen, 32, 2);
        // These images draw straight on the storage of src and dest, with no copy. Declared after
        // the buffers, they are released before them.
        TPixmanImage in(src, PIXMAN_x8r8g8b8), out(dest, PIXMAN_x8r8g8b8);
        SetRotoZoom(in.get(), screen.Width, screen.Height, angle, kZoom,
                    smooth ? PIXMAN_FILTER_BILINEAR : PIXMAN_FILTER_NEAREST);
        // SRC overwrites the destination, so no pass depends on the one before. Positions that
        // fall outside the source read as zero, since no repeat mode is set.
        for (auto _ : state) Composite(PIXMAN_OP_SRC, in.get(), nullptr, out.get(), dest);
      }));
}

// The dissolve half-way through a transition of the default speed, along the largest mask.
void AddDissolve(const TScreen& screen) {
  AddRow(
      "Operations", "mask dissolve", screen,
      [=](benchmark::State& state) {
        TFastDIB dest, incoming, mask;
        MakeRandom(dest, screen, 32, 3);
        MakeRandom(incoming, screen, 32, 4);
        // The mask is resampled here, ahead of the loop, so the row times the dissolve alone.
        PreparedMask(screen, "swirl2", mask);
        const int32_t threshold = DissolveThreshold(50, 100);
        for (auto _ : state) MaskDissolve(dest, incoming, mask, 0, threshold);
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        TFastDIB dest, incoming, mask;
        MakeRandom(dest, screen, 32, 3);
        MakeRandom(incoming, screen, 32, 4);
        PreparedMask(screen, "swirl2", mask);
        TPixmanImage in(incoming, PIXMAN_x8r8g8b8), m(mask, PIXMAN_a8), out(dest, PIXMAN_x8r8g8b8);
        // OVER takes the mask's byte as a weight, incoming * m / 255 + dest * (1 - m / 255), where
        // the other body passes a threshold. The destination carries over, so it moves towards the
        // incoming picture with each pass.
        for (auto _ : state) Composite(PIXMAN_OP_OVER, in.get(), m.get(), out.get(), dest);
      }));
}

void AddCrossBlend(const TScreen& screen) {
  AddRow(
      "Operations", "cross blend", screen,
      [=](benchmark::State& state) {
        TFastDIB dest, a, b;
        MakeRandom(dest, screen, 32, 5);
        MakeRandom(a, screen, 32, 6);
        MakeRandom(b, screen, 32, 7);
        for (auto _ : state) dest.CrossBlend(a, b, 128);
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        // There is no second source here: OVER reads the destination, which stands in for b.
        TFastDIB dest, a, mask;
        MakeRandom(dest, screen, 32, 5);
        MakeRandom(a, screen, 32, 6);
        mask.Allocate(screen.Width, screen.Height, 8);
        // A constant weight of 128 / 255, about one half: 200 over 100 gives 150, and the next
        // pass, starting from that, gives 175.
        for (size_t i = 0; i < mask.SizeBytes(); ++i) mask.Bits()[i] = 128;
        TPixmanImage in(a, PIXMAN_x8r8g8b8), m(mask, PIXMAN_a8), out(dest, PIXMAN_x8r8g8b8);
        for (auto _ : state) Composite(PIXMAN_OP_OVER, in.get(), m.get(), out.get(), dest);
      }));
}

// A catalogue picture's size stretched to the screen.
void AddStretch(const TScreen& screen, int bpp) {
  const TScreen picture{1024, 768};
  AddRow(
      "Operations", "stretch 1024x768, " + std::to_string(bpp) + " bits", screen,
      [=](benchmark::State& state) {
        TFastDIB src, dest;
        MakeRandom(src, picture, bpp, 8);
        MakeRandom(dest, screen, bpp, 9);
        for (auto _ : state) src.StretchBilinear(dest);
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        TFastDIB src, dest;
        MakeRandom(src, picture, bpp, 8);
        MakeRandom(dest, screen, bpp, 9);
        const pixman_format_code_t format = bpp == 32 ? PIXMAN_x8r8g8b8 : PIXMAN_r8g8b8;
        TPixmanImage in(src, format), out(dest, format);
        // The transform maps destination to source, so the factors are source over destination:
        // for a 1920x1080 screen, 1024 / 1920 = 0.533 and 768 / 1080 = 0.711. SetScale leaves the
        // filter unset, hence the next line.
        SetScale(in.get(), picture.Width, picture.Height, screen.Width, screen.Height);
        pixman_image_set_filter(in.get(), PIXMAN_FILTER_BILINEAR, nullptr, 0);
        for (auto _ : state) Composite(PIXMAN_OP_SRC, in.get(), nullptr, out.get(), dest);
      }));
}

void AddCopyFrom(const TScreen& screen) {
  AddRow(
      "Operations", "CopyFrom", screen,
      [=](benchmark::State& state) {
        TFastDIB src, dest;
        MakeRandom(src, screen, 32, 10);
        MakeRandom(dest, screen, 32, 11);
        for (auto _ : state) dest.CopyFrom(src, true);
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        TFastDIB src, dest;
        MakeRandom(src, screen, 32, 10);
        MakeRandom(dest, screen, 32, 11);
        // pixman_blt counts strides in 32-bit words, not bytes: a row of 7680 bytes is passed as
        // 1920.
        for (auto _ : state)
          pixman_blt(reinterpret_cast<uint32_t*>(src.Bits()), reinterpret_cast<uint32_t*>(dest.Bits()),
                     src.Stride() / 4, dest.Stride() / 4, 32, 32, 0, 0, 0, 0, screen.Width, screen.Height);
      }));
}

// PrepareMask of the largest mask and of the smallest, to the screen.
void AddPrepareMask(const TScreen& screen, const char* name) {
  // The bodies keep only the pointer `name`, so it must outlive registration; the string literals
  // passed by AddOperations do.
  AddRow(
      "Operations", std::string("PrepareMask ") + name, screen,
      [=](benchmark::State& state) {
        TFastDIB dest;
        dest.Allocate(screen.Width, screen.Height, 32);
        TMaskEff effect;
        effect.Dest = &dest;
        LoadMaskImage(name, effect.MaskImage);
        // One call ahead of the loop keeps anything that only a first call does out of the timing.
        effect.PrepareMask();
        for (auto _ : state) effect.PrepareMask();
      },
      CORVELLE_PIXMAN_ANCHOR([=](benchmark::State& state) {
        TFastDIB image, mask;
        LoadMaskImage(name, image);
        mask.Allocate(screen.Width, screen.Height, 8);
        TPixmanImage in(image, PIXMAN_a8), out(mask, PIXMAN_a8);
        SetScale(in.get(), image.Width(), image.AbsHeight(), screen.Width, screen.Height);
        int count = 0;
        // The call allocates the filter table and stores its length in count. The scales are again
        // source over destination, and 4 subsample bits give 16 phases on each axis.
        pixman_fixed_t* params = pixman_filter_create_separable_convolution(
            &count, pixman_double_to_fixed(static_cast<double>(image.Width()) / screen.Width),
            pixman_double_to_fixed(static_cast<double>(image.AbsHeight()) / screen.Height), PIXMAN_KERNEL_GAUSSIAN,
            PIXMAN_KERNEL_GAUSSIAN, PIXMAN_KERNEL_IMPULSE, PIXMAN_KERNEL_IMPULSE, 4, 4);
        pixman_image_set_filter(in.get(), PIXMAN_FILTER_SEPARABLE_CONVOLUTION, params, count);
        // pixman_image_set_filter has copied the table, so it can go before the first composite.
        free(params);
        for (auto _ : state) Composite(PIXMAN_OP_SRC, in.get(), nullptr, out.get(), mask);
      }));
}

// Decoding a catalogue picture and stretching it to the screen, as the show does.
void AddLoadPicture(const TScreen& screen) {
  AddRow(
      "Operations", "LoadPicture (decode + stretch)", screen,
      [=](benchmark::State& state) {
        TJpegFriend decoder;
        TFastDIB decodeBuffer, dest;
        dest.Allocate(screen.Width, screen.Height, 32);
        int32_t index = 0;
        for (auto _ : state) {
          LoadPicture(index, dest, decoder, decodeBuffer);
          // Steps through the pictures and wraps to 0 after the last, so the time is a mean over
          // different pictures, not the cost of one.
          index = (index + 1) % PictureCount;
        }
      },
      nullptr);
}

}  // namespace

// The mask is allocated first because Resample gets its target size from it alone. Eight bits a
// pixel lets the dissolve's pixman body read the same buffer as a8.
void PreparedMask(const TScreen& screen, const char* name, TFastDIB& mask) {
  TFastDIB image;
  LoadMaskImage(name, image);
  mask.Allocate(screen.Width, screen.Height, 8);
  image.Resample(mask, kGaussianFilter);
}

// Registration order is row order: all the rows of one screen, then the next. Each screen gets
// sixteen, eight of them rotate-zooms (four angles, smooth before nearest).
void AddOperations() {
  for (const TScreen& screen : kScreens) {
    for (bool smooth : {true, false})
      for (double angle : {0.5, 3.0, 16.0, 45.0}) AddRotoZoom(screen, angle, smooth);
    AddDissolve(screen);
    AddCrossBlend(screen);
    AddStretch(screen, 32);
    AddStretch(screen, 24);
    AddCopyFrom(screen);
    AddPrepareMask(screen, "swirl2");
    AddPrepareMask(screen, "plasma");
    AddLoadPicture(screen);
  }
}

}  // namespace corvelle::bench
