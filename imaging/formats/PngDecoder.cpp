#include "imaging/formats/PngDecoder.h"

#include <png.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <string>

#include "base/Exceptions.h"

namespace corvelle {
namespace {

constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

uint32_t BigEndian32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

bool IsType(const uint8_t* type, const char* name) {
  return std::memcmp(type, name, 4) == 0;
}

// The chunks whose content the pixels depend on: only these reach libpng.
bool PixelChunk(const uint8_t* type) {
  for (const char* name : {"IHDR", "PLTE", "IDAT", "IEND", "tRNS", "gAMA", "sRGB"})
    if (IsType(type, name)) return true;
  return false;
}

bool IsLetter(uint8_t c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
}

// A colour byte of alpha a laid over black, rounded to nearest.
uint8_t OverBlack(unsigned value, unsigned alpha) {
  return static_cast<uint8_t>((value * alpha + 127) / 255);
}

// What libpng's callbacks share with the reader. Plain data: libpng's errors jump over the
// frames in between.
struct TPngState {
  TFastDIB* Image = nullptr;
  int64_t MaxPixels = 0;
  const std::atomic<bool>* Cancel = nullptr;
  uint32_t Width = 0, Height = 0;
  bool Interlaced = false;
  int Channels = 0;  // 3 or 4 after the transformations
  int64_t RowsExpected = 0;
  int64_t RowsDecoded = 0;
  bool Done = false;  // the last row is in
  bool Abandoned = false;
  size_t LargestAllocation = 0;
  char Message[200] = {};
};

void OnError(png_structp png, png_const_charp message) {
  auto* state = static_cast<TPngState*>(png_get_error_ptr(png));
  if (message != state->Message) std::snprintf(state->Message, sizeof state->Message, "%s", message);
  png_longjmp(png, 1);
}

void OnWarning(png_structp, png_const_charp) {}

png_voidp OnAllocate(png_structp png, png_alloc_size_t size) {
  auto* state = static_cast<TPngState*>(png_get_mem_ptr(png));
  state->LargestAllocation = std::max(state->LargestAllocation, static_cast<size_t>(size));
  return std::malloc(size);
}

void OnFree(png_structp, png_voidp memory) {
  std::free(memory);
}

// Called at the first image data, after every chunk before it: sets the transformations
// that make every row 8-bit RGB or RGBA and allocates the picture.
void OnInfo(png_structp png, png_infop info) {
  auto* state = static_cast<TPngState*>(png_get_progressive_ptr(png));
  png_uint_32 width = 0, height = 0;
  int depth = 0, colourType = 0, interlace = 0;
  png_get_IHDR(png, info, &width, &height, &depth, &colourType, &interlace, nullptr, nullptr);
  // libpng limits both sides to kMaxPngSide; the buffer's sides are 32-bit signed.
  if (width == 0 || height == 0 || width > INT32_MAX || height > INT32_MAX ||
      int64_t{width} * int64_t{height} > state->MaxPixels) {
    std::snprintf(state->Message, sizeof state->Message, "too large: %u x %u", static_cast<unsigned>(width),
                  static_cast<unsigned>(height));
    png_error(png, state->Message);
  }
  png_set_expand(png);  // palette, grey below 8 bits and tRNS to 8- or 16-bit channels, alpha
  png_set_scale_16(png);
  png_set_gray_to_rgb(png);
  // A file without gAMA or sRGB is taken as stored: sRGB.
  png_fixed_point gamma = 0;
  if (png_get_gAMA_fixed(png, info, &gamma)) png_set_gamma_fixed(png, PNG_DEFAULT_sRGB, gamma);
  png_read_update_info(png, info);
  state->Channels = png_get_channels(png, info);
  if (png_get_bit_depth(png, info) != 8 || (state->Channels != 3 && state->Channels != 4))
    png_error(png, "unexpected row format");

  state->Width = width;
  state->Height = height;
  state->Interlaced = interlace != PNG_INTERLACE_NONE;
  state->RowsExpected = height;
  if (state->Interlaced) {
    // libpng skips the passes that hold no pixel.
    state->RowsExpected = 0;
    for (int pass = 0; pass < 7; ++pass)
      if (PNG_PASS_COLS(width, pass) > 0) state->RowsExpected += PNG_PASS_ROWS(height, pass);
  }

  bool allocated = false;
  try {
    state->Image->Allocate(static_cast<int32_t>(width), static_cast<int32_t>(height), 24);
    allocated = true;
  } catch (const std::exception& e) {
    std::snprintf(state->Message, sizeof state->Message, "%s", e.what());
  }
  if (!allocated) png_error(png, state->Message);
}

// One row of one pass, transformed: its pixels go to their places in the picture.
void OnRow(png_structp png, png_bytep row, png_uint_32 rowNumber, int pass) {
  auto* state = static_cast<TPngState*>(png_get_progressive_ptr(png));
  if (state->Cancel && state->Cancel->load(std::memory_order_relaxed)) {
    state->Abandoned = true;
    png_error(png, "decoding abandoned");
  }
  if (!row || state->Done || pass < 0 || pass > 6) return;
  uint32_t y = rowNumber, firstColumn = 0, columnShift = 0, count = state->Width;
  if (state->Interlaced) {
    y = PNG_ROW_FROM_PASS_ROW(rowNumber, pass);
    firstColumn = PNG_PASS_START_COL(pass);
    columnShift = PNG_PASS_COL_SHIFT(pass);
    count = PNG_PASS_COLS(state->Width, pass);
  }
  if (y >= state->Height) return;
  // The first (top) row is the last storage row: bottom-up.
  uint8_t* out = state->Image->Row(static_cast<int32_t>(state->Height - 1 - y));
  const size_t channels = static_cast<size_t>(state->Channels);
  for (uint32_t k = 0; k < count; ++k) {
    const png_byte* p = row + k * channels;
    uint8_t* q = out + 3 * (size_t{firstColumn} + (size_t{k} << columnShift));
    if (channels == 4) {
      q[0] = OverBlack(p[2], p[3]);
      q[1] = OverBlack(p[1], p[3]);
      q[2] = OverBlack(p[0], p[3]);
    } else {
      q[0] = p[2];
      q[1] = p[1];
      q[2] = p[0];
    }
  }
  if (++state->RowsDecoded == state->RowsExpected) state->Done = true;
}

// Owns libpng's reader, on every path.
class TPngReader {
 public:
  explicit TPngReader(TPngState& state) {
    png_ = png_create_read_struct_2(PNG_LIBPNG_VER_STRING, &state, OnError, OnWarning, &state, OnAllocate, OnFree);
    if (png_) info_ = png_create_info_struct(png_);
    if (!info_) {
      png_destroy_read_struct(&png_, nullptr, nullptr);
      throw Exception("PNG picture: out of memory");
    }
    png_set_progressive_read_fn(png_, &state, OnInfo, OnRow, nullptr);
    png_set_user_limits(png_, kMaxPngSide, kMaxPngSide);
    png_set_chunk_malloc_max(png_, kMaxPngChunkBytes);
    png_set_chunk_cache_max(png_, kMaxPngChunkCache);
  }
  ~TPngReader() { png_destroy_read_struct(&png_, &info_, nullptr); }
  TPngReader(const TPngReader&) = delete;
  TPngReader& operator=(const TPngReader&) = delete;

