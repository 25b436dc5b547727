#include "imaging/formats/JpegDecoder.h"

#include <atomic>
#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE and size_t declared first
#include <utility>

#include <jpeglib.h>
// jerror.h after jpeglib.h: it needs its types.
#include <jerror.h>

#include "base/Exceptions.h"
#include "base/ResourceStream.h"
#include "imaging/MemoryBitmap.h"
#include "imaging/formats/DecodeLimits.h"
#include "imaging/formats/JpegBitmap.h"
#include "imaging/formats/PixelBudget.h"

namespace corvelle {
namespace {

// libjpeg's one-pass quantiser spaces these levels evenly: index j is grey (j * 255 + 117) / 235.
constexpr int kGreyLevels = 236;

// libjpeg reports a fatal error by calling error_exit, which must not return. Ours jumps back
// to the guarded call that entered libjpeg (RunGuarded below), which then reports failure, so
// the only frames jumped over are libjpeg's own C frames and a callback without locals.
struct TErrorManager {
  jpeg_error_mgr Public;  // first, so that libjpeg's pointer to it is a pointer to the whole
  std::jmp_buf Jump;
  char Message[JMSG_LENGTH_MAX] = {};
  bool RanOut = false;     // the data ended before the picture did
  bool HitMarker = false;  // a marker (an end of image, say) came inside a scan's coded data
  bool Abandoned = false;  // stopped through the caller's cancellation flag
};

void ErrorExit(j_common_ptr cinfo) {
  TErrorManager* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  (*cinfo->err->format_message)(cinfo, err->Message);
  std::longjmp(err->Jump, 1);
}

// The progress monitor: libjpeg calls it before every row of blocks it reads from a
// multi-scan file and before every batch of output lines. It counts each scan as it begins,
// before its data is decoded, against kMaxJpegScans and kMaxJpegScanWork, and stops the
// decode once the caller's flag is set; both are raised like a fatal error.
struct TProgress {
  jpeg_progress_mgr Public;  // first, as above
  const std::atomic<bool>* Cancel = nullptr;
  int LastScan = 0;
  int Scans = 0;
  int64_t Work = 0;
  uint32_t ComponentsInScans = 0;  // bit i: component i appeared in a scan
};

[[noreturn]] void Refuse(j_common_ptr cinfo, const char* message) {
  TErrorManager* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  std::snprintf(err->Message, sizeof err->Message, "%s", message);
  std::longjmp(err->Jump, 1);
}

void MonitorProgress(j_common_ptr cinfo) {
  auto* info = reinterpret_cast<j_decompress_ptr>(cinfo);
  auto* progress = reinterpret_cast<TProgress*>(cinfo->progress);
  if (progress->Cancel && progress->Cancel->load(std::memory_order_relaxed)) {
    reinterpret_cast<TErrorManager*>(cinfo->err)->Abandoned = true;
    Refuse(cinfo, "Decoding abandoned");
  }
  if (info->input_scan_number == progress->LastScan) return;
  progress->LastScan = info->input_scan_number;
  if (++progress->Scans > kMaxJpegScans) {
    char message[JMSG_LENGTH_MAX];
    std::snprintf(message, sizeof message, "JPEG picture has more than %d scans", kMaxJpegScans);
    Refuse(cinfo, message);
  }
  // A scan covers MCUs_per_row x MCU_rows_in_scan MCUs of blocks_in_MCU blocks each, whether
  // it is interleaved or holds one component.
  const bool acRefinement = info->Ss != 0 && info->Ah != 0;
  progress->Work += int64_t{info->MCUs_per_row} * info->MCU_rows_in_scan * info->blocks_in_MCU * (acRefinement ? 3 : 1);
  for (int i = 0; i < info->comps_in_scan; ++i)
    progress->ComponentsInScans |= 1u << (info->cur_comp_info[i]->component_index & 31);
  if (progress->Work > kMaxJpegScanWork) {
    char message[JMSG_LENGTH_MAX];
    std::snprintf(message, sizeof message, "JPEG picture's scans cover more than %lld blocks",
                  static_cast<long long>(kMaxJpegScanWork));
    Refuse(cinfo, message);
  }
}

// Warnings (a truncated file, corrupt entropy-coded data) are counted by libjpeg's own
// emit_message and decoding goes on; nothing is printed.
void OutputMessage(j_common_ptr) {}

// libjpeg's own emit_message counts warnings and prints the first; ours counts them, notes
// whether the data ran out or a marker cut a scan short, and prints nothing.
void EmitMessage(j_common_ptr cinfo, int level) {
  if (level >= 0) return;  // trace messages
  TErrorManager* err = reinterpret_cast<TErrorManager*>(cinfo->err);
  if (cinfo->err->msg_code == JWRN_JPEG_EOF) err->RanOut = true;
  if (cinfo->err->msg_code == JWRN_HIT_MARKER) err->HitMarker = true;
  ++cinfo->err->num_warnings;
}

// A source over bytes in memory that behaves as libjpeg's own sources at the end of the data:
// a warning and an inserted end-of-image marker, so that a truncated picture is completed the
// way libjpeg completes it, and the source never suspends.
void InitSource(j_decompress_ptr) {}

boolean FillInputBuffer(j_decompress_ptr cinfo) {
  static const JOCTET kEndOfImage[2] = {0xFF, JPEG_EOI};
  WARNMS(cinfo, JWRN_JPEG_EOF);
  cinfo->src->next_input_byte = kEndOfImage;
  cinfo->src->bytes_in_buffer = sizeof kEndOfImage;
  return TRUE;
}

void SkipInputData(j_decompress_ptr cinfo, long count) {
  if (count <= 0) return;
  jpeg_source_mgr* src = cinfo->src;
  while (static_cast<unsigned long>(count) > src->bytes_in_buffer) {
    count -= static_cast<long>(src->bytes_in_buffer);
    FillInputBuffer(cinfo);
  }
  src->next_input_byte += count;
  src->bytes_in_buffer -= static_cast<size_t>(count);
}

void TermSource(j_decompress_ptr) {}

// Runs one step of libjpeg calls; false when libjpeg raised a fatal error inside it. The step
// must not create C++ objects with destructors: a jump out of it would skip them.
template <typename Step>
bool RunGuarded(TErrorManager& err, const Step& step) {
  if (setjmp(err.Jump)) return false;
  step();
  return true;
}

// One decompression of bytes in memory. Every libjpeg call goes through Run, which turns a
// fatal error into Exception (TDecodeAbandoned when the caller stopped it); the destructor
// releases all that libjpeg allocated, on every path, and fills in the caller's report.
class TDecompressor {
 public:
  TDecompressor(const uint8_t* data, size_t size, const TDecodeControl& control = {})
      : size_(size), report_(control.Report) {
    info_.err = jpeg_std_error(&err_.Public);
    err_.Public.error_exit = ErrorExit;
    err_.Public.output_message = OutputMessage;
    err_.Public.emit_message = EmitMessage;
    if (!RunGuarded(err_, [this] { jpeg_create_decompress(&info_); })) {
      // A half-made object: jpeg_destroy_decompress frees whatever it got.
      jpeg_destroy_decompress(&info_);
      throw Exception(err_.Message);
    }
    source_.init_source = InitSource;
    source_.fill_input_buffer = FillInputBuffer;
    source_.skip_input_data = SkipInputData;
    source_.resync_to_restart = jpeg_resync_to_restart;
    source_.term_source = TermSource;
    source_.next_input_byte = data;
    source_.bytes_in_buffer = size;
    info_.src = &source_;
    progress_.Cancel = control.Cancel;
  }
  ~TDecompressor() {
    if (report_) {
      report_->BytesRead = err_.RanOut ? size_ : size_ - source_.bytes_in_buffer;
      report_->Scans = progress_.Scans;
      report_->ScanWork = progress_.Work;
    }
    jpeg_destroy_decompress(&info_);
  }
  TDecompressor(const TDecompressor&) = delete;
  TDecompressor& operator=(const TDecompressor&) = delete;

