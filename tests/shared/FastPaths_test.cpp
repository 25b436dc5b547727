// Every fast path of the pixel operations gives its reference's bytes exactly: seeded random
// pictures of awkward sizes, every destination filled with random bytes first (so that the
// pixels and padding bytes an operation leaves alone are checked too), each case drawn once
// with the references and once with each fast set, and every storage byte compared.
//
// Built into the native and the Windows tests, so the Windows build's fast paths are checked
// under Wine too.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <limits>
#include <memory>
#include <numbers>
#include <sstream>
#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/FillPicture.h"
#include "imaging/Kernels.h"
#include "imaging/MaskDissolve.h"
#include "imaging/MotionFrame.h"
#include "imaging/TransitionOps.h"
#include "tests/shared/TestImages.h"
#include "transitions/uEffects.h"

namespace corvelle {

void PrintTo(TKernelSet set, std::ostream* os) {
  *os << KernelSetName(set);
}

namespace {

using testutil::FillRandom;

void MakeRandom(TFastDIB& dib, int32_t width, int32_t height, int bpp, uint32_t seed) {
  dib.Allocate(width, height, bpp);
  FillRandom(dib, seed);
}

// Empty when the two buffers hold the same bytes; else where they first differ.
std::string Difference(const TFastDIB& expected, const TFastDIB& actual) {
  if (expected.SizeBytes() != actual.SizeBytes()) return "different sizes";
  for (size_t i = 0; i < expected.SizeBytes(); ++i)
    if (expected.Bits()[i] != actual.Bits()[i]) {
      std::ostringstream out;
      const size_t stride = static_cast<size_t>(expected.Stride());
      out << "storage row " << i / stride << ", byte " << i % stride << ": expected " << int{expected.Bits()[i]}
          << ", got " << int{actual.Bits()[i]};
      return out.str();
    }
  return "";
}

// Empty when every padding byte of dib still holds what `before` held.
std::string PaddingChanged(const TFastDIB& before, const TFastDIB& dib) {
  const size_t used = (static_cast<size_t>(dib.Width()) * dib.Bpp() + 7) / 8;
  for (int32_t y = 0; y < dib.AbsHeight(); ++y)
    for (size_t i = used; i < static_cast<size_t>(dib.Stride()); ++i)
      if (before.Row(y)[i] != dib.Row(y)[i])
        return "padding byte " + std::to_string(i) + " of row " + std::to_string(y);
  return "";
}

// Runs `draw` on a copy of `start` with the references and on another with `set`, and
// compares the two results byte for byte (and checks that the padding bytes of rows are left
// alone, unless the operation copies them). After a first failure the rest of the test's
// cases are skipped, so that one fault does not report thousands of times.
void ExpectSameAsReference(TKernelSet set, const TFastDIB& start, const std::function<void(TFastDIB&)>& draw,
                           bool keepsPadding = true) {
  if (testing::Test::HasFailure()) return;
  TFastDIB expected, actual;
  expected.CopyFrom(start, true);
  actual.CopyFrom(start, true);
  {
    TKernelScope scope(TKernelSet::Reference);
    draw(expected);
  }
  {
    TKernelScope scope(set);
    draw(actual);
  }
  ASSERT_EQ(Difference(expected, actual), "");
  if (keepsPadding) {
    ASSERT_EQ(PaddingChanged(start, expected), "");
  }
}

std::vector<TKernelSet> FastSets() {
  std::vector<TKernelSet> sets;
  for (TKernelSet set : SupportedKernelSets())
    if (set != TKernelSet::Reference) sets.push_back(set);
  return sets;
}

std::string SetName(const testing::TestParamInfo<TKernelSet>& info) {
  return KernelSetName(info.param);
}

// Pools that split rows into 1, 2, 3 and 7 bands and into one band a row, on one thread (the
// bands in turn) and on several at once.
struct TPoolCase {
  int Threads, Bands;
};
constexpr TPoolCase kPoolCases[] = {{1, 1}, {2, 2}, {1, 3}, {3, 7}, {4, 1 << 30}, {4, 0}};
std::vector<std::unique_ptr<TBandPool>>& Pools() {
  static std::vector<std::unique_ptr<TBandPool>> pools = [] {
    std::vector<std::unique_ptr<TBandPool>> made;
    for (const TPoolCase& c : kPoolCases) made.push_back(std::make_unique<TBandPool>(c.Threads, c.Bands));
    return made;
  }();
  return pools;
}
std::string PoolName(size_t i) {
  const TPoolCase& c = kPoolCases[i];
  return std::to_string(c.Threads) + " threads, " +
         (c.Bands == 0         ? std::string("bands of the pool's choice")
          : c.Bands == 1 << 30 ? std::string("a band a row")
                               : std::to_string(c.Bands) + " bands");
}

// ---- the table itself ---------------------------------------------------------------------

TEST(KernelTable, StartsWithTheBestSetAndCanBeForcedToTheReferences) {
  EXPECT_EQ(Kernels().Set, BestKernelSet());
  EXPECT_EQ(SupportedKernelSets().front(), TKernelSet::Reference);
#if defined(__x86_64__) || defined(_M_X64)
  EXPECT_TRUE(KernelSetSupported(TKernelSet::Sse2));
  // The run-time library's own test of the processor and the operating system agrees, on
  // Windows too.
  __builtin_cpu_init();
  EXPECT_EQ(KernelSetSupported(TKernelSet::Avx2), __builtin_cpu_supports("avx2") != 0);
#endif
  UseKernelSet(TKernelSet::Reference);
  EXPECT_EQ(Kernels().Set, TKernelSet::Reference);
  EXPECT_EQ(Kernels().StretchBilinear, KernelsOf(TKernelSet::Reference).StretchBilinear);
  UseKernelSet(BestKernelSet());
  EXPECT_EQ(Kernels().Set, BestKernelSet());
  {
    TKernelScope scope(TKernelSet::Reference);
    EXPECT_EQ(Kernels().Set, TKernelSet::Reference);
    EXPECT_EQ(Kernels().MaskDissolve, KernelsOf(TKernelSet::Reference).MaskDissolve);
  }
  EXPECT_EQ(Kernels().Set, BestKernelSet());
}

TEST(KernelTable, AnUnsupportedSetIsRefusedAndNothingChanges) {
  for (TKernelSet set : {TKernelSet::Sse2, TKernelSet::Avx2}) {
    if (KernelSetSupported(set)) continue;
    EXPECT_THROW(UseKernelSet(set), Exception);
    EXPECT_EQ(Kernels().Set, BestKernelSet());
  }
}

class FastPaths : public testing::TestWithParam<TKernelSet> {};
GTEST_ALLOW_UNINSTANTIATED_PARAMETERIZED_TEST(FastPaths);

// ---- DrawRotoZoom ---------------------------------------------------------------------------

struct TSize {
  int32_t w, h;
};
struct TSizes {
  TSize src, dest;
};

const TSizes kRotoZoomSizes[] = {
    {{1, 1}, {1, 1}},     {{1, 1}, {5, 3}},     {{2, 2}, {2, 2}},       {{3, 7}, {9, 4}},      {{17, 13}, {16, 16}},
    {{31, 33}, {37, 29}}, {{64, 48}, {61, 50}}, {{100, 75}, {128, 96}}, {{129, 65}, {33, 97}}, {{2, 300}, {45, 5}},
};
const double kAngles[] = {0, 0.01, 0.5, 3, 16, 45, 90, 180, -0.01, -7, -135};
const double kZooms[] = {0.5, 0.8, 1, 1.3, 2};

int32_t Factor(double value) {
  return static_cast<int32_t>(std::nearbyint(value));
}

TEST_P(FastPaths, RotoZoomMatchesTheReferenceAtEveryAngleAndZoom) {
  uint32_t seed = 1;
  for (const TSizes& sizes : kRotoZoomSizes) {
    TFastDIB src, dest;
    MakeRandom(src, sizes.src.w, sizes.src.h, 32, seed++);
    MakeRandom(dest, sizes.dest.w, sizes.dest.h, 32, seed++);
    for (double angle : kAngles)
      for (double zoom : kZooms)
        for (bool smooth : {false, true}) {
          const double radians = angle * std::numbers::pi / 180;
          const int32_t sine = Factor(std::sin(radians) * 65536),
                        cosine = Factor(std::cos(radians) * 65536 / zoom / zoom);
          SCOPED_TRACE(testing::Message()
                       << sizes.src.w << "x" << sizes.src.h << " into " << sizes.dest.w << "x" << sizes.dest.h << ", "
                       << angle << " degrees, zoom " << zoom << (smooth ? ", smooth" : ", nearest"));
          ExpectSameAsReference(GetParam(), dest, [&](TFastDIB& out) {
            src.DrawRotoZoom(out, out.Width() / 2, out.Height() / 2, sine, cosine, smooth);
          });
        }
  }
}

// Centres off the picture and factors far beyond any zoom: rows that wrap around 2^32 once,
// or so often that the per-pixel test takes over.
TEST_P(FastPaths, RotoZoomMatchesTheReferenceWithWrappingArithmetic) {
  TFastDIB src, dest;
  MakeRandom(src, 13, 11, 32, 7);
  MakeRandom(dest, 19, 9, 32, 8);
  const int32_t values[] = {INT32_MIN, INT32_MIN + 1, -65536 * 3, -70000,        -1,      0,
                            1,         12345,         65536,      65536 * 7 + 3, 1 << 28, INT32_MAX};
  const std::pair<int32_t, int32_t> centres[] = {
      {INT32_MIN, INT32_MAX}, {-5, 8}, {0, 0}, {9, 4}, {8, -5}, {40000, -40000}, {INT32_MAX, INT32_MIN}};
  for (int32_t sine : values)
    for (int32_t cosine : values)
      for (const auto& centre : centres)
        for (bool smooth : {false, true}) {
          const int32_t cx = centre.first, cy = centre.second;
          SCOPED_TRACE(testing::Message() << "sine " << sine << ", cosine " << cosine << ", centre " << cx << "," << cy
                                          << (smooth ? ", smooth" : ", nearest"));
          ExpectSameAsReference(GetParam(), dest,
                                [&](TFastDIB& out) { src.DrawRotoZoom(out, cx, cy, sine, cosine, smooth); });
        }
}

// A buffer drawn into itself reads back what the same draw has written.
TEST_P(FastPaths, RotoZoomIntoItselfMatchesTheReference) {
  TFastDIB start;
  MakeRandom(start, 23, 17, 32, 9);
  for (bool smooth : {false, true})
    ExpectSameAsReference(GetParam(), start,
                          [&](TFastDIB& out) { out.DrawRotoZoom(out, 11, 8, 20000, 50000, smooth); });
}

// ---- StretchBilinear ------------------------------------------------------------------------

const TSizes kStretchSizes[] = {
    {{1, 1}, {1, 1}},     {{1, 1}, {7, 5}},      {{5, 3}, {1, 1}},      {{2, 2}, {3, 3}},      {{3, 5}, {17, 9}},
    {{7, 7}, {7, 7}},     {{37, 23}, {101, 57}}, {{64, 48}, {160, 90}}, {{160, 90}, {64, 48}}, {{33, 17}, {250, 3}},
    {{250, 3}, {33, 17}}, {{5, 300}, {7, 2}},    {{2, 1}, {9, 1}},      {{4, 4}, {13, 6}},
};

TEST_P(FastPaths, StretchMatchesTheReferenceAtBothDepths) {
  uint32_t seed = 100;
  for (int bpp : {24, 32})
    for (const TSizes& sizes : kStretchSizes) {
      SCOPED_TRACE(testing::Message() << sizes.src.w << "x" << sizes.src.h << " into " << sizes.dest.w << "x"
                                      << sizes.dest.h << " at " << bpp << " bits");
      TFastDIB src, dest;
      MakeRandom(src, sizes.src.w, sizes.src.h, bpp, seed++);
      MakeRandom(dest, sizes.dest.w, sizes.dest.h, bpp, seed++);
      ExpectSameAsReference(GetParam(), dest, [&](TFastDIB& out) { src.StretchBilinear(out); });
    }
}

// The catalogue pictures' size onto common screens, and the preview's shrink.
TEST_P(FastPaths, StretchMatchesTheReferenceFromThePictureSize) {
  const TSize screens[] = {{1366, 768}, {1280, 1024}, {152, 112}};
  for (int bpp : {24, 32})
    for (const TSize& screen : screens) {
      SCOPED_TRACE(testing::Message() << "1024x768 into " << screen.w << "x" << screen.h << " at " << bpp << " bits");
      TFastDIB src, dest;
      MakeRandom(src, 1024, 768, bpp, 200);
      MakeRandom(dest, screen.w, screen.h, bpp, 201);
      ExpectSameAsReference(GetParam(), dest, [&](TFastDIB& out) { src.StretchBilinear(out); });
    }
}

// ---- Resample -------------------------------------------------------------------------------

const TSizes kResampleSizes[] = {
    {{1, 1}, {1, 1}},     {{1, 1}, {7, 5}},         {{5, 5}, {5, 5}},     {{3, 2}, {17, 9}},
    {{74, 73}, {61, 90}}, {{64, 64}, {320, 200}},   {{31, 13}, {2, 1}},   {{666, 523}, {320, 200}},
    {{17, 33}, {40, 16}}, {{256, 256}, {100, 301}}, {{16, 16}, {16, 16}}, {{33, 1}, {1, 47}},
};

TEST_P(FastPaths, ResampleMatchesTheReferenceEnlargingAndShrinking) {
  uint32_t seed = 300;
  for (const TSizes& sizes : kResampleSizes) {
    SCOPED_TRACE(testing::Message() << sizes.src.w << "x" << sizes.src.h << " into " << sizes.dest.w << "x"
                                    << sizes.dest.h);
    TFastDIB src, dest;
    MakeRandom(src, sizes.src.w, sizes.src.h, 8, seed++);
    MakeRandom(dest, sizes.dest.w, sizes.dest.h, 8, seed++);
    ExpectSameAsReference(GetParam(), dest, [&](TFastDIB& out) { src.Resample(out, 11); });
  }
}

// ---- CrossBlend -----------------------------------------------------------------------------

TEST_P(FastPaths, CrossBlendMatchesTheReferenceForEveryWeight) {
  const TSize sizes[] = {{1, 1}, {3, 2}, {5, 7}, {17, 3}, {64, 9}};
  uint32_t seed = 400;
  for (int bpp : {32, 24, 8})
    for (const TSize& size : sizes) {
      TFastDIB a, b, dest;
      MakeRandom(a, size.w, size.h, bpp, seed++);
      MakeRandom(b, size.w, size.h, bpp, seed++);
      MakeRandom(dest, size.w, size.h, bpp, seed++);
      std::vector<int32_t> weights;
      for (int32_t w = 0; w <= 256; ++w) weights.push_back(w);
      // Outside the documented range: the reference's arithmetic all the same.
      for (int32_t w : {-1, -256, 257, 1000, INT32_MIN, INT32_MAX}) weights.push_back(w);
      for (int32_t weight : weights) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " at " << bpp << " bits, weight " << weight);
        ExpectSameAsReference(GetParam(), dest, [&](TFastDIB& out) { out.CrossBlend(a, b, weight); });
      }
    }
}

