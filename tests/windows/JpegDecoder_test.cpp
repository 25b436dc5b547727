// The Win32 half of the JPEG decoder: its bitmap is a DIB section, and libjpeg's errors come
// back as exceptions through the jump out of libjpeg's frames, as natively.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <vector>

#include "base/Exceptions.h"
#include "base/ResourceStream.h"
#include "imaging/FastDIB.h"
#include "imaging/PictureLoader.h"
#include "imaging/UserPicture.h"
#include "imaging/formats/JpegDecoder.h"

namespace corvelle {
namespace {

// Returns a copy, because the stream and its data pointer end with this function.
std::vector<uint8_t> ResourceBytes(const char* name) {
  const TResourceStream stream(name, kBinaryResourceType);
  return {stream.Data(), stream.Data() + stream.Size()};
}

// An ASSERT cannot be used in a function that returns a value. On failure the test therefore goes
// on with whatever was filled in, possibly a zeroed section, and the callers' checks on the
// dimensions fail too.
DIBSECTION SectionOf(TBitmapHandle handle) {
  DIBSECTION section{};
  EXPECT_EQ(GetObjectW(static_cast<HBITMAP>(handle), sizeof section, &section), static_cast<int>(sizeof section));
  return section;
}

TEST(JpegDecoderWin32, ColourPictureIsA24BitBottomUpSection) {
  TJpegFriend decoder;
  const std::vector<uint8_t> bytes = ResourceBytes("preview");
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  const DIBSECTION section = SectionOf(decoder.Bitmap());
  EXPECT_EQ(section.dsBmih.biWidth, 152);
  // The positive height marks the section as bottom-up.
  EXPECT_EQ(section.dsBmih.biHeight, 112);
  EXPECT_EQ(section.dsBmih.biBitCount, 24);
  EXPECT_EQ(section.dsBmih.biCompression, static_cast<DWORD>(BI_RGB));
  ASSERT_NE(section.dsBm.bmBits, nullptr);

  TFastDIB image;
  LoadResourceImage("preview", image);
  ASSERT_EQ(image.Bpp(), 24);
  // 152 pixels take 456 bytes, already a multiple of four, so the 51072 bytes compared below
  // contain no padding. The size is asserted first to keep memcmp within the section.
  ASSERT_EQ(image.SizeBytes(), static_cast<size_t>(RowBytes(152, 24)) * 112);
  EXPECT_EQ(std::memcmp(image.Bits(), section.dsBm.bmBits, image.SizeBytes()), 0);
}

TEST(JpegDecoderWin32, GreyscalePictureIsAn8BitSectionWithTheGreyLevels) {
  TJpegFriend decoder;
  const std::vector<uint8_t> bytes = ResourceBytes("plasma");
  decoder.LoadFromMemory(bytes.data(), bytes.size());
  const HBITMAP handle = static_cast<HBITMAP>(decoder.Bitmap());
  const DIBSECTION section = SectionOf(handle);
  EXPECT_EQ(section.dsBmih.biWidth, 64);
  EXPECT_EQ(section.dsBmih.biHeight, 64);
  EXPECT_EQ(section.dsBmih.biBitCount, 8);

  // The colour table can only be read through a context that has the bitmap selected. The old
  // bitmap goes back in before the context is deleted.
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, handle);
  RGBQUAD table[256] = {};
  const UINT count = GetDIBColorTable(dc, 0, 256, table);
  SelectObject(dc, old);
  DeleteDC(dc);
  ASSERT_GE(count, 236u);
  for (UINT j = 0; j < 236; ++j) {
    // Spreads 236 entries evenly over 0 to 255; adding 117, half of 235, rounds to the nearest
    // level. Entry 1 gives 372 / 235 = 1, entry 100 gives 25617 / 235 = 109, and entry 235 gives
    // 255.
    const auto level = static_cast<BYTE>((j * 255 + 117) / 235);
    EXPECT_TRUE(table[j].rgbRed == level && table[j].rgbGreen == level && table[j].rgbBlue == level) << "entry " << j;
  }