  // Hands bytes to libpng, which calls back as rows complete; false when it raised an error.
  bool Feed(const uint8_t* bytes, size_t count) {
    if (setjmp(png_jmpbuf(png_))) return false;
    png_process_data(png_, info_, const_cast<png_bytep>(bytes), count);
    return true;
  }

 private:
  png_structp png_ = nullptr;
  png_infop info_ = nullptr;
};

// Fills in the caller's report when the decode ends, however it ends.
struct TReportOnExit {
  const TPngState& State;
  const size_t& Fed;
  TDecodeReport* Report;
  ~TReportOnExit() {
    if (!Report) return;
    Report->BytesRead = Fed;
    Report->RowsDecoded = State.RowsDecoded;
    Report->LargestAllocation = State.LargestAllocation;
  }
};

}  // namespace

void DecodePng(const uint8_t* data, size_t size, int64_t maxPixels, TFastDIB& image, const TDecodeControl& control) {
  if (control.Cancelled()) throw TDecodeAbandoned();
  if (!data || size < sizeof kSignature || std::memcmp(data, kSignature, sizeof kSignature) != 0)
    throw Exception("PNG picture: Not a PNG file");

  TPngState state;
  state.Image = &image;
  state.MaxPixels = maxPixels;
  state.Cancel = control.Cancel;
  size_t fed = 0;
  const TReportOnExit report{state, fed, control.Report};
  TPngReader reader(state);
  const auto fail = [&](const char* message) {
    if (state.Abandoned) throw TDecodeAbandoned();
    throw Exception(std::string("PNG picture: ") + message);
  };
  const auto feed = [&](size_t at, size_t count) {
    fed += count;
    if (!reader.Feed(data + at, count)) fail(state.Message);
  };

  // Chunk by chunk: those the pixels need whole, the image data in pieces until the last row
  // is in; the others are passed over by their length, unread.
  feed(0, sizeof kSignature);
  size_t pos = sizeof kSignature;
  while (!state.Done && size - pos >= 8) {
    if (control.Cancelled()) throw TDecodeAbandoned();
    const uint32_t length = BigEndian32(data + pos);
    const uint8_t* type = data + pos + 4;
    if (length > PNG_UINT_31_MAX) fail("chunk length out of range");
    if (!std::all_of(type, type + 4, IsLetter)) fail("invalid chunk type");
    const size_t end = pos + std::min(size - pos, size_t{12} + length);
    if (IsType(type, "IDAT")) {
      for (size_t at = pos; at < end && !state.Done;) {
        const size_t piece = std::min(end - at, kPngFeedBytes);
        feed(at, piece);
        at += piece;
      }
    } else if (PixelChunk(type)) {
      if (length > kMaxPngChunkBytes) fail("chunk too large");
      feed(pos, end - pos);
    } else if (type[0] >= 'A' && type[0] <= 'Z') {
      fail("unknown critical chunk");
    }
    pos = end;
  }
  if (!state.Done) fail(state.Message[0] ? state.Message : "data ends before the picture does");
}

}  // namespace corvelle