  jpeg_decompress_struct& Info() { return info_; }
  bool RanOut() const { return err_.RanOut; }

  // True when the picture decoded is not all there: the data ran out, a marker cut a scan
  // short, or the file ended (with its end-of-image marker) before some component or some
  // band of coefficients had any scan. Called after the last line is read.
  bool EndedEarly() const {
    if (err_.RanOut || err_.HitMarker || info_.output_scanline < info_.output_height) return true;
    for (int c = 0; c < info_.num_components; ++c) {
      if ((progress_.ComponentsInScans & (1u << c)) == 0) return true;
      // Progressive files only: each coefficient's bits so far, -1 for none yet.
      if (info_.coef_bits)
        for (int k = 0; k < DCTSIZE2; ++k)
          if (info_.coef_bits[c][k] < 0) return true;
    }
    return false;
  }

  void MonitorScans() {
    progress_.Public.progress_monitor = MonitorProgress;
    info_.progress = &progress_.Public;
  }

  template <typename Step>
  void Run(const Step& step) {
    if (RunGuarded(err_, step)) return;
    if (err_.Abandoned) throw TDecodeAbandoned();
    throw Exception(err_.Message);
  }

  // Reads the header up to the first scan; a stream of tables only has no picture.
  void ReadHeader() {
    int result = 0;
    Run([&] { result = jpeg_read_header(&info_, TRUE); });
    if (result != JPEG_HEADER_OK) throw Exception("JPEG datastream contains no image");
  }

