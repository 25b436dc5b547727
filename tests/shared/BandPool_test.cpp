// The pool that draws a frame's bands: every row once, in bands of the asked count, errors
// brought back to the caller, and one thread doing it all inline.
//
// Built into the native and the Windows tests, so the threads are tried under Wine too.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <ostream>
#include <set>
#include <stdexcept>
#include <thread>
#include <vector>

#include "imaging/BandPool.h"

namespace corvelle {
namespace {

struct TSplitCase {
  int threads, bands;
  int32_t rows;
  int expectedBands;
};

void PrintTo(const TSplitCase& c, std::ostream* os) {
  *os << c.rows << " rows, " << c.threads << " threads, " << c.bands << " bands";
}

class BandSplit : public testing::TestWithParam<TSplitCase> {};

// The bands are consecutive, non-empty and cover every row exactly once, however many
// threads draw them.
TEST_P(BandSplit, CoversEveryRowOnceInTheAskedNumberOfBands) {
  const TSplitCase& c = GetParam();
  TBandPool pool(c.threads, c.bands);
  EXPECT_EQ(pool.BandCount(c.rows), c.expectedBands);
  std::mutex lock;
  std::vector<TRowBand> bands;
  std::vector<std::atomic<int>> drawn(static_cast<size_t>(std::max(c.rows, 0)));
  pool.Run(c.rows, [&](TRowBand band) {
    for (int32_t y = band.Begin; y < band.End; ++y) ++drawn[static_cast<size_t>(y)];
    std::lock_guard<std::mutex> hold(lock);
    bands.push_back(band);
  });
  ASSERT_EQ(static_cast<int>(bands.size()), c.expectedBands);
  std::sort(bands.begin(), bands.end(), [](TRowBand a, TRowBand b) { return a.Begin < b.Begin; });
  int32_t next = 0;
  for (const TRowBand& band : bands) {
    EXPECT_EQ(band.Begin, next);
    EXPECT_LT(band.Begin, band.End);
    next = band.End;
  }
  if (c.rows > 0) {
    EXPECT_EQ(next, c.rows);
  }
  for (int32_t y = 0; y < c.rows; ++y) EXPECT_EQ(drawn[static_cast<size_t>(y)], 1) << "row " << y;
}

INSTANTIATE_TEST_SUITE_P(Table, BandSplit,
                         testing::Values(TSplitCase{1, 0, 1080, 1}, TSplitCase{1, 7, 100, 7}, TSplitCase{3, 1, 9, 1},
                                         TSplitCase{3, 2, 9, 2}, TSplitCase{3, 3, 7, 3}, TSplitCase{4, 7, 7, 7},
                                         TSplitCase{4, 7, 3, 3}, TSplitCase{2, 1 << 30, 13, 13},
                                         TSplitCase{8, 0, 2160, 24}, TSplitCase{8, 0, 40, 2}, TSplitCase{8, 0, 5, 1},
                                         TSplitCase{4, 5, 0, 0}, TSplitCase{4, 5, -3, 0}));

TEST(BandPool, OneThreadDrawsEveryBandOnTheCallersThreadInOrder) {
  TBandPool pool(1, 5);
  EXPECT_EQ(pool.Threads(), 1);
  std::vector<int32_t> begins;
  pool.Run(10, [&](TRowBand band) { begins.push_back(band.Begin); });
  EXPECT_EQ(begins, (std::vector<int32_t>{0, 2, 4, 6, 8}));
  const std::thread::id caller = std::this_thread::get_id();
  pool.Run(10, [&](TRowBand) { EXPECT_EQ(std::this_thread::get_id(), caller); });
}

TEST(BandPool, ThreadCountsOutsideTheRangeAreClamped) {
  EXPECT_EQ(TBandPool(0).Threads(), 1);
  EXPECT_EQ(TBandPool(-4).Threads(), 1);
  EXPECT_EQ(TBandPool(1000).Threads(), TBandPool::kMaxThreads);
  EXPECT_GE(TBandPool::DefaultThreads(), 1);
  EXPECT_LE(TBandPool::DefaultThreads(), TBandPool::kMaxThreads);
}

// A band that throws does not stop the others; the run rethrows once all have ended, and the
// pool goes on serving runs.
TEST(BandPool, AnErrorOfABandReachesTheCallerAfterEveryBandHasEnded) {
  for (int threads : {1, 4}) {
    SCOPED_TRACE(testing::Message() << threads << " threads");
    TBandPool pool(threads, 8);
    std::atomic<int> ended{0};
    EXPECT_THROW(pool.Run(64,
                          [&](TRowBand band) {
                            ++ended;
                            if (band.Begin == 24) throw std::runtime_error("band failed");
                          }),
                 std::runtime_error);
    EXPECT_EQ(ended, 8);
    std::atomic<int> rows{0};
    pool.Run(64, [&](TRowBand band) { rows += band.End - band.Begin; });
    EXPECT_EQ(rows, 64);
  }
}

// Many short runs one after the other, as frames come: none loses or repeats a band, and the
// pool stops cleanly right after.
TEST(BandPool, RunsAfterEachOtherEachDrawEveryRow) {
  TBandPool pool(4);
  std::set<std::thread::id> threads;
  std::mutex lock;
  for (int run = 0; run < 500; ++run) {
    std::atomic<int32_t> rows{0};
    pool.Run(97, [&](TRowBand band) {
      rows += band.End - band.Begin;
      std::lock_guard<std::mutex> hold(lock);
      threads.insert(std::this_thread::get_id());
    });
    ASSERT_EQ(rows, 97) << "run " << run;
  }
  EXPECT_LE(threads.size(), 4u);
}

// RunBehind: every row once, in bands that meet, whatever the pool and the rows.
TEST(BandPool, RunBehindDrawsEveryRowOnce) {
  const struct {
    int threads, bands;
    int32_t rows;
  } cases[] = {{1, 0, 50}, {4, 0, 2160}, {4, 7, 7}, {3, 7, 100}, {2, 1 << 30, 13}, {8, 0, 5}, {4, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.bands << " bands, " << c.rows << " rows");
    TBandPool pool(c.threads, c.bands);
    std::vector<std::atomic<int>> drawn(static_cast<size_t>(c.rows));
    RunBehindInBands(&pool, c.rows, [&](TRowBand band) {
      EXPECT_LT(band.Begin, band.End);
      for (int32_t y = band.Begin; y < band.End; ++y) ++drawn[static_cast<size_t>(y)];
    });
    for (int32_t y = 0; y < c.rows; ++y) ASSERT_EQ(drawn[static_cast<size_t>(y)], 1) << "row " << y;
  }
}

// The picture worker's fill never waits for a frame: while a run holds the pool (its band
// waits here for the fill to end), RunBehind draws every row on its own thread.
TEST(BandPool, RunBehindDrawsOnItsOwnThreadWhileARunHoldsThePool) {
  TBandPool pool(3, 1);
  std::mutex lock;
  std::condition_variable changed;
  bool frameStarted = false, fillDone = false;
  std::thread frame([&] {
    pool.Run(10, [&](TRowBand) {
      std::unique_lock<std::mutex> hold(lock);
      frameStarted = true;
      changed.notify_all();
      // Bounded, so that a fill that does wait fails the test instead of hanging it.
      changed.wait_for(hold, std::chrono::seconds(20), [&] { return fillDone; });
    });
  });
  {
    std::unique_lock<std::mutex> hold(lock);
    changed.wait(hold, [&] { return frameStarted; });
  }
  const std::thread::id self = std::this_thread::get_id();
  int32_t rows = 0;
  pool.RunBehind(40, [&](TRowBand band) {
    EXPECT_EQ(std::this_thread::get_id(), self);
    rows += band.End - band.Begin;
  });
  {
    std::lock_guard<std::mutex> hold(lock);
    fillDone = true;
  }
  changed.notify_all();
  frame.join();
  EXPECT_EQ(rows, 40);
}

// Frames drawn one after the other on one thread and fills on another share the pool: every
// run of either draws each of its rows once, and an error of a fill's band reaches its caller.
TEST(BandPool, RunsAndRunsBehindFromTwoThreadsEachDrawEveryRow) {
  TBandPool pool(4);
  std::atomic<bool> stop{false};
  std::atomic<int> badFrames{0};
  std::thread frames([&] {
    while (!stop) {
      std::atomic<int32_t> rows{0};
      pool.Run(97, [&](TRowBand band) { rows += band.End - band.Begin; });
      if (rows != 97) ++badFrames;
    }
  });
  for (int fill = 0; fill < 200; ++fill) {
    std::vector<std::atomic<int>> drawn(301);
    pool.RunBehind(301, [&](TRowBand band) {
      for (int32_t y = band.Begin; y < band.End; ++y) ++drawn[static_cast<size_t>(y)];
    });
    for (size_t y = 0; y < drawn.size(); ++y) ASSERT_EQ(drawn[y], 1) << "fill " << fill << ", row " << y;
  }
  EXPECT_THROW(pool.RunBehind(301,
                              [&](TRowBand band) {
                                if (band.Begin <= 150 && 150 < band.End) throw std::runtime_error("band failed");
                              }),
               std::runtime_error);
  stop = true;
  frames.join();
  EXPECT_EQ(badFrames, 0);
}

TEST(BandPool, RunInBandsWithoutAPoolDrawsOneBandOfEveryRow) {
  std::vector<TRowBand> bands;
  RunInBands(nullptr, 17, [&](TRowBand band) { bands.push_back(band); });
  ASSERT_EQ(bands.size(), 1u);
  EXPECT_EQ(bands[0].Begin, 0);
  EXPECT_EQ(bands[0].End, 17);
  RunInBands(nullptr, 0, [&](TRowBand band) { bands.push_back(band); });
  EXPECT_EQ(bands.size(), 1u);
}

}  // namespace
}  // namespace corvelle
