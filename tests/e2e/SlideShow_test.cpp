// The real show under Wine: what reaches the screen, compared with what the native core
// makes of the same pictures.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>

#include "Harness.h"

namespace corvelle::e2e {
namespace {

// Where the clock can be: 35 rows at the bottom, and room on the right for any text. A text of
// 150 pixels or less starts 150 from the edge; a 12-hour one (the test prefix's locale uses
// them) is wider and ends at the edge.
constexpr int kClockRoom = 320, kClockRows = 35;

// Whether two screenshots differ anywhere outside the clock's box at the bottom right.
bool DifferOutsideClock(const Screenshot& a, const Screenshot& b) {
  for (int y = 0; y < a.height; ++y)
    for (int x = 0; x < a.width; ++x) {
      if (x >= a.width - kClockRoom && y >= a.height - kClockRows) continue;
      if (std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0) return true;
    }
  return false;
}

bool DifferInsideClock(const Screenshot& a, const Screenshot& b) {
  for (int y = a.height - kClockRows; y < a.height; ++y)
    for (int x = a.width - kClockRoom; x < a.width; ++x)
      if (std::memcmp(a.Pixel(x, y), b.Pixel(x, y), 3) != 0) return true;
  return false;
}

// With CORVELLE_DOCS_DIR set, the README's screenshots of the real show are taken here.
void SaveForDocs(const Screenshot& shot, const char* name) {
  if (const char* dir = std::getenv("CORVELLE_DOCS_DIR")) SaveJpeg(shot, std::string(dir) + "/" + name, 800);
}

class SlideShowE2E : public testing::Test {
 protected:
  void SetUp() override { RegDeleteSettings(); }
  void TearDown() override { RegDeleteSettings(); }

  std::unique_ptr<WineProcess> StartShow(const TSettings& settings) {
    RegWriteSettings(settings);
    return e2e::StartShow();
  }
  static void End(WineProcess& show) { EndShow(show); }
};

TEST_F(SlideShowE2E, AfterOneFastTransitionTheScreenIsExactlyACataloguePicture) {
  TSettings s;
  s.HideClock = true;
  s.ImageDuration = 0;
  s.EffectSpeed = 10;
  auto show = StartShow(s);
  Sleep(4s);
  const Screenshot shot = TakeScreenshot();
  const int picture = MatchingPicture(shot);
  EXPECT_GE(picture, 1) << "the screen is not one of the catalogue pictures 1 to 29 as the core stretches them";
  // Nothing changes any more: an ImageDuration of 0 holds the second picture for good.
  Sleep(1500ms);
  EXPECT_FALSE(DifferOutsideClock(shot, TakeScreenshot()));
  End(*show);
}

TEST_F(SlideShowE2E, TheClockTicksAndNothingElseMoves) {
  TSettings s;
  s.ImageDuration = 0;
  s.EffectSpeed = 10;
  auto show = StartShow(s);
  Sleep(4s);
  const Screenshot first = TakeScreenshot();
  Sleep(1100ms);
  const Screenshot second = TakeScreenshot();
  EXPECT_TRUE(DifferInsideClock(first, second)) << "the clock did not change within a second";
  EXPECT_FALSE(DifferOutsideClock(first, second));
  SaveForDocs(second, "show-clock.jpg");
  End(*show);
}

TEST_F(SlideShowE2E, WithAOneSecondDurationThePictureChangesToAnotherOne) {
  TSettings s;
  s.HideClock = true;
  s.ImageDuration = 1;
  s.EffectSpeed = 10;
  auto show = StartShow(s);
  // Screenshots until two different catalogue pictures have been seen in a row.
  std::vector<int> seen;
  const auto end = std::chrono::steady_clock::now() + 40s;
  while (seen.size() < 2 && std::chrono::steady_clock::now() < end) {
    const int picture = MatchingPicture(TakeScreenshot());
    if (picture >= 0 && (seen.empty() || seen.back() != picture)) seen.push_back(picture);
    Sleep(300ms);
  }
  ASSERT_EQ(seen.size(), 2u) << "the picture did not change";
  EXPECT_NE(seen[0], seen[1]);
  End(*show);
}

struct MidTransition {
  const char* name;
  bool showEffects, rotozoom;
  const char* docsFile;
};

class KeyEndsMidTransition : public SlideShowE2E, public testing::WithParamInterface<MidTransition> {};

TEST_P(KeyEndsMidTransition, WithExitCodeZero) {
  TSettings s;
  s.ShowNewEffectsEnabled = GetParam().showEffects;
  s.RotozoomEnabled = GetParam().rotozoom;
  s.EffectSpeed = 0;  // the slowest transition: 192 frames
  s.ImageDuration = 1;
  auto show = StartShow(s);
  // The second transition, well under way: the first starts from picture 0 (or black),
  // and a second one begins a second after it ends.
  Sleep(GetParam().showEffects ? 10s : 8500ms);
  Screenshot shot = TakeScreenshot();
  for (int tries = 0; MatchingPicture(shot) >= 0 && tries < 50; ++tries) {
    Sleep(200ms);
    shot = TakeScreenshot();
  }
  ASSERT_LT(MatchingPicture(shot), 0) << "no transition was running";
  SaveForDocs(shot, GetParam().docsFile);
  End(*show);
}

INSTANTIATE_TEST_SUITE_P(Kinds, KeyEndsMidTransition,
                         testing::Values(MidTransition{"MaskDissolve", true, false, "show-mask-dissolve.jpg"},
                                         MidTransition{"RotateAndZoom", true, true, "show-rotozoom.jpg"},
                                         MidTransition{"ZoomIn", false, false, "show-zoom-in.jpg"}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace corvelle::e2e
