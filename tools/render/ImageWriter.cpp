/*
 * Encodes a picture buffer as BMP or PNG into a temporary file and moves it to the requested name
 * once complete. WriteImage checks the depth, opens the temporary, hands it to one of the two
 * encoders and then commits it. The temporary's owner holds the open FILE throughout, so an
 * exception raised before the commit closes and deletes it on the way out. The PNG encoder reports
 * failure by return value and a text buffer instead, and WriteImage turns that into the same kind
 * of exception.
 */
#include "tools/render/ImageWriter.h"

#include <cerrno>
#include <csetjmp>
#include <cstdio>
#include <string>
#include <system_error>

#include "base/Exceptions.h"

#ifdef CORVELLE_HAVE_PNG
#include <png.h>
#endif

namespace corvelle::render {
namespace {

namespace fs = std::filesystem;

std::string Quoted(const fs::path& path) {
  return "'" + path.string() + "'";
}

// ".name.tmp" beside "name".
fs::path TempPath(const fs::path& path) {
  std::string name = path.filename().string();
  name.insert(name.begin(), '.');
  name.append(".tmp");
  // Keeping the parent directory keeps the rename in Commit within one directory, so no data has
  // to be copied between file systems.
  return path.parent_path() / name;
}

// The temporary file beside the final one; removed unless Commit renamed it into place.
class TTempFile {
 public:
  explicit TTempFile(const fs::path& path) : path_(path), temp_(TempPath(path)) {
    file_ = std::fopen(temp_.string().c_str(), "wb");
    // A throw here skips the destructor, and nothing is left to clean up because no file was
    // opened.
    if (!file_) Fail(std::generic_category().message(errno));
  }
  ~TTempFile() {
    // Closed before the removal because Windows does not normally delete a file that is still
    // open. The error_code form of remove reports failure instead of throwing, which matters while
    // another exception is unwinding.
    if (file_) std::fclose(file_);
    if (!committed_) {
      std::error_code ignored;
      fs::remove(temp_, ignored);
    }
  }
  TTempFile(const TTempFile&) = delete;
  TTempFile& operator=(const TTempFile&) = delete;

  FILE* File() const { return file_; }

  void Write(const void* data, size_t size) {
    if (std::fwrite(data, 1, size, file_) != size) Fail(std::generic_category().message(errno));
  }

  void Commit() {
    const bool flushed = std::fflush(file_) == 0;
    // Saved at once, because fclose may overwrite errno and the message should give the first
    // failure.
    const int flushError = errno;
    const bool closed = std::fclose(file_) == 0;
    // Cleared before any throw: the stream is gone even when fclose fails, and the destructor must
    // not close it again.
    file_ = nullptr;
    if (!flushed || !closed) Fail(std::generic_category().message(flushed ? errno : flushError));
    std::error_code ec;
    fs::rename(temp_, path_, ec);
    if (ec) Fail(ec.message());
    // Set last, so a failed rename still has the destructor remove the temporary.
    committed_ = true;
  }

  [[noreturn]] void Fail(const std::string& why) const {
    throw Exception("cannot write " + Quoted(path_) + ": " + why);
  }