TEST_P(FastPaths, CrossBlendIntoOneOfItsSourcesMatchesTheReference) {
  TFastDIB start, other;
  MakeRandom(start, 21, 5, 32, 450);
  MakeRandom(other, 21, 5, 32, 451);
  ExpectSameAsReference(GetParam(), start, [&](TFastDIB& out) { out.CrossBlend(out, other, 77); });
  ExpectSameAsReference(GetParam(), start, [&](TFastDIB& out) { out.CrossBlend(other, out, 179); });
}

// ---- the mask dissolve ----------------------------------------------------------------------

enum class TMaskKind { Random, Ramp, Blocks };

void MakeMask(TFastDIB& mask, int32_t w, int32_t h, TMaskKind kind, uint32_t seed) {
  MakeRandom(mask, w, h, 8, seed);  // padding random as well
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      uint8_t& value = mask.Row(y)[x];
      if (kind == TMaskKind::Ramp) value = static_cast<uint8_t>((x * 7 + y * 3) % 256);
      // Runs of one value over whole groups of pixels: the groups that are copied outright or
      // left alone without arithmetic.
      if (kind == TMaskKind::Blocks) value = static_cast<uint8_t>(((x / 16 + y) * 37) % 256);
    }
}

TEST_P(FastPaths, DissolveMatchesTheReferenceForEveryThresholdAndDirection) {
  const TSize sizes[] = {{1, 1}, {3, 2}, {15, 1}, {16, 2}, {17, 3}, {33, 5}, {64, 9}, {100, 7}};
  std::vector<int32_t> thresholds;
  for (int32_t a = -40; a <= 260; ++a) thresholds.push_back(a);
  for (int32_t a : {1000, INT32_MAX - 31, INT32_MAX, INT32_MIN}) thresholds.push_back(a);
  // The lowest level drawn, taken in turn with the thresholds (a prime count, so that each
  // meets thresholds below, at and above it): none, some, all levels left alone.
  const int32_t fromLevels[] = {0, 1, 37, 128, 200, 255, 256, 300, -5, 16, 129};
  const size_t fromCount = std::size(fromLevels);
  uint32_t seed = 500;
  for (const TSize& size : sizes)
    for (TMaskKind kind : {TMaskKind::Random, TMaskKind::Ramp, TMaskKind::Blocks}) {
      TFastDIB dest, incoming, mask;
      MakeRandom(dest, size.w, size.h, 32, seed++);
      MakeRandom(incoming, size.w, size.h, 32, seed++);
      MakeMask(mask, size.w, size.h, kind, seed++);
      for (uint8_t maskXor : {uint8_t{0}, uint8_t{255}, uint8_t{0x5A}})
        for (size_t i = 0; i < thresholds.size(); ++i) {
          const int32_t threshold = thresholds[i];
          for (int32_t from : {int32_t{0}, fromLevels[(i + maskXor) % fromCount]}) {
            SCOPED_TRACE(testing::Message()
                         << size.w << "x" << size.h << ", mask kind " << static_cast<int>(kind) << ", xor "
                         << int{maskXor} << ", threshold " << threshold << ", from level " << from);
            ExpectSameAsReference(GetParam(), dest, [&](TFastDIB& out) {
              MaskDissolve(out, incoming, mask, maskXor, threshold, nullptr, from);
            });
          }
        }
    }
}