  TFastDIB mask;
  LoadMaskImage("plasma", mask);
  ASSERT_EQ(mask.Bpp(), 8);
  // At 8 bits the bytes compared are indices into the grey table, not levels.
  EXPECT_EQ(std::memcmp(mask.Bits(), section.dsBm.bmBits, mask.SizeBytes()), 0);
}

TEST(JpegDecoderWin32, RejectedDataRaisesAndTheDecoderGoesOn) {
  const std::vector<uint8_t> good = ResourceBytes("preview");
  // Ends inside the tables: rejected while the header is read.
  const std::vector<uint8_t> cut(good.begin(), good.begin() + 300);
  // A second frame header before the end: rejected after every line was decoded.
  std::vector<uint8_t> trailer = good;
  // Walks the JPEG segments, starting behind the two-byte start marker. The big-endian length
  // counts its own two bytes but not the marker, hence the added 2: a length field of 17 moves p
  // on by 19.
  for (size_t p = 2; p + 4 < good.size();) {
    const size_t length = 2u + (good[p + 2] << 8 | good[p + 3]);
    if (good[p + 1] == 0xC0) {
      // The copy goes in front of the last two bytes, the end marker. It is taken from good, so
      // growing trailer cannot invalidate the source iterators.
      trailer.insert(trailer.end() - 2, good.begin() + static_cast<std::ptrdiff_t>(p),
                     good.begin() + static_cast<std::ptrdiff_t>(p + length));
      // Compressed scan data follows further on and has no such lengths, so the walk must stop at
      // the frame header.
      break;
    }
    p += length;
  }
  // Fails if no 0xC0 segment was found, since trailer would then be an intact picture.
  ASSERT_GT(trailer.size(), good.size());

  TJpegFriend decoder;
  EXPECT_THROW(decoder.LoadFromMemory(cut.data(), cut.size()), Exception);
  // After a failed load there is no picture to fall back on, so asking for the bitmap raises too.
  EXPECT_THROW(decoder.Bitmap(), Exception);
  // The header is intact, so this load succeeds and the error appears only when Bitmap decodes the
  // lines.
  decoder.LoadFromMemory(trailer.data(), trailer.size());
  EXPECT_THROW(decoder.Bitmap(), Exception);

  // The same decoder object is used after both kinds of error, which shows that neither leaves it
  // unusable.
  decoder.LoadFromMemory(good.data(), good.size());
  EXPECT_EQ(SectionOf(decoder.Bitmap()).dsBmih.biWidth, 152);
}

// What a worker thread decodes into: plain memory, no DIB section and no device context at
// any step, and the same bytes as the show's own buffers get, for colour and grey pictures.
TEST(JpegDecoderWin32, MemoryStorageMakesNoGdiObjectAndTheSameBytes) {
  for (const char* name : {"preview", "swirl2"}) {
    SCOPED_TRACE(name);
    const std::vector<uint8_t> jpeg = ResourceBytes(name);
    TJpegFriend platform, memory(TDibStorage::Memory);
    TFastDIB platformBuffer, platformDest, memoryBuffer(TDibStorage::Memory), memoryDest(TDibStorage::Memory);
    // Differs from the 152 x 112 of "preview", so that picture has to be resampled and the
    // comparison covers more than plain decoding.
    platformDest.Allocate(97, 55, 32);
    memoryDest.Allocate(97, 55, 32);
    EXPECT_EQ(memoryDest.DC(), nullptr);
    EXPECT_EQ(memoryDest.Handle(), nullptr);
    LoadUserPicture(jpeg.data(), jpeg.size(), TPictureKind::Jpeg, platformDest, platform, platformBuffer);
    LoadUserPicture(jpeg.data(), jpeg.size(), TPictureKind::Jpeg, memoryDest, memory, memoryBuffer);
    DIBSECTION section{};
    // GetObjectW returns 0 for a value that is no GDI object. SectionOf cannot serve here because
    // it expects a full section.
    EXPECT_EQ(GetObjectW(static_cast<HBITMAP>(memory.Bitmap()), sizeof section, &section), 0)
        << "the decoder's bitmap is no GDI object";
    // Checked after the load, so a switch to platform storage during decoding or scaling would be
    // noticed.
    for (const TFastDIB* b : {&memoryBuffer, &memoryDest}) {
      EXPECT_EQ(b->DC(), nullptr);
      EXPECT_EQ(b->Handle(), nullptr);
      EXPECT_EQ(b->Storage(), TDibStorage::Memory);
    }
    EXPECT_NE(platformDest.DC(), nullptr);
    ASSERT_EQ(memoryDest.SizeBytes(), platformDest.SizeBytes());
    EXPECT_EQ(std::memcmp(memoryDest.Bits(), platformDest.Bits(), memoryDest.SizeBytes()), 0);
    // Into the window's own buffer, as the show takes the worker's picture.
    TFastDIB onScreen;
    onScreen.Allocate(97, 55, 32);
    // The two buffers have the same size but different storage: the pixels must come across while
    // the destination keeps its own context.
    onScreen.CopyFrom(memoryDest, true);
    EXPECT_NE(onScreen.DC(), nullptr) << "the window's buffer keeps its DIB section";
    EXPECT_EQ(std::memcmp(onScreen.Bits(), platformDest.Bits(), onScreen.SizeBytes()), 0);
  }
}

}  // namespace
}  // namespace corvelle