 private:
  fs::path path_;
  fs::path temp_;
  FILE* file_ = nullptr;
  bool committed_ = false;
};

// Writes the low byte first, whatever the machine's byte order, and moves the caller's pointer on:
// 40 becomes 28 00 in hex.
void Put16(uint8_t*& at, uint32_t v) {
  for (int i = 0; i < 2; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
}
void Put32(uint8_t*& at, uint32_t v) {
  for (int i = 0; i < 4; ++i) *at++ = static_cast<uint8_t>(v >> (8 * i));
}

void WriteBmp(TTempFile& out, const TFastDIB& image) {
  const uint32_t paletteBytes = image.Bpp() == 8 ? 256 * 4 : 0;
  // Offset of the first pixel: 14 + 40 = 54 bytes for 32-bit pictures, 54 + 1024 = 1078 for 8-bit
  // ones with their palette.
  const uint32_t pixelsAt = 14 + 40 + paletteBytes;
  // Summed in 64 bits so that the check below sees the true size before it is cut to the header's
  // 32-bit field.
  const uint64_t fileSize = pixelsAt + static_cast<uint64_t>(image.SizeBytes());
  if (fileSize > UINT32_MAX) out.Fail("the picture is too large for a BMP file");

  uint8_t header[14 + 40];
  uint8_t* at = header;
  *at++ = 'B';
  *at++ = 'M';
  Put32(at, static_cast<uint32_t>(fileSize));
  Put32(at, 0);  // two reserved words
  Put32(at, pixelsAt);
  Put32(at, 40);  // BITMAPINFOHEADER
  Put32(at, static_cast<uint32_t>(image.Width()));
  Put32(at, static_cast<uint32_t>(image.Height()));  // positive: bottom-up, like the storage
  Put16(at, 1);                                      // planes
  Put16(at, image.Bpp());
  Put32(at, 0);  // BI_RGB
  Put32(at, static_cast<uint32_t>(image.SizeBytes()));
  Put32(at, 2835);  // 72 dots per inch, in dots per metre
  Put32(at, 2835);
  Put32(at, image.Bpp() == 8 ? 256 : 0);  // colours used
  Put32(at, 0);                           // colours important
  out.Write(header, sizeof header);

  if (image.Bpp() == 8) {
    uint8_t palette[256 * 4];
    for (int i = 0; i < 256; ++i) {
      // Blue, green and red all equal the index, so index 200 shows as grey 200.
      palette[i * 4] = palette[i * 4 + 1] = palette[i * 4 + 2] = static_cast<uint8_t>(i);
      palette[i * 4 + 3] = 0;
    }
    out.Write(palette, sizeof palette);
  }
  out.Write(image.Bits(), image.SizeBytes());
}

#ifdef CORVELLE_HAVE_PNG
// The storage row that holds screen row `y` (0 at the top).
int32_t StorageRow(const TFastDIB& image, int32_t y) {
  // With a height of 100, screen row 0 is storage row 99 and screen row 99 is storage row 0. A
  // height that is not positive means the rows already run top-down.
  return image.Height() > 0 ? image.Height() - 1 - y : y;
}

struct TPngError {
  char Text[256] = "";
};

// libpng does not allow an error handler to return, so this one jumps back to the setjmp in
// EncodePng. The message is copied first, cut to 255 characters if longer, into a buffer that
// outlives that frame.
void OnPngError(png_structp png, png_const_charp message) {
  auto* error = static_cast<TPngError*>(png_get_error_ptr(png));
  std::snprintf(error->Text, sizeof error->Text, "%s", message);
  png_longjmp(png, 1);
}

void OnPngWarning(png_structp, png_const_charp) {}

// libpng reports its errors by longjmp out of its own calls: nothing in this frame needs a
// destructor, and nothing set before setjmp changes after it.
bool EncodePng(FILE* file, const TFastDIB& image, TPngError& error) {
  png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, &error, OnPngError, OnPngWarning);
  png_infop info = png ? png_create_info_struct(png) : nullptr;
  if (!info) {
    png_destroy_write_struct(&png, nullptr);
    std::snprintf(error.Text, sizeof error.Text, "out of memory");
    return false;
  }
  // Reached a second time, with a nonzero value, when OnPngError jumps; both structs exist by then
  // and are freed here.
  if (setjmp(png_jmpbuf(png))) {
    png_destroy_write_struct(&png, &info);
    return false;
  }
  png_init_io(png, file);
  const bool grey = image.Bpp() == 8;
  png_set_IHDR(png, info, static_cast<png_uint_32>(image.Width()), static_cast<png_uint_32>(image.AbsHeight()), 8,
               grey ? PNG_COLOR_TYPE_GRAY : PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
               PNG_FILTER_TYPE_DEFAULT);
  png_write_info(png, info);
  // These settings follow png_write_info because libpng needs the colour type from the written
  // header to accept four input bytes per pixel for a three-channel picture.
  if (!grey) {
    // The buffer's pixels are blue, green, red and a fourth byte that display ignores.
    png_set_bgr(png);
    png_set_filler(png, 0, PNG_FILLER_AFTER);
  }
  for (int32_t y = 0; y < image.AbsHeight(); ++y) png_write_row(png, image.Row(StorageRow(image, y)));
  png_write_end(png, info);
  png_destroy_write_struct(&png, &info);
  return true;
}
#endif

}  // namespace

// Defined beside the encoder so that the same macro decides both this answer and whether the
// encoder exists.
bool PngAvailable() {
#ifdef CORVELLE_HAVE_PNG
  return true;
#else
  return false;
#endif
}

void WriteImage(const fs::path& path, const TFastDIB& image, TImageFormat format) {
  // Checked before the temporary is opened, so a refused picture touches nothing on disk.
  if (!image.HasStorage() || (image.Bpp() != 8 && image.Bpp() != 32))
    throw Exception("cannot write " + Quoted(path) + ": only 8- and 32-bit pictures are written");
  TTempFile out(path);
  if (format == TImageFormat::Bmp) {
    WriteBmp(out, image);
  } else {
#ifdef CORVELLE_HAVE_PNG
    TPngError error;
    if (!EncodePng(out.File(), image, error)) out.Fail(error.Text);
#else
    out.Fail("this build writes BMP only");
#endif
  }
  out.Commit();
}

}  // namespace corvelle::render