// The dissolve from a level leaves the pixels below it as they were and draws every other one
// as the whole dissolve draws it.
TEST(Dissolve, FromALevelDrawsOnlyTheLevelsFromIt) {
  TKernelScope scope(TKernelSet::Reference);
  TFastDIB start, incoming, mask;
  MakeRandom(start, 23, 7, 32, 520);
  MakeRandom(incoming, 23, 7, 32, 521);
  MakeMask(mask, 23, 7, TMaskKind::Ramp, 522);
  const struct { int32_t threshold, from; } cases[] = {{100, 0}, {100, 90}, {100, 140}, {300, 256}, {50, 200}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "threshold " << c.threshold << ", from level " << c.from);
    TFastDIB whole, from;
    whole.CopyFrom(start, true);
    from.CopyFrom(start, true);
    MaskDissolve(whole, incoming, mask, 0x5A, c.threshold);
    MaskDissolve(from, incoming, mask, 0x5A, c.threshold, nullptr, c.from);
    for (int32_t y = 0; y < 7; ++y)
      for (int32_t x = 0; x < 23; ++x) {
        const TFastDIB& expected = (mask.Row(y)[x] ^ 0x5A) >= c.from ? whole : start;
        ASSERT_EQ(std::memcmp(from.Row(y) + 4 * x, expected.Row(y) + 4 * x, 4), 0) << x << "," << y;
      }
  }
}

