// The worker that reads and decodes the folder's next picture: the picture it hands over, what
// it reports for a file that cannot be shown, one load at a time, and a stop that abandons a
// load and ends the thread.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <fstream>
#include <iterator>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "base/Exceptions.h"
#include "imaging/BandPool.h"
#include "imaging/UserPicture.h"
#include "show/PictureWorker.h"
#include "tests/shared/ExifBlock.h"
#include "tests/shared/TestImages.h"

namespace corvelle {
namespace {

using namespace std::chrono_literals;

// A fixture that cannot be opened gives an empty vector and no failure here; it shows up later, in
// the check of the test that uses it.
std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream in(std::string(CORVELLE_FIXTURES_DIR) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Files from a map; a read of the path named `gated` waits until the test opens the gate.
class TFakeFiles final : public TFileSystem {
 public:
  // The mutex does not guard the maps or the gated path. The tests change them before the first
  // request or after a result was taken, never while a read may be under way.
  std::map<std::wstring, std::vector<uint8_t>> Files;
  std::map<std::wstring, TCalendarDate> Modified;
  std::wstring Gated;

  // The gate stays open from then on. Both the test and the worker's thread wait on the one
  // condition variable, hence a notify of all.
  void Open() {
    const std::lock_guard lock(mutex_);
    open_ = true;
    changed_.notify_all();
  }
  // False means the time ran out. The flag is never cleared, so a read that began before this call
  // counts too.
  bool WaitUntilReading(std::chrono::milliseconds patience) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [this] { return reading_; });
  }

  std::unique_ptr<TDirectoryReader> OpenDirectory(const std::wstring&) override { return nullptr; }
  // A missing file and one larger than maxBytes both give false, and data is then left as it was.
  bool ReadFile(const std::wstring& path, size_t maxBytes, std::vector<uint8_t>& data) override {
    if (path == Gated) {
      std::unique_lock lock(mutex_);
      // The flag is set under the same lock that the wait below releases, so a test woken by it
      // can go on to call Open without blocking on this thread.
      reading_ = true;
      changed_.notify_all();
      changed_.wait(lock, [this] { return open_; });
    }
    const auto it = Files.find(path);
    if (it == Files.end() || it->second.size() > maxBytes) return false;
    data = it->second;
    return true;
  }
  // A path without an entry has no date, which the undated case relies on.
  std::optional<TCalendarDate> ModifiedDate(const std::wstring& path) override {
    const auto it = Modified.find(path);
    if (it == Modified.end()) return std::nullopt;
    return it->second;
  }
  wchar_t Separator() const override { return L'/'; }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  bool open_ = false, reading_ = false;
};

// Counts the worker's calls of onReady, which come from its own thread.
class TReadySignal {
 public:
  // The callback keeps a pointer to this object. The tests declare the signal before the worker,
  // so that the worker is destroyed first.
  std::function<void()> Callback() {
    return [this] {
      const std::lock_guard lock(mutex_);
      ++count_;
      changed_.notify_all();
    };
  }
  // The count runs over the object's whole life and is not reset by a wait. A test therefore waits
  // for the total so far, 1, then 2, then 3, and a signal that came before the call still counts.
  bool WaitFor(int count, std::chrono::milliseconds patience = 20s) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, patience, [&] { return count_ >= count; });
  }
  int Count() {
    const std::lock_guard lock(mutex_);
    return count_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  int count_ = 0;
};

// The picture as the show loaded it on its own thread before.
std::vector<uint8_t> LoadedHere(const std::vector<uint8_t>& file, TPictureKind kind, int32_t w, int32_t h) {
  TJpegFriend decoder;
  TFastDIB work, dest;
  // LoadUserPicture is given no width or height: it fills dest at the size allocated here, so this
  // has to come first.
  dest.Allocate(w, h, 32);
  LoadUserPicture(file.data(), file.size(), kind, dest, decoder, work);
  return testutil::StorageBytes(dest);
}

