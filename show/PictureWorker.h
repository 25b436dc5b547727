// The next picture of the user's folder, read and decoded on a thread of its own while the
// show holds the current one, so that a slow or hostile file never holds up the show, its
// clock or its input. One file at a time; the thread lives as long as the object.
//
// The thread touches only the file, the decoders and pixel memory of its own (Memory
// storage, see FastDIB.h), never a Win32 object: the finished picture waits here until the
// UI thread takes it and copies it into its own buffers. No lock is held while a file is read
// or decoded, nor while onReady runs.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "imaging/BandPool.h"
#include "imaging/FastDIB.h"
#include "imaging/UserPicture.h"
#include "imaging/formats/JpegDecoder.h"
#include "show/CalendarDate.h"
#include "show/FileSystem.h"
#include "show/PictureShape.h"

namespace corvelle {

// Files longer than this are not read: no picture within the pixel limit needs more.
inline constexpr size_t kMaxPictureFileBytes = size_t{256} << 20;

class TPictureWorker {
 public:
  struct TResult {
    std::wstring Path;
    bool Loaded = false;                    // false: the file could not be read or shown
    bool WrongShape = false;                // not loaded: the monitor passed it over (PictureShape.h)
    TFastDIB Picture{TDibStorage::Memory};  // when loaded: filled to the size asked, 32 bits
    // While dates are read: the day the photograph was taken (its EXIF DateTimeOriginal), else
    // the day its file was last written; none when neither can be told.
    std::optional<TCalendarDate> Taken;
  };

  // onReady runs on the worker's thread after each load that was not abandoned; it should do
  // no more than post a message to the UI thread. Given the show's pool (which must outlive
  // the worker), the fill draws in its bands through TBandPool::RunBehind, which leaves the
  // pool to the frames whenever they want it; the decode stays on the worker's thread.
  TPictureWorker(TFileSystem& files, std::function<void()> onReady, TBandPool* bands = nullptr);
  // Stops the thread, abandoning a load under way, and joins it.
  ~TPictureWorker();
  TPictureWorker(const TPictureWorker&) = delete;
  TPictureWorker& operator=(const TPictureWorker&) = delete;

  // Starts loading the picture at path, filled to width x height. Only while not Busy.
  // `refused`: candidates of this change already passed over for their shape; one that the
  // monitor does not take (MonitorTakesPicture) is not decoded.
  void Request(std::wstring path, int32_t width, int32_t height, int refused = kShapeCandidates);
  // A load was asked for and its result is not taken yet.
  bool Busy() const;
  // The result of the load asked for, once it is done; null while it runs or when none was asked.
  std::unique_ptr<TResult> Take();
  // Tells a load under way to give up and the thread to end, and waits for it at most
  // `patience` (without one, as long as it takes). True when the thread has ended and is
  // joined; false when a load that cannot be interrupted still runs, and the thread with it.
  bool Stop(std::optional<std::chrono::milliseconds> patience = std::nullopt);
  // Whether the loads asked for from now on read the picture's date too (for its caption).
  void ReadDates(bool read) { readDates_ = read; }

 private:
  struct TRequest {
    std::wstring Path;
    int32_t Width = 0, Height = 0;
    int Refused = 0;
  };
  void Run();
  std::unique_ptr<TResult> Load(const TRequest& request);

  TFileSystem& files_;
  std::function<void()> onReady_;
  TBandPool* bands_;
  // The thread's own: the decoder and its work buffer, reused from file to file.
  TJpegFriend decoder_{TDibStorage::Memory};
  TFastDIB decodeBuffer_{TDibStorage::Memory};
  std::atomic<bool> cancel_{false};  // set by Stop: the load under way gives up
  std::atomic<bool> readDates_{false};

  mutable std::mutex mutex_;
  std::condition_variable wake_;   // a request, or the stop
  std::condition_variable ended_;  // the thread has left its loop
  std::optional<TRequest> request_;
  std::unique_ptr<TResult> result_;
  bool busy_ = false;
  bool stopping_ = false;
  bool finished_ = false;
  std::thread thread_;  // last: it starts once everything above exists
};

}  // namespace corvelle