// ---- The motion frame of the mask transition ------------------------------------------------

// DrawRotoZoom limited by the mask's levels: the spans of admitted pixels cut into the runs.
TEST_P(FastPaths, MaskedRotoZoomMatchesTheReference) {
  const TSizes sizes[] = {{{1, 1}, {1, 1}}, {{17, 13}, {16, 16}}, {{64, 48}, {61, 50}}, {{100, 75}, {100, 75}}};
  const std::pair<int32_t, int32_t> levels[] = {{0, 256}, {0, 0}, {40, 90}, {-32, 20}, {200, 288}, {255, 256}};
  uint32_t seed = 800;
  for (const TSizes& size : sizes)
    for (TMaskKind kind : {TMaskKind::Random, TMaskKind::Ramp, TMaskKind::Blocks}) {
      TFastDIB src, dest, mask;
      MakeRandom(src, size.src.w, size.src.h, 32, seed++);
      MakeRandom(dest, size.dest.w, size.dest.h, 32, seed++);
      MakeMask(mask, size.dest.w, size.dest.h, kind, seed++);
      for (double angle : {0.0, 3.0, 16.0, -135.0})
        for (bool smooth : {false, true})
          for (uint8_t maskXor : {uint8_t{0}, uint8_t{255}})
            for (const auto& level : levels) {
              const int32_t low = level.first, high = level.second;
              const double radians = angle * std::numbers::pi / 180;
              const TRotoZoomCall call{size.dest.w / 2, size.dest.h / 2, Factor(std::sin(radians) * 65536),
                                       Factor(std::cos(radians) * 65536 / 1.2 / 1.2), smooth};
              SCOPED_TRACE(testing::Message()
                           << size.dest.w << "x" << size.dest.h << ", mask kind " << static_cast<int>(kind) << ", "
                           << angle << " degrees, levels " << low << ".." << high << ", xor " << int{maskXor}
                           << (smooth ? ", smooth" : ", nearest"));
              ExpectSameAsReference(GetParam(), dest, [&](TFastDIB& out) {
                DrawRotoZoomMasked(src, out, call, {&mask, maskXor, low, high});
              });
            }
    }
}