TEST(PictureWorker, HandsOverThePictureFilledToTheSizeAskedOnceItIsDone) {
  TFakeFiles files;
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  const std::vector<uint8_t> grey = ReadFixture("grey.jpg");
  files.Files[L"/p/a.jpg"] = jpeg;
  files.Files[L"/p/b.JPEG"] = grey;
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback());
  EXPECT_FALSE(worker.Busy());
  EXPECT_EQ(worker.Take(), nullptr) << "nothing was asked for";

  struct Case {
    const wchar_t* path;
    const std::vector<uint8_t>& file;
    int32_t width, height;
  };
  // The last case asks for the first file again at another size, so a result kept from the earlier
  // load would be noticed.
  const Case cases[] = {{L"/p/a.jpg", jpeg, 40, 30}, {L"/p/b.JPEG", grey, 17, 61}, {L"/p/a.jpg", jpeg, 7, 5}};
  int loads = 0;
  for (const Case& c : cases) {
    worker.Request(c.path, c.width, c.height);
    EXPECT_TRUE(worker.Busy());
    // The worker's signal has to come before Take, which gives null while nothing is finished.
    ASSERT_TRUE(ready.WaitFor(++loads));
    EXPECT_TRUE(worker.Busy()) << "done, but not taken yet";
    const auto result = worker.Take();
    ASSERT_NE(result, nullptr);
    EXPECT_FALSE(worker.Busy());
    EXPECT_EQ(worker.Take(), nullptr) << "a result is handed over once";
    EXPECT_EQ(result->Path, c.path);
    ASSERT_TRUE(result->Loaded);
    EXPECT_EQ(result->Picture.Storage(), TDibStorage::Memory);
    EXPECT_EQ(result->Picture.Width(), c.width);
    EXPECT_EQ(result->Picture.Height(), c.height);
    EXPECT_EQ(result->Picture.Bpp(), 32);
    // The expected bytes come from the same loader run on this thread, with the kind taken from
    // the name; b.JPEG shows that the case of the extension does not matter.
    EXPECT_EQ(testutil::StorageBytes(result->Picture),
              LoadedHere(c.file, PictureKindOfName(c.path), c.width, c.height));
  }
  EXPECT_EQ(ready.Count(), loads) << "one signal per load";
}

// With the show's pool, which frames drawn on another thread keep busy meanwhile, the fill
// goes in its bands and gives the same bytes.
TEST(PictureWorker, FillsInTheBandsOfThePoolThatDrawsTheFrames) {
  TFakeFiles files;
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  files.Files[L"/p/a.jpg"] = jpeg;
  TBandPool pool(4);
  std::atomic<bool> stop{false};
  // Runs of 100 rows with nothing to do follow each other without pause, so the worker's own use
  // of the pool has to share it with another caller.
  std::thread frames([&] {
    while (!stop) pool.Run(100, [](TRowBand) {});
  });
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback(), &pool);
  int loads = 0;
  // The sizes include one taller than wide and one of just 7 rows, little to divide among the
  // bands of a pool made with 4.
  const struct { int32_t w, h; } sizes[] = {{40, 30}, {17, 61}, {333, 7}};
  for (const auto& size : sizes) {
    worker.Request(L"/p/a.jpg", size.w, size.h);
    ASSERT_TRUE(ready.WaitFor(++loads));
    const auto result = worker.Take();
    ASSERT_NE(result, nullptr);
    ASSERT_TRUE(result->Loaded);
    EXPECT_EQ(testutil::StorageBytes(result->Picture), LoadedHere(jpeg, TPictureKind::Jpeg, size.w, size.h))
        << size.w << "x" << size.h;
  }
  // The flag has to be set before the join, or the loop would never end and the join would wait
  // for good.
  stop = true;
  frames.join();
}