 private:
  TErrorManager err_;
  jpeg_decompress_struct info_{};
  TProgress progress_{};
  jpeg_source_mgr source_{};
  size_t size_;
  TDecodeReport* report_;
};

TJpegBitmap MakeBitmap(TDibStorage storage, int32_t width, int32_t height, int bitCount, const TFPalette& colors,
                       uint32_t colorCount) {
  return storage == TDibStorage::Memory ? CreateMemoryJpegBitmap(width, height, bitCount, colors, colorCount)
                                        : CreateJpegBitmap(width, height, bitCount, colors, colorCount);
}

void FreeBitmap(TDibStorage storage, TBitmapHandle handle) {
  if (storage == TDibStorage::Memory)
    DestroyMemoryJpegBitmap(handle);
  else
    DestroyJpegBitmap(handle);
}

// Frees a decoder bitmap unless it is handed on.
class TBitmapOwner {
 public:
  TBitmapOwner(TDibStorage storage, TBitmapHandle handle) : storage_(storage), handle_(handle) {}
  ~TBitmapOwner() { FreeBitmap(storage_, handle_); }
  TBitmapOwner(const TBitmapOwner&) = delete;
  TBitmapOwner& operator=(const TBitmapOwner&) = delete;
  TBitmapHandle Release() { return std::exchange(handle_, nullptr); }