// A random picture whose fourth bytes are all `alpha`, as the show's pictures are (0).
void MakePicture(TFastDIB& dib, int32_t w, int32_t h, uint32_t seed, int alpha) {
  MakeRandom(dib, w, h, 32, seed);
  if (alpha == -1) return;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) dib.Row(y)[4 * x + 3] = static_cast<uint8_t>(alpha);
}

// The fourth bytes of a transition's pictures other than one value for all (MakePicture's
// alpha) or random (-1): Source's and Dest's all 77, Target's all 78.
constexpr int kTargetApart = -2;

// Every frame of one mask transition with motion, as drawn (the last one included), in the
// bands of `pool` when given. From frame `resizedFrom` on (0: never) the outgoing picture is
// one of another size, which the fused frame leaves to the unfused one.
std::vector<std::vector<uint8_t>> TransitionFrames(TKernelSet set, int speed, int mask, bool reversed, bool smooth,
                                                   int alpha, int resizedFrom = 0, TBandPool* pool = nullptr) {
  TKernelScope scope(set);
  TFastDIB source, target, dest;
  MakePicture(source, 61, 37, 900, alpha == kTargetApart ? 77 : alpha);
  MakePicture(target, 61, 37, 901, alpha == kTargetApart ? 78 : alpha);
  MakePicture(dest, 61, 37, 902, alpha == kTargetApart ? 77 : alpha);
  TMaskEff effect(&dest, &source, &target);
  effect.Bands = pool;
  effect.SetDirection(reversed);
  effect.Rotozoom = true;
  effect.Smooth = smooth;
  effect.MaskName = kMaskNames[static_cast<size_t>(mask)];
  effect.SetFrames(MaskFrameCount(speed));
  struct TRecorder {
    const TFastDIB& Dest;
    std::vector<std::vector<uint8_t>> Frames;
  } recorder{dest, {}};
  effect.OnFrameDrawn = TNotifyEvent::Of(
      [](void* r, TObject*) {
        auto& rec = *static_cast<TRecorder*>(r);
        rec.Frames.emplace_back(rec.Dest.Bits(), rec.Dest.Bits() + rec.Dest.SizeBytes());
      },
      &recorder);
  effect.Start();
  for (int tick = 0; tick < 400 && effect.Timer->Enabled(); ++tick) {
    if (tick + 1 == resizedFrom) MakePicture(source, 62, 37, 903, alpha);
    effect.Step();
  }
  return std::move(recorder.Frames);
}