// With dates asked for, each picture comes with the day it was taken: its EXIF date, else the
// day its file was last written; without, none is read.
TEST(PictureWorker, ReadsThePicturesDateWithItWhenAsked) {
  TFakeFiles files;
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  // 18:00 at seven hours behind UTC is 01:00 UTC on the 5th. The case expects the 4th, so the day
  // is the one on the camera's clock, not the UTC day.
  files.Files[L"/p/exif.jpg"] = testutil::JpegWithExif(
      jpeg, testutil::TExifBuilder().Exif(0x9003, "2019:05:04 18:00:00").Exif(0x9011, "-07:00").Tiff());
  files.Files[L"/p/plain.jpg"] = jpeg;
  files.Files[L"/p/undated.jpg"] = jpeg;
  // This file has both dates, so the first case shows that EXIF comes before the date of writing.
  files.Modified[L"/p/exif.jpg"] = {2025, 1, 2};
  files.Modified[L"/p/plain.jpg"] = {2025, 1, 3};
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback());
  struct Case {
    const wchar_t* path;
    bool readDates;
    std::optional<TCalendarDate> taken;
  };
  const Case cases[] = {{L"/p/exif.jpg", true, TCalendarDate{2019, 5, 4}},
                        {L"/p/plain.jpg", true, TCalendarDate{2025, 1, 3}},
                        {L"/p/undated.jpg", true, std::nullopt},
                        {L"/p/exif.jpg", false, std::nullopt},
                        {L"/p/plain.jpg", false, std::nullopt}};
  int loads = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.readDates ? "dates read " : "no dates ") << loads);
    // The setting is changed between loads of one worker; the last two cases repeat earlier paths
    // to show that switching it off takes effect.
    worker.ReadDates(c.readDates);
    worker.Request(c.path, 8, 6);
    ASSERT_TRUE(ready.WaitFor(++loads));
    const auto result = worker.Take();
    ASSERT_NE(result, nullptr);
    // A picture without a date still loads; the missing date is no failure.
    EXPECT_TRUE(result->Loaded);
    EXPECT_EQ(result->Taken, c.taken);
  }
}

TEST(PictureWorker, AFileThatCannotBeShownIsReportedAsNotLoaded) {
  TFakeFiles files;
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  files.Files[L"/p/cut.jpg"] = ReadFixture("truncated-baseline.jpg");
  // JPEG data under a PNG name: the name decides the kind, and data of another kind is refused.
  files.Files[L"/p/jpeg.png"] = jpeg;
  files.Files[L"/p/empty.jpg"] = {};
  files.Files[L"/p/huge.jpg"] = ReadFixture("huge.jpg");
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback());
  int loads = 0;
  for (const wchar_t* path : {L"/p/missing.jpg", L"/p/cut.jpg", L"/p/jpeg.png", L"/p/empty.jpg", L"/p/huge.jpg"}) {
    worker.Request(path, 32, 24);
    // The message is the length of the path: 14 for the missing file, 10 for cut.jpg, 12 for
    // empty.jpg, and 11 for both jpeg.png and huge.jpg.
    ASSERT_TRUE(ready.WaitFor(++loads)) << std::wstring(path).size();
    const auto result = worker.Take();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Path, path);
    EXPECT_FALSE(result->Loaded) << std::wstring(path).size();
  }
  // The worker goes on after failures.
  files.Files[L"/p/good.jpg"] = jpeg;
  worker.Request(L"/p/good.jpg", 32, 24);
  ASSERT_TRUE(ready.WaitFor(++loads));
  EXPECT_TRUE(worker.Take()->Loaded);
}

// A monitor taller than wide passes over a landscape picture, unread beyond its header,
// until this change has passed over kShapeCandidates of them.
TEST(PictureWorker, APictureOfTheOtherShapeIsPassedOverForAFewCandidates) {
  TFakeFiles files;
  files.Files[L"/p/wide.jpg"] = ReadFixture("colour-420.jpg");  // 37 x 23
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback());
  struct Case {
    int32_t width, height;
    int refused;
    bool loaded;
  };
  // The picture is 37 wide and 23 high. A 20x40 monitor refuses it up to a count of
  // kShapeCandidates - 1 and loads it at kShapeCandidates; a 40x20 monitor loads it at once.
  const Case cases[] = {
      {20, 40, 0, false}, {20, 40, kShapeCandidates - 1, false}, {20, 40, kShapeCandidates, true}, {40, 20, 0, true}};
  int loads = 0;
  for (const Case& c : cases) {
    worker.Request(L"/p/wide.jpg", c.width, c.height, c.refused);
    ASSERT_TRUE(ready.WaitFor(++loads));
    const auto result = worker.Take();
    ASSERT_NE(result, nullptr);
    EXPECT_EQ(result->Loaded, c.loaded) << c.width << "x" << c.height << " refused " << c.refused;
    // WrongShape tells a picture passed over from one that could not be loaded, as Loaded is false
    // for both.
    EXPECT_EQ(result->WrongShape, !c.loaded);
    EXPECT_EQ(result->Picture.Width(), c.loaded ? c.width : 0) << "passed over before any buffer is made";
  }
}

