/*
 * Runs one load at a time on a background thread, passing work through one request slot and one
 * result slot, both guarded by mutex_. Request fills the first and wakes Run, which calls Load
 * without the lock, fills the second and calls onReady_. Take empties the second, and only then is
 * another request accepted. Stop is final: stopping_ and cancel_ are not reset, so the object
 * cannot be started again.
 */
#include "show/PictureWorker.h"

#include <exception>
#include <utility>
#include <vector>

#include "base/Exceptions.h"
#include "show/Caption.h"

namespace corvelle {

TPictureWorker::TPictureWorker(TFileSystem& files, std::function<void()> onReady, TBandPool* bands)
    : files_(files), onReady_(std::move(onReady)), bands_(bands), thread_([this] { Run(); }) {}

TPictureWorker::~TPictureWorker() {
  Stop();
}

void TPictureWorker::Request(std::wstring path, int32_t width, int32_t height, int refused) {
  {
    const std::lock_guard lock(mutex_);
    // A request made while busy or after Stop is dropped without a sign to the caller.
    if (busy_ || stopping_) return;
    busy_ = true;
    result_.reset();
    request_ = TRequest{std::move(path), width, height, refused};
  }
  wake_.notify_one();
}

bool TPictureWorker::Busy() const {
  const std::lock_guard lock(mutex_);
  return busy_;
}

std::unique_ptr<TPictureWorker::TResult> TPictureWorker::Take() {
  const std::lock_guard lock(mutex_);
  if (!result_) return nullptr;
  // Busy lasts from Request until here, not just for the load, so a waiting result cannot be
  // overwritten.
  busy_ = false;
  return std::move(result_);
}

bool TPictureWorker::Stop(std::optional<std::chrono::milliseconds> patience) {
  {
    std::unique_lock lock(mutex_);
    stopping_ = true;
    busy_ = false;  // nothing more comes
    cancel_ = true;
    wake_.notify_one();
    const auto done = [this] { return finished_; };
    if (patience)
      ended_.wait_for(lock, *patience, done);
    else
      ended_.wait(lock, done);
    // The thread stays joinable after a timeout, so a later Stop, at the latest the destructor's
    // unlimited one, waits again and joins it.
    if (!finished_) return false;
  }
  if (thread_.joinable()) thread_.join();
  return true;
}

std::unique_ptr<TPictureWorker::TResult> TPictureWorker::Load(const TRequest& request) {
  auto result = std::make_unique<TResult>();
  result->Path = request.Path;
  try {
    std::vector<uint8_t> data;
    if (!files_.ReadFile(request.Path, kMaxPictureFileBytes, data)) throw Exception("Picture file not readable");
    if (!MonitorTakesPicture(request.Width, request.Height, HeaderShape(data.data(), data.size()), request.Refused)) {
      result->WrongShape = true;
      return result;
    }
    if (readDates_) {
      result->Taken = DateTaken(data.data(), data.size());
      if (!result->Taken) result->Taken = files_.ModifiedDate(request.Path);
    }
    result->Picture.Allocate(request.Width, request.Height, 32);
    LoadUserPicture(data.data(), data.size(), PictureKindOfName(request.Path), result->Picture, decoder_, decodeBuffer_,
                    TDecodeControl{&cancel_}, bands_);
    result->Loaded = true;
  } catch (const std::exception&) {
    // Unreadable, undecodable, too large, out of memory, or abandoned: not shown.
    result->Loaded = false;
  }
  return result;
}

void TPictureWorker::Run() {
  for (;;) {
    TRequest request;
    {
      std::unique_lock lock(mutex_);
      wake_.wait(lock, [this] { return stopping_ || request_.has_value(); });
      if (stopping_) break;
      request = std::move(*request_);
      // Moving out of the optional leaves it engaged; without the reset the next wait would return
      // at once with a moved-from request.
      request_.reset();
    }
    std::unique_ptr<TResult> result = Load(request);
    {
      const std::lock_guard lock(mutex_);
      // A stop during the load discards its result, and onReady_ is not called.
      if (stopping_) break;
      result_ = std::move(result);
    }
    onReady_();
  }
  const std::lock_guard lock(mutex_);
  finished_ = true;
  ended_.notify_all();
}

}  // namespace corvelle