// Whole transitions: every frame of the fast motion frame equals the references' at every
// speed, with every mask, in both directions, with and without smoothing; with fourth bytes
// that differ (within a picture, or the incoming picture's from the others') the unfused
// frame is drawn, and equal as well.
TEST_P(FastPaths, WholeMaskTransitionsWithMotionMatchTheReferenceFrameForFrame) {
  for (int speed = 0; speed <= 10; ++speed)
    for (int mask = 0; mask < static_cast<int>(kMaskNames.size()); ++mask)
      for (bool reversed : {false, true})
        for (bool smooth : {false, true})
          for (int alpha : {0, 77, -1, kTargetApart}) {
            if (alpha != 0 && (speed % 5 != 0 || mask != 0)) continue;
            SCOPED_TRACE(testing::Message() << "speed " << speed << ", mask " << kMaskNames[static_cast<size_t>(mask)]
                                            << (reversed ? ", reversed" : "") << (smooth ? ", smooth" : ", nearest")
                                            << ", fourth bytes " << alpha);
            const auto expected = TransitionFrames(TKernelSet::Reference, speed, mask, reversed, smooth, alpha);
            const auto actual = TransitionFrames(GetParam(), speed, mask, reversed, smooth, alpha);
            ASSERT_EQ(expected.size(), static_cast<size_t>(MaskFrameCount(speed)));
            ASSERT_EQ(actual.size(), expected.size());
            for (size_t k = 0; k < expected.size(); ++k) ASSERT_TRUE(actual[k] == expected[k]) << "frame " << k + 1;
          }
}

// A transition that has to leave the fused frame part-way goes on exactly as the references'.
TEST_P(FastPaths, AMaskTransitionThatLeavesTheFusedFramePartWayMatchesTheReference) {
  for (int mask = 0; mask < static_cast<int>(kMaskNames.size()); ++mask)
    for (int from : {2, 20, 60}) {
      SCOPED_TRACE(testing::Message() << "mask " << kMaskNames[static_cast<size_t>(mask)]
                                      << ", outgoing picture resized from frame " << from);
      const auto expected = TransitionFrames(TKernelSet::Reference, 5, mask, mask % 2 == 1, true, 0, from);
      const auto actual = TransitionFrames(GetParam(), 5, mask, mask % 2 == 1, true, 0, from);
      ASSERT_EQ(actual.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k) ASSERT_TRUE(actual[k] == expected[k]) << "frame " << k + 1;
      const auto banded = TransitionFrames(GetParam(), 5, mask, mask % 2 == 1, true, 0, from, Pools()[3].get());
      ASSERT_EQ(banded.size(), expected.size());
      for (size_t k = 0; k < expected.size(); ++k)
        ASSERT_TRUE(banded[k] == expected[k]) << "frame " << k + 1 << " in bands";
    }
}

// ---- CopyRect and CopyFrom ------------------------------------------------------------------

struct TCopyCase {
  int32_t dx, dy, w, h, sx, sy;
};

TEST_P(FastPaths, CopyRectMatchesTheReferenceBetweenBuffersAndWithinOne) {
  const TCopyCase cases[] = {{0, 0, 19, 11, 0, 0},  {0, 0, 100, 100, 0, 0}, {3, 2, 5, 4, 1, 6},
                             {-4, -3, 10, 9, 2, 1}, {5, 1, 30, 30, -2, -7}, {18, 10, 1, 1, 0, 0},
                             {0, 1, 19, 10, 0, 0},  {0, 0, 19, 10, 0, 1},   {2, 0, 15, 11, 0, 0},
                             {25, 0, 3, 3, 0, 0},   {0, 0, 0, 5, 0, 0}};
  uint32_t seed = 600;
  for (int bpp : {32, 24, 8})
    for (const TCopyCase& c : cases) {
      SCOPED_TRACE(testing::Message() << bpp << " bits, rectangle " << c.dx << "," << c.dy << " " << c.w << "x" << c.h
                                      << " from " << c.sx << "," << c.sy);
      TFastDIB src, dest;
      MakeRandom(src, 19, 11, bpp, seed++);
      MakeRandom(dest, 17, 13, bpp, seed++);
      ExpectSameAsReference(GetParam(), dest,
                            [&](TFastDIB& out) { out.CopyRect(src, c.dx, c.dy, c.w, c.h, c.sx, c.sy); });
      // Within one buffer, overlapping rows are copied in the reference's order.
      ExpectSameAsReference(GetParam(), src,
                            [&](TFastDIB& out) { out.CopyRect(out, c.dx, c.dy, c.w, c.h, c.sx, c.sy); });
    }
}

