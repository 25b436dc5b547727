#include "imaging/BandPool.h"

#include <algorithm>

#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
#include <immintrin.h>
#endif

namespace corvelle {
namespace {

// Bands a thread takes in a run when the pool chooses: rows differ in cost (a turned picture
// leaves some rows mostly undrawn), so several bands a thread even the load out.
constexpr int kBandsPerThread = 3;
// Rows a band keeps at least when the pool chooses: a band pays a few column tables and the
// hand-over, which a few rows would not repay.
constexpr int32_t kMinBandRows = 16;

// A frame comes as a few runs in a row (a draw, then a blend), and waking a sleeping thread
// costs more than a band: so a thread that has just drawn polls for a while before it
// sleeps, and the caller polls for the last bands before it sleeps. Some tens of
// microseconds, never while nothing is drawn.
constexpr int kPolls = 4000;

// RunBehind's slices: a band a thread, each of the fewest rows a band keeps when the pool
// chooses, so that a frame that comes waits for little.
constexpr int kBehindBandsPerThread = 1;

void Pause() {
#if defined(__x86_64__) || defined(_M_X64) || defined(__i386__)
  _mm_pause();
#else
  std::this_thread::yield();
#endif
}

}  // namespace

TBandPool::TBandPool(int threads, int bands)
    : threads_(std::clamp(threads, 1, kMaxThreads)), bands_(std::max(bands, 0)) {
  workers_.reserve(static_cast<size_t>(threads_ - 1));
  try {
    for (int i = 1; i < threads_; ++i) workers_.emplace_back([this] { Work(); });
  } catch (...) {
    // A thread that cannot be made leaves a smaller pool; the bands are drawn all the same.
    threads_ = static_cast<int>(workers_.size()) + 1;
  }
}

TBandPool::~TBandPool() {
  {
    std::lock_guard<std::mutex> hold(lock_);
    stopping_ = true;
  }
  wake_.notify_all();
  for (std::thread& worker : workers_) worker.join();
}

int TBandPool::DefaultThreads() {
  const unsigned cores = std::thread::hardware_concurrency();
  return std::clamp(static_cast<int>(std::min(cores, 1024u)), 1, kMaxThreads);
}

int TBandPool::BandCount(int32_t rows) const {
  if (rows <= 0) return 0;
  if (bands_ > 0) return static_cast<int>(std::min<int64_t>(bands_, rows));
  if (threads_ == 1) return 1;
  const int32_t byRows = std::max<int32_t>(rows / kMinBandRows, 1);
  return static_cast<int>(std::min<int64_t>(int64_t{threads_} * kBandsPerThread, byRows));
}

void TBandPool::DrawBands() {
  std::unique_lock<std::mutex> hold(lock_);
  while (draw_ && next_ < count_) {
    const int band = next_++;
    const std::function<void(TRowBand)>& draw = *draw_;
    const int32_t rows = rows_;
    const int count = count_;
    hold.unlock();
    std::exception_ptr error;
    try {
      // Band i covers rows [rows i / n, rows (i + 1) / n): every row once, in order.
      const auto edge = [&](int i) { return static_cast<int32_t>(int64_t{rows} * i / count); };
      draw({edge(band), edge(band + 1)});
    } catch (...) {
      error = std::current_exception();
    }
    hold.lock();
    if (error && !error_) error_ = error;
    if (++finished_ == count_) done_.notify_all();
  }
}

void TBandPool::Work() {
  uint64_t seen = 0;
  for (;;) {
    for (int i = 0; i < kPolls && generation_.load(std::memory_order_acquire) == seen; ++i) Pause();
    {
      std::unique_lock<std::mutex> hold(lock_);
      wake_.wait(hold, [&] { return stopping_ || generation_ != seen; });
      if (stopping_) return;
      seen = generation_;
    }
    DrawBands();
  }
}

void TBandPool::Run(int32_t rows, const std::function<void(TRowBand)>& draw) {
  const int count = BandCount(rows);
  if (count == 0) return;
  ++waiting_;
  std::unique_lock<std::mutex> one(runLock_);
  --waiting_;
  if (workers_.empty()) {
    // No thread to hand bands to: each in turn, here, as the workers would draw them.
    std::exception_ptr error;
    for (int i = 0; i < count; ++i) {
      try {
        draw({static_cast<int32_t>(int64_t{rows} * i / count), static_cast<int32_t>(int64_t{rows} * (i + 1) / count)});
      } catch (...) {
        if (!error) error = std::current_exception();
      }
    }
    if (error) std::rethrow_exception(error);
    return;
  }
  RunLocked(count, rows, draw);
}

void TBandPool::RunBehind(int32_t rows, const std::function<void(TRowBand)>& draw) {
  if (rows <= 0) return;
  if (workers_.empty()) {
    Run(rows, draw);
    return;
  }
  // Small bands (unless the pool was made with a band count), taken a slice at a time; any
  // split gives the same bytes.
  const int count = bands_ > 0 ? BandCount(rows) : std::max<int32_t>(rows / kMinBandRows, 1);
  const int perSlice = std::min(count, threads_ * kBehindBandsPerThread);
  for (int first = 0; first < count; first += perSlice) {
    const int last = std::min(first + perSlice, count);
    const int32_t begin = static_cast<int32_t>(int64_t{rows} * first / count);
    const int32_t end = static_cast<int32_t>(int64_t{rows} * last / count);
    const std::function<void(TRowBand)> slice = [&](TRowBand band) { draw({begin + band.Begin, begin + band.End}); };
    std::unique_lock<std::mutex> one(runLock_, std::defer_lock);
    if (waiting_.load() == 0 && one.try_lock()) {
      RunLocked(std::min(last - first, end - begin), end - begin, slice);
    } else {
      draw({begin, end});
    }
  }
}

void TBandPool::RunLocked(int count, int32_t rows, const std::function<void(TRowBand)>& draw) {
  {
    std::lock_guard<std::mutex> hold(lock_);
    draw_ = &draw;
    rows_ = rows;
    count_ = count;
    next_ = 0;
    finished_ = 0;
    error_ = nullptr;
    ++generation_;
  }
  if (count > 1) wake_.notify_all();
  DrawBands();
  for (int i = 0; i < kPolls && finished_.load(std::memory_order_acquire) != count; ++i) Pause();
  std::exception_ptr error;
  {
    std::unique_lock<std::mutex> hold(lock_);
    done_.wait(hold, [&] { return finished_ == count_; });
    draw_ = nullptr;
    error = error_;
    error_ = nullptr;
  }
  if (error) std::rethrow_exception(error);
}

void RunInBands(TBandPool* pool, int32_t rows, const std::function<void(TRowBand)>& draw) {
  if (rows <= 0) return;
  if (pool)
    pool->Run(rows, draw);
  else
    draw({0, rows});
}

void RunBehindInBands(TBandPool* pool, int32_t rows, const std::function<void(TRowBand)>& draw) {
  if (rows <= 0) return;
  if (pool)
    pool->RunBehind(rows, draw);
  else
    draw({0, rows});
}

}  // namespace corvelle
