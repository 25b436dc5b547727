/*
 * Runs transitions without waiting for real time: each test gives an effect three small bitmaps,
 * calls Start and then fires the timer by hand, one call per tick. A tick reaches Step, where the
 * test effects draw frame number Frame into Dest and hand on to the base class. TOwner logs the
 * events with a copy of Dest, so the tests can compare the order of calls and what was on show at
 * each one. Dest, Source and Target are set before Start, and the owner has to know the same Dest
 * before the first OnFrame.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "base/Exceptions.h"
#include "tests/shared/TestImages.h"
#include "transitions/uEffects.h"

namespace corvelle {
namespace {

using namespace testutil;

// Draws frame k by filling Dest with the value k, then lets the base count it.
class TNumberingEffect : public TTransitionEffect {
 public:
  void Step() override {
    // Frame is read before the base Step, which moves it on; read afterwards, it would be the next
    // frame's number.
    Drawn.push_back(Frame);
    // Only the low 8 bits are kept, which is enough here: no test draws more than 10 frames.
    Fill(*Dest, Constant(static_cast<uint8_t>(Frame)));
    TTransitionEffect::Step();
  }
  std::vector<int32_t> Drawn;
};

// Every frame's drawing raises; the error is dropped as a transition's drawing errors are.
class TFailingEffect : public TTransitionEffect {
 public:
  void Step() override {
    try {
      ++Attempts;
      throw Exception("drawing failed");
    } catch (...) {
    }
    // Stands outside the try, so a failed drawing is still counted and the transition can reach
    // its end.
    TTransitionEffect::Step();
  }
  int Attempts = 0;
};

// Records the owner's view: every OnFrame (with what Dest holds then) and OnFinish.
struct TOwner {
  void Frame(TObject* sender) {
    frameSenders.push_back(sender);
    log.push_back("frame");
    // Takes a copy, because the following frames and the final Target overwrite the same buffer.
    // dest must be set by now.
    destAtFrame.push_back(StorageBytes(*dest));
  }
  void Finish(TObject* sender) {
    finishSender = sender;
    log.push_back("finish");
  }
  // The events call back on this object, so it must live as long as a wired effect can tick. The
  // fixture's owner outlives the effects, which are locals of the test bodies.
  void Wire(TTransitionEffect& effect, bool frame = true, bool finish = true) {
    if (frame) effect.OnFrame = TNotifyEvent::Of<&TOwner::Frame>(this);
    if (finish) effect.OnFinish = TNotifyEvent::Of<&TOwner::Finish>(this);
  }
  TFastDIB* dest = nullptr;
  std::vector<std::string> log;
  std::vector<TObject*> frameSenders;
  std::vector<std::vector<uint8_t>> destAtFrame;
  TObject* finishSender = nullptr;
};

class TransitionFramework : public testing::Test {
 protected:
  // All three share size and depth, so their storage can be compared byte for byte. Dest starts at
  // 0xEE (238), a value none of the numbered frames reaches.
  void SetUp() override {
    Make(dest, 5, 3, 32, Constant(0xEE));
    Make(source, 5, 3, 32, Pattern(1));
    Make(target, 5, 3, 32, Pattern(2));
    owner.dest = &dest;
  }
  void Assign(TTransitionEffect& effect) {
    effect.Dest = &dest;
    effect.Source = &source;
    effect.Target = &target;
  }
  // Ticks until the timer goes off, at most `limit` times; returns the number of ticks.
  static int RunToEnd(TTransitionEffect& effect, int limit = 1000) {
    int ticks = 0;
    // The limit keeps a transition that never stops its timer from hanging the test; the returned
    // count then fails the caller's comparison.
    while (effect.Timer->Enabled() && ticks < limit) {
      effect.Timer->Fire();
      ++ticks;
    }
    return ticks;
  }
  TFastDIB dest, source, target;
  TOwner owner;
};

TEST_F(TransitionFramework, SettersKeepDurationAndTheTimersPeriod) {
  TNumberingEffect effect;
  EXPECT_EQ(effect.Duration, 4096);
  // Duration is frames times interval: 100 x 32 = 3200 here, then 100 x 40 = 4000 once the
  // interval changes. Either setter has to recompute it.
  effect.SetFrames(100);
  EXPECT_EQ(effect.Duration, 3200);
  EXPECT_EQ(effect.Timer->Interval(), 32);
  effect.SetInterval(40);
  EXPECT_EQ(effect.Duration, 4000);
  EXPECT_EQ(effect.Interval, 40);
  EXPECT_EQ(effect.Timer->Interval(), 40);
  // A product beyond 32 bits wraps as the 32-bit field does.
  effect.SetFrames(INT32_MAX);
  // 40 x (2^31 - 1) is 40 x 2^31 - 40, and 40 x 2^31 is a multiple of 2^32, so the field ends up
  // as -40. The test multiplies in 64 bits to avoid signed overflow.
  EXPECT_EQ(effect.Duration, static_cast<int32_t>(static_cast<uint32_t>(40ll * INT32_MAX)));
  effect.SetInterval(INT32_MIN);
  EXPECT_EQ(effect.Duration, INT32_MIN);  // -2^31 x (2^31 - 1) = 2^31 mod 2^32
}

TEST_F(TransitionFramework, TheTimerWaitsForStartThenTicksEvery32MillisecondsFromFrameOne) {
  TNumberingEffect effect;
  Assign(effect);
  EXPECT_FALSE(effect.Timer->Armed());
  effect.Start();
  EXPECT_TRUE(effect.Timer->Armed());
  EXPECT_EQ(effect.Timer->Interval(), 32);
  // Start draws nothing itself; 1 is the number the first tick will draw.
  EXPECT_EQ(effect.Frame, 1);
}

struct CourseCase {
  int32_t frames;
  int ticks;  // until the transition ends
};

class TransitionCourse : public TransitionFramework, public testing::WithParamInterface<CourseCase> {};

TEST_P(TransitionCourse, DrawsEveryFrameThenShowsTargetAndFinishesBetweenTheLastTwoFrames) {
  const CourseCase c = GetParam();
  TNumberingEffect effect;
  effect.SetFrames(c.frames);
  Assign(effect);
  owner.Wire(effect);
  effect.Start();

  EXPECT_EQ(RunToEnd(effect), c.ticks);
  EXPECT_FALSE(effect.Timer->Enabled());

  std::vector<int32_t> expectedDrawn;
  for (int k = 1; k <= c.ticks; ++k) expectedDrawn.push_back(k);
  EXPECT_EQ(effect.Drawn, expectedDrawn);

  // OnFrame once per tick, twice on the last one, with OnFinish between those two.
  std::vector<std::string> expectedLog(static_cast<size_t>(c.ticks), "frame");
  expectedLog.push_back("finish");
  expectedLog.push_back("frame");
  EXPECT_EQ(owner.log, expectedLog);
  EXPECT_EQ(owner.finishSender, &effect);
  // OnFrame passes no sender, while OnFinish passes the effect.
  for (TObject* sender : owner.frameSenders) EXPECT_EQ(sender, nullptr);

  // Frames 1 to N - 1 are shown as drawn; both calls of the last tick show Target.
  ASSERT_EQ(owner.destAtFrame.size(), static_cast<size_t>(c.ticks) + 1);
  // Entry k - 1 holds what was shown after frame k. With a single tick the loop does not run, as
  // that frame is already replaced by Target.
  for (int k = 1; k < c.ticks; ++k)
    EXPECT_EQ(owner.destAtFrame[static_cast<size_t>(k - 1)], std::vector<uint8_t>(dest.SizeBytes(), uint8_t(k)));
  EXPECT_EQ(owner.destAtFrame[static_cast<size_t>(c.ticks) - 1], StorageBytes(target));
  EXPECT_EQ(owner.destAtFrame.back(), StorageBytes(target));
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

// Counts of zero or below behave like 1. Frame starts at 1, already past them, so an end check
// that waited for equality would miss them.
INSTANTIATE_TEST_SUITE_P(FrameCounts, TransitionCourse,
                         testing::Values(CourseCase{1, 1}, CourseCase{2, 2}, CourseCase{7, 7}, CourseCase{0, 1},
                                         CourseCase{-12, 1}, CourseCase{INT32_MIN, 1}));

TEST_F(TransitionFramework, AbortedBetweenTicksEndsAfterTheNextFramesDrawing) {
  TNumberingEffect effect;
  effect.SetFrames(10);
  Assign(effect);
  owner.Wire(effect);
  effect.Start();
  for (int i = 0; i < 3; ++i) effect.Timer->Fire();
  // Three ticks have drawn frames 1 to 3. Setting the flag stops nothing by itself: the fourth
  // tick still draws frame 4 and then runs the normal end, long before frame 10.
  effect.Aborted = true;
  effect.Timer->Fire();
  EXPECT_FALSE(effect.Timer->Enabled());
  EXPECT_EQ(effect.Drawn, (std::vector<int32_t>{1, 2, 3, 4}));
  EXPECT_EQ(owner.log, (std::vector<std::string>{"frame", "frame", "frame", "frame", "finish", "frame"}));
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

TEST_F(TransitionFramework, WithoutOnFrameTheTransitionStillEndsWithTargetAndFinishes) {
  TNumberingEffect effect;
  effect.SetFrames(3);
  Assign(effect);
  owner.Wire(effect, /*frame=*/false, /*finish=*/true);
  effect.Start();
  EXPECT_EQ(RunToEnd(effect), 3);
  EXPECT_EQ(owner.log, std::vector<std::string>{"finish"});
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