TEST_P(FastPaths, CopyFromMatchesTheReference) {
  TFastDIB src, dest;
  MakeRandom(src, 37, 5, 24, 700);
  MakeRandom(dest, 37, 5, 24, 701);
  ExpectSameAsReference(
      GetParam(), dest, [&](TFastDIB& out) { out.CopyFrom(src, true); }, false);
}

INSTANTIATE_TEST_SUITE_P(Sets, FastPaths, testing::ValuesIn(FastSets()), SetName);

// ---- Bands ----------------------------------------------------------------------------------

// Every operation that draws in bands gives, with every set and in every split of its rows,
// the bytes of the references drawn in one piece: a band boundary never changes a byte.
class Bands : public testing::TestWithParam<TKernelSet> {};

// Runs `draw` on a copy of `start` with the references in one piece and with the set in each
// pool's bands, and compares every storage byte.
void ExpectSameInBands(TKernelSet set, const TFastDIB& start, const std::function<void(TFastDIB&, TBandPool*)>& draw) {
  if (testing::Test::HasFailure()) return;
  TFastDIB expected;
  expected.CopyFrom(start, true);
  {
    TKernelScope scope(TKernelSet::Reference);
    draw(expected, nullptr);
  }
  for (size_t i = 0; i < Pools().size(); ++i) {
    SCOPED_TRACE(PoolName(i));
    TFastDIB actual;
    actual.CopyFrom(start, true);
    {
      TKernelScope scope(set);
      draw(actual, Pools()[i].get());
    }
    ASSERT_EQ(Difference(expected, actual), "");
  }
}

// Odd sizes: one row, two, a prime count, fewer rows than bands, more rows than a tile.
const TSize kBandSizes[] = {{1, 1}, {5, 2}, {3, 7}, {17, 13}, {61, 37}, {33, 101}};

TEST_P(Bands, RotoZoomInBandsMatchesTheReference) {
  uint32_t seed = 1000;
  for (const TSize& size : kBandSizes) {
    TFastDIB src, dest;
    MakeRandom(src, size.w + 3, size.h + 1, 32, seed++);
    MakeRandom(dest, size.w, size.h, 32, seed++);
    for (double angle : {0.0, 3.0, 45.0, -135.0})
      for (bool smooth : {false, true}) {
        SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << ", " << angle << " degrees"
                                        << (smooth ? ", smooth" : ", nearest"));
        const double radians = angle * std::numbers::pi / 180;
        const int32_t sine = Factor(std::sin(radians) * 65536), cosine = Factor(std::cos(radians) * 65536 / 1.3);
        ExpectSameInBands(GetParam(), dest, [&](TFastDIB& out, TBandPool* pool) {
          src.DrawRotoZoom(out, out.Width() / 2, out.Height() / 2, sine, cosine, smooth, pool);
        });
      }
  }
  // Into itself: in one piece whatever the pool, since rows read rows drawn before them.
  TFastDIB start;
  MakeRandom(start, 23, 17, 32, 1100);
  ExpectSameInBands(GetParam(), start,
                    [&](TFastDIB& out, TBandPool* pool) { out.DrawRotoZoom(out, 11, 8, 20000, 50000, true, pool); });
}

TEST_P(Bands, MaskedRotoZoomInBandsMatchesTheReference) {
  uint32_t seed = 1200;
  for (const TSize& size : kBandSizes)
    for (bool smooth : {false, true}) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << (smooth ? ", smooth" : ", nearest"));
      TFastDIB src, dest, mask;
      MakeRandom(src, size.w, size.h, 32, seed++);
      MakeRandom(dest, size.w, size.h, 32, seed++);
      MakeMask(mask, size.w, size.h, TMaskKind::Ramp, seed++);
      const TRotoZoomCall call{size.w / 2, size.h / 2, Factor(std::sin(0.2) * 65536), Factor(std::cos(0.2) * 50000),
                               smooth};
      ExpectSameInBands(GetParam(), dest, [&](TFastDIB& out, TBandPool* pool) {
        DrawRotoZoomMasked(src, out, call, {&mask, 0, 40, 120}, pool);
      });
    }
}

TEST_P(Bands, StretchInBandsMatchesTheReference) {
  uint32_t seed = 1300;
  for (int bpp : {24, 32})
    for (const TSize& size : kBandSizes) {
      SCOPED_TRACE(testing::Message() << size.w << "x" << size.h << " at " << bpp << " bits");
      TFastDIB src, dest;
      MakeRandom(src, 19, 11, bpp, seed++);
      MakeRandom(dest, size.w, size.h, bpp, seed++);
      ExpectSameInBands(GetParam(), dest, [&](TFastDIB& out, TBandPool* pool) { src.StretchBilinear(out, pool); });
    }
}

