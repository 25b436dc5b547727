// What decoding one file may cost, and how a caller stops a decode in progress. Every limit a
// decoder of imaging/formats/ applies is a constant here, beside the pixel budget
// (PixelBudget.h), so that every decoder bounds its cost the same way: by the size the file
// declares, never by what its bytes can make a library do.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "base/Exceptions.h"
#include "imaging/formats/PixelBudget.h"

namespace corvelle {

// JPEG: a progressive file may hold any number of scans, each a few bytes long that has
// libjpeg go over every block of the picture once more; real files have about ten.
inline constexpr int kMaxJpegScans = 500;

// JPEG: the blocks that all scans together may cover, an AC refinement scan's counting three
// times (libjpeg looks at every coefficient of its band in every block, about three times the
// work of any other scan: 110 ns a block against 30 to 40 here). 100 million admits a
// 200-megapixel progressive file of any ordinary scan script (4:4:4 with libjpeg's own script
// comes to 69 million, 4:2:0 to 41 million), and caps the scans a hostile file can add at about
// four seconds however it spends them. Smaller pictures get as many scans as kMaxJpegScans.
inline constexpr int64_t kMaxJpegScanWork = 100'000'000;

// PNG: the most bytes libpng may hold for one chunk (png_set_chunk_malloc_max) and the most
// a chunk the reader hands to libpng may declare. Only the chunks the pixels need reach libpng
// (header, palette, transparency, gamma, image data, end); the largest of those is a 768-byte
// palette. Text, colour profiles and other metadata are passed over unread, so a chunk that
// declares a gigabyte costs nothing; this cap stands behind that.
inline constexpr size_t kMaxPngChunkBytes = size_t{4} << 20;

// PNG: the most ancillary chunks libpng keeps (png_set_chunk_cache_max). None reaches it;
// a file of thousands of small chunks cannot make it keep them.
inline constexpr uint32_t kMaxPngChunkCache = 32;

// PNG: the longest side libpng accepts (png_set_user_limits), its own default; the pixel
// budget bounds the area.
inline constexpr uint32_t kMaxPngSide = 1'000'000;

// PNG: image data reaches libpng in pieces of at most this many bytes, and reading stops after
// the piece that completes the last row: data after the picture costs at most one piece
// (libpng itself inflates at most one row of it).
inline constexpr size_t kPngFeedBytes = 16384;

// What one decode cost, for tests and measurements; filled in on every path, failure included.
struct TDecodeReport {
  size_t BytesRead = 0;          // of the file's bytes, those the decoding library was given
  int64_t RowsDecoded = 0;       // PNG: rows delivered, those of every interlace pass counted
  int Scans = 0;                 // JPEG: scans begun
  int64_t ScanWork = 0;          // JPEG: blocks of the scans begun, weighted as kMaxJpegScanWork
  size_t LargestAllocation = 0;  // PNG: libpng's largest single allocation
};

// Passed to a decode by a caller that may want to stop it. Cancel, when given, is read at
// every row (PNG) or row of blocks (JPEG); once another thread has set it, the decode stops
// and raises TDecodeAbandoned. The default never cancels and reports nothing.
struct TDecodeControl {
  const std::atomic<bool>* Cancel = nullptr;
  TDecodeReport* Report = nullptr;

  bool Cancelled() const { return Cancel && Cancel->load(std::memory_order_relaxed); }
};

// A decode stopped through TDecodeControl::Cancel; nothing is wrong with the file. An
// Exception, so that callers that only skip bad files are safe; a caller that tells the two
// apart catches this one first.
class TDecodeAbandoned : public Exception {
 public:
  TDecodeAbandoned() : Exception("Decoding abandoned") {}
};

// For decoders that ask between pieces of their work (rows, bands, chunks of input).
inline void ThrowIfCancelled(const TDecodeControl& control) {
  if (control.Cancelled()) throw TDecodeAbandoned();
}

}  // namespace corvelle
