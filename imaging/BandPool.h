// The threads that draw a frame together: an operation's output rows are split into bands,
// and every thread of the pool, the calling one included, draws whole bands until none is
// left. Every pixel operation that runs in bands writes each output row from its inputs
// alone, so a band boundary never changes a byte of the result.
//
// A show makes one pool and keeps it while it runs; the pool's threads are made with it,
// wait without using the processor between runs, and are joined when it is destroyed. A run
// returns only once every band is drawn, so no band is ever in flight outside Run. Workers
// touch pixel buffers only.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <exception>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

namespace corvelle {

// Output rows [Begin, End) of an operation.
struct TRowBand {
  int32_t Begin;
  int32_t End;
};

class TBandPool {
 public:
  // More threads than this share the memory bus without drawing a frame any sooner.
  static constexpr int kMaxThreads = 16;

  // `threads` threads in all (clamped to 1 .. kMaxThreads), the calling thread counted: one
  // makes no thread and draws every band inline. `bands`: how many bands each run splits its
  // rows into (at most one a row); 0 lets the pool choose from its threads.
  explicit TBandPool(int threads = DefaultThreads(), int bands = 0);
  // Stops and joins the workers.
  ~TBandPool();
  TBandPool(const TBandPool&) = delete;
  TBandPool& operator=(const TBandPool&) = delete;

  // The processor's cores, at least 1 and at most kMaxThreads.
  static int DefaultThreads();
  int Threads() const { return threads_; }
  // The bands that a run over `rows` rows draws.
  int BandCount(int32_t rows) const;

  // Calls draw(band) once for every band of rows [0, rows), on the pool's threads, and
  // returns when all have returned. An exception of a band is rethrown here once every band
  // has ended (the first one, when several throw). Runs one at a time: a second caller waits.
  void Run(int32_t rows, const std::function<void(TRowBand)>& draw);

  // The same for a thread other than the one that draws the frames (the picture worker),
  // which must never make a frame wait for long: the rows go in bands of a few rows (of the
  // pool's band count, when it was made with one), a slice of one band a thread at a time,
  // each slice on the pool's threads only when no run is under way or waiting for the pool,
  // otherwise on the calling thread alone. A frame's Run thus waits at most for the bands of
  // one slice already handed out. An exception of a band is rethrown once its slice has ended, and the
  // rest of the rows are not drawn.
  void RunBehind(int32_t rows, const std::function<void(TRowBand)>& draw);

 private:
  // Run's work once runLock_ is held and there are workers.
  void RunLocked(int count, int32_t rows, const std::function<void(TRowBand)>& draw);
  void Work();
  // Draws bands of the current run until none is left; true when this call drew the last.
  void DrawBands();

  int threads_;
  int bands_;
  std::vector<std::thread> workers_;
  std::mutex runLock_;  // one run at a time
  // Runs waiting for runLock_: RunBehind leaves the pool to them.
  std::atomic<int> waiting_{0};

  std::mutex lock_;
  std::condition_variable wake_;  // a run has started, or the pool stops
  std::condition_variable done_;  // every band of the run has ended
  // Counts runs; a worker joins each new one once. Written under lock_, read by spinning
  // workers without it.
  std::atomic<uint64_t> generation_{0};
  bool stopping_ = false;
  // The current run, guarded by lock_.
  const std::function<void(TRowBand)>* draw_ = nullptr;
  int32_t rows_ = 0;
  int count_ = 0;                 // bands of the run
  int next_ = 0;                  // the next band to hand out
  std::atomic<int> finished_{0};  // bands that have ended; written under lock_
  std::exception_ptr error_;
};

// draw over the rows in the pool's bands, or as one band of every row without a pool.
void RunInBands(TBandPool* pool, int32_t rows, const std::function<void(TRowBand)>& draw);
// The same through RunBehind.
void RunBehindInBands(TBandPool* pool, int32_t rows, const std::function<void(TRowBand)>& draw);

}  // namespace corvelle