TEST(PictureWorker, OneLoadAtATime) {
  TFakeFiles files;
  files.Files[L"/p/a.jpg"] = ReadFixture("colour-420.jpg");
  files.Files[L"/p/b.jpg"] = ReadFixture("colour-444.jpg");
  files.Gated = L"/p/a.jpg";
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback());
  worker.Request(L"/p/a.jpg", 20, 20);
  // Waiting for the read to begin makes sure that the second request meets a running load; the
  // gate holds that load until Open.
  ASSERT_TRUE(files.WaitUntilReading(20s));
  worker.Request(L"/p/b.jpg", 20, 20);  // ignored: a load runs
  files.Open();
  ASSERT_TRUE(ready.WaitFor(1));
  const auto result = worker.Take();
  ASSERT_NE(result, nullptr);
  EXPECT_EQ(result->Path, L"/p/a.jpg");
  EXPECT_FALSE(worker.Busy());
  // This wait is meant to run out: a kept request would load b.jpg, which is not gated, and raise
  // the count to 2.
  EXPECT_FALSE(ready.WaitFor(2, 200ms)) << "the request made while busy was not kept";
}

TEST(PictureWorker, StopAbandonsTheLoadUnderWayAndEndsTheThread) {
  TFakeFiles files;
  files.Files[L"/p/slow.jpg"] = ReadFixture("colour-420.jpg");
  files.Gated = L"/p/slow.jpg";
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback());
  worker.Request(L"/p/slow.jpg", 20, 20);
  ASSERT_TRUE(files.WaitUntilReading(20s));
  // A read that does not return keeps the thread: the stop does not wait for it longer than asked.
  EXPECT_FALSE(worker.Stop(20ms));
  // The gate has to open before the second Stop, because the thread cannot end while its read is
  // held.
  files.Open();
  // Once the read returns, the load sees the stop before it decodes, and the thread ends.
  EXPECT_TRUE(worker.Stop());
  EXPECT_EQ(ready.Count(), 0) << "an abandoned load is not reported";
  EXPECT_EQ(worker.Take(), nullptr);
  worker.Request(L"/p/slow.jpg", 20, 20);  // after the stop: nothing happens
  EXPECT_FALSE(worker.Busy());
  EXPECT_TRUE(worker.Stop()) << "a second stop finds the thread ended";
}

TEST(PictureWorker, AnIdleWorkerStopsAtOnce) {
  TFakeFiles files;
  TReadySignal ready;
  TPictureWorker worker(files, ready.Callback());
  // The worker has had no request, so its thread must wake from waiting for one; a thread that
  // slept on would make this false after a second.
  EXPECT_TRUE(worker.Stop(1000ms));
}

TEST(UserPicture, ACancelRequestAbandonsTheLoadAndLeavesDestAsItWas) {
  const std::vector<uint8_t> jpeg = ReadFixture("colour-420.jpg");
  TJpegFriend decoder;
  TFastDIB work, dest;
  dest.Allocate(8, 8, 32);
  // A known value in the buffer makes a single byte written by the abandoned load visible.
  testutil::FillBytes(dest, 77);
  // The flag is set before the call, so the load is abandoned however early or late it first
  // looks.
  std::atomic<bool> cancel{true};
  EXPECT_THROW(
      LoadUserPicture(jpeg.data(), jpeg.size(), TPictureKind::Jpeg, dest, decoder, work, TDecodeControl{&cancel}),
      TDecodeAbandoned);
  EXPECT_EQ(testutil::StorageBytes(dest), std::vector<uint8_t>(dest.SizeBytes(), 77));
  // The same decoder and work buffer are used again, so this also shows that an abandoned load
  // leaves them fit for the next.
  cancel = false;
  LoadUserPicture(jpeg.data(), jpeg.size(), TPictureKind::Jpeg, dest, decoder, work, TDecodeControl{&cancel});
  EXPECT_EQ(testutil::StorageBytes(dest), LoadedHere(jpeg, TPictureKind::Jpeg, 8, 8));
}

}  // namespace
}  // namespace corvelle