TEST_F(TransitionFramework, WithoutOnFinishTheTransitionJustStops) {
  TNumberingEffect effect;
  effect.SetFrames(3);
  Assign(effect);
  owner.Wire(effect, /*frame=*/true, /*finish=*/false);
  effect.Start();
  EXPECT_EQ(RunToEnd(effect), 3);
  EXPECT_FALSE(effect.Timer->Enabled());
  // Three ticks plus the extra OnFrame that follows the copy of Target.
  EXPECT_EQ(owner.log, std::vector<std::string>(4, "frame"));
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

TEST_F(TransitionFramework, FramesWhoseDrawingFailsStillCountAndTheEndShowsTarget) {
  TFailingEffect effect;
  effect.SetFrames(5);
  Assign(effect);
  owner.Wire(effect);
  effect.Start();
  EXPECT_EQ(RunToEnd(effect), 5);
  EXPECT_EQ(effect.Attempts, 5);
  // Five ticks, one finish and the closing frame make 7 entries.
  EXPECT_EQ(owner.log.size(), 7u);
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

TEST_F(TransitionFramework, AMissingTargetSkipsTheRestOfTheEndWithoutRaising) {
  TNumberingEffect effect;
  effect.SetFrames(1);
  Assign(effect);
  effect.Target = nullptr;
  owner.Wire(effect);
  effect.Start();
  EXPECT_NO_THROW(effect.Timer->Fire());
  EXPECT_FALSE(effect.Timer->Enabled());
  // Only the tick's own OnFrame is logged. The end stops at the null Target, so neither OnFinish
  // nor the second OnFrame follows, yet the timer is off.
  EXPECT_EQ(owner.log, std::vector<std::string>{"frame"});
}

// The hook for tests and tools sees every frame as drawn, the last one included, before the
// final copy of Target replaces it.
TEST_F(TransitionFramework, OnFrameDrawnSeesEveryDrawnFrameBeforeItIsCounted) {
  TNumberingEffect effect;
  effect.SetFrames(3);
  Assign(effect);
  owner.Wire(effect);
  struct Seen {
    TTransitionEffect* effect;
    std::vector<int32_t> frames;
    std::vector<uint8_t> firstBytes;
    std::vector<TObject*> senders;
  } seen{&effect, {}, {}, {}};
  // A lambda used as a plain function cannot capture, so its state comes in through the context
  // pointer; seen must exist until the last tick.
  effect.OnFrameDrawn = TNotifyEvent::Of(
      [](void* context, TObject* sender) {
        auto* s = static_cast<Seen*>(context);
        s->frames.push_back(s->effect->Frame);
        // The numbering effect fills Dest with one value, so the first byte is enough to tell
        // which frame is on show.
        s->firstBytes.push_back(s->effect->Dest->Bits()[0]);
        s->senders.push_back(sender);
      },
      &seen);
  effect.Start();
  RunToEnd(effect);
  EXPECT_EQ(seen.frames, (std::vector<int32_t>{1, 2, 3}));
  EXPECT_EQ(seen.firstBytes, (std::vector<uint8_t>{1, 2, 3}));
  // Unlike OnFrame, this hook passes the effect as sender.
  EXPECT_EQ(seen.senders, (std::vector<TObject*>(3, &effect)));
  EXPECT_EQ(StorageBytes(dest), StorageBytes(target));
}

}  // namespace
}  // namespace corvelle