 private:
  TDibStorage storage_;
  TBitmapHandle handle_;
};

}  // namespace

TJpegFriend::TJpegFriend() = default;

TJpegFriend::TJpegFriend(TDibStorage storage) : storage_(storage) {}

TJpegFriend::~TJpegFriend() {
  DropBitmap();
}

void TJpegFriend::LoadFromStream(const TResourceStream& stream) {
  LoadFromMemory(stream.Data(), stream.Size());
}

void TJpegFriend::LoadFromMemory(const uint8_t* data, size_t size) {
  DropBitmap();
  data_.clear();
  width_ = height_ = 0;

  std::vector<uint8_t> copy(data, data + size);
  TDecompressor jpeg(copy.data(), copy.size());
  jpeg.ReadHeader();
  CheckPixelBudget(jpeg.Info().image_width, jpeg.Info().image_height);
  width_ = static_cast<int32_t>(jpeg.Info().image_width);
  height_ = static_cast<int32_t>(jpeg.Info().image_height);
  data_ = std::move(copy);
}

TBitmapHandle TJpegFriend::Bitmap(const TDecodeControl& control) {
  if (!bitmap_) Decode(control);
  return bitmap_;
}

void TJpegFriend::LoadBitmapInto(TFastDIB& image) {
  const TBitmapHandle bitmap = Bitmap();
  if (storage_ == TDibStorage::Memory)
    image.LoadFromMemoryBitmap(*static_cast<const TMemoryBitmap*>(bitmap));
  else
    image.LoadFromBitmapHandle(bitmap);
}

void TJpegFriend::SetScaleDenominator(int denominator) {
  if (denominator != 2 && denominator != 4 && denominator != 8) denominator = 1;
  if (denominator == scaleDenominator_) return;
  DropBitmap();
  scaleDenominator_ = denominator;
}

void TJpegFriend::SetGreyToRgb(bool rgb) {
  if (rgb == greyToRgb_) return;
  DropBitmap();
  greyToRgb_ = rgb;
}

void TJpegFriend::DropBitmap() {
  FreeBitmap(storage_, bitmap_);
  bitmap_ = nullptr;
}

void TJpegFriend::Decode(const TDecodeControl& control) {
  if (data_.empty()) throw Exception("No JPEG picture loaded");
  if (control.Cancelled()) throw TDecodeAbandoned();

  TDecompressor jpeg(data_.data(), data_.size(), control);
  jpeg.MonitorScans();
  jpeg.ReadHeader();
  jpeg_decompress_struct& info = jpeg.Info();

  // Everything else stays at libjpeg's defaults: the accurate integer IDCT, fancy
  // upsampling, block smoothing. With one output component libjpeg always takes its one-pass
  // quantiser (evenly spaced levels, Floyd-Steinberg by default), whatever two_pass_quantize says.
  // A greyscale picture comes out as RGB, every level kept, when asked for.
  const bool grey = info.jpeg_color_space == JCS_GRAYSCALE && !greyToRgb_;
  const bool greyAsRgb = info.jpeg_color_space == JCS_GRAYSCALE && greyToRgb_;
  if (grey) {
    info.quantize_colors = TRUE;
    info.desired_number_of_colors = kGreyLevels;
  } else {
    info.out_color_space = JCS_RGB;
  }
  const int bitCount = grey ? 8 : 24;
  info.scale_num = 1;
  info.scale_denom = static_cast<unsigned int>(scaleDenominator_);
  jpeg.Run([&] { jpeg_calc_output_dimensions(&info); });

  // The load refused any size over the pixel budget, so the bitmap is far below the platform's
  // 32-bit limit on bitmap sizes.
  const int32_t width = static_cast<int32_t>(info.output_width);
  const int32_t height = static_cast<int32_t>(info.output_height);
  const int64_t stride = RowBytes(width, bitCount);

  jpeg.Run([&] { jpeg_start_decompress(&info); });

  TFPalette colors{};
  uint32_t colorCount = 0;
  if (grey) {
    colorCount = static_cast<uint32_t>(info.actual_number_of_colors);
    for (uint32_t j = 0; j < colorCount; ++j) {
      const uint8_t level = info.colormap[0][j];
      colors[j] = TFColorQuad{level, level, level, 0};
    }
  }
  const TJpegBitmap bitmap = MakeBitmap(storage_, width, height, bitCount, colors, colorCount);
  TBitmapOwner owner(storage_, bitmap.Handle);

  // libjpeg's first output line is the top row on screen, the last storage row.
  std::vector<JSAMPROW> lines(static_cast<size_t>(height));
  for (int32_t k = 0; k < height; ++k)
    lines[static_cast<size_t>(k)] = bitmap.Bits + static_cast<size_t>(height - 1 - k) * static_cast<size_t>(stride);
  jpeg.Run([&] {
    while (info.output_scanline < info.output_height) {
      // Our source never suspends, so no call returns empty-handed; should one, the
      // shortfall is reported by jpeg_finish_decompress.
      if (jpeg_read_scanlines(&info, &lines[info.output_scanline], info.output_height - info.output_scanline) == 0)
        break;
    }
  });
  // Before jpeg_finish_decompress, which frees what libjpeg knows of the scans.
  const bool endedEarly = jpeg.EndedEarly();
  jpeg.Run([&] { jpeg_finish_decompress(&info); });

  // Red, green and blue are the same bytes in a grey picture.
  if (!grey && !greyAsRgb) {
    for (uint8_t* line : lines)
      for (int32_t x = 0; x < width; ++x) std::swap(line[3 * x], line[3 * x + 2]);
  }
  truncated_ = endedEarly || jpeg.RanOut();
  bitmap_ = owner.Release();
}

}  // namespace corvelle