// The fill of an own photograph: the crop turned upright and the stretch, from pictures of
// both depths and every orientation, larger and smaller than the screen.
TEST_P(Bands, FillInBandsMatchesTheReference) {
  uint32_t seed = 1350;
  const TSize pictures[] = {{23, 9}, {7, 31}, {1, 1}};
  for (int bpp : {24, 32})
    for (const TSize& picture : pictures)
      for (const TSize& size : kBandSizes)
        for (int orientation = 1; orientation <= 8; ++orientation) {
          SCOPED_TRACE(testing::Message() << picture.w << "x" << picture.h << " at " << bpp << " bits onto " << size.w
                                          << "x" << size.h << ", orientation " << orientation);
          TFastDIB decoded, dest;
          MakeRandom(decoded, picture.w, picture.h, bpp, seed++);
          MakeRandom(dest, size.w, size.h, 32, seed++);
          ExpectSameInBands(GetParam(), dest,
                            [&](TFastDIB& out, TBandPool* pool) { FillPicture(decoded, orientation, out, pool); });
        }
}

TEST_P(Bands, CrossBlendAndDissolveInBandsMatchTheReference) {
  uint32_t seed = 1400;
  for (const TSize& size : kBandSizes) {
    SCOPED_TRACE(testing::Message() << size.w << "x" << size.h);
    TFastDIB a, b, mask;
    MakeRandom(a, size.w, size.h, 32, seed++);
    MakeRandom(b, size.w, size.h, 32, seed++);
    MakeMask(mask, size.w, size.h, TMaskKind::Random, seed++);
    for (int32_t weight : {0, 77, 256, 300})
      ExpectSameInBands(GetParam(), b, [&](TFastDIB& out, TBandPool* pool) { out.CrossBlend(a, out, weight, pool); });
    for (int32_t threshold : {-5, 100, 250})
      ExpectSameInBands(GetParam(), b,
                        [&](TFastDIB& out, TBandPool* pool) { MaskDissolve(out, a, mask, 255, threshold, pool); });
  }
}

// Whole transitions in bands, frame for frame: the fused motion frame (and the unfused one,
// with fourth bytes that differ), the dissolve without motion and the zoom-in.
TEST_P(Bands, WholeTransitionsInBandsMatchTheReferenceFrameForFrame) {
  for (size_t i = 0; i < Pools().size(); ++i)
    for (int alpha : {0, -1})
      for (bool smooth : {false, true}) {
        SCOPED_TRACE(testing::Message() << PoolName(i) << ", fourth bytes " << alpha
                                        << (smooth ? ", smooth" : ", nearest"));
        const auto expected = TransitionFrames(TKernelSet::Reference, 8, 5, smooth, smooth, alpha);
        const auto actual = TransitionFrames(GetParam(), 8, 5, smooth, smooth, alpha, 0, Pools()[i].get());
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) ASSERT_TRUE(actual[k] == expected[k]) << "frame " << k + 1;
      }
  const auto frames = [](TKernelSet set, bool zoom, bool smooth, TBandPool* pool) {
    TKernelScope scope(set);
    TFastDIB source, target, dest;
    MakePicture(source, 45, 31, 910, 0);
    MakePicture(target, 45, 31, 911, 0);
    MakePicture(dest, 45, 31, 912, 0);
    std::unique_ptr<TTransitionEffect> effect;
    if (zoom) {
      auto* zoomIn = new TZoomIN(&dest, &source, &target);
      zoomIn->Smooth = smooth;
      effect.reset(zoomIn);
    } else {
      auto* mask = new TMaskEff(&dest, &source, &target);
      mask->MaskName = "chekdoor";
      mask->SetFrames(MaskFrameCount(7));
      effect.reset(mask);
    }
    effect->Bands = pool;
    std::vector<std::vector<uint8_t>> drawn;
    effect->Start();
    for (int tick = 0; tick < 400 && effect->Timer->Enabled(); ++tick) {
      effect->Step();
      drawn.emplace_back(dest.Bits(), dest.Bits() + dest.SizeBytes());
    }
    return drawn;
  };
  for (bool zoom : {false, true})
    for (bool smooth : {false, true}) {
      SCOPED_TRACE(testing::Message() << (zoom ? "zoom-in" : "mask without motion") << (smooth ? ", smooth" : ""));
      const auto expected = frames(TKernelSet::Reference, zoom, smooth, nullptr);
      for (size_t i = 0; i < Pools().size(); ++i) {
        SCOPED_TRACE(PoolName(i));
        const auto actual = frames(GetParam(), zoom, smooth, Pools()[i].get());
        ASSERT_EQ(actual.size(), expected.size());
        for (size_t k = 0; k < expected.size(); ++k) ASSERT_TRUE(actual[k] == expected[k]) << "tick " << k + 1;
      }
    }
}

INSTANTIATE_TEST_SUITE_P(Sets, Bands, testing::ValuesIn(SupportedKernelSets()), SetName);

}  // namespace
}  // namespace corvelle
