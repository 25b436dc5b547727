// The Win32 half of TFastDIB: DIB section storage, its device context and font, text, drawing
// onto other device contexts, and bitmap handles of the platform.
#include <gtest/gtest.h>
#include <windows.h>

#include <cstdint>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/MemoryBitmap.h"

namespace corvelle {
namespace {

// Row counts rows as they lie in memory, and a positive height means the bottom row is stored
// first. The flip lets a test name rows from the top of the screen for both row orders: with
// height 60, screen row 10 is stored row 49, and with height -60 it is stored row 10.
const uint8_t* ScreenRow(const TFastDIB& dib, int32_t y) {
  return dib.Row(dib.Height() > 0 ? dib.AbsHeight() - 1 - y : y);
}
uint8_t* ScreenRow(TFastDIB& dib, int32_t y) {
  return dib.Row(dib.Height() > 0 ? dib.AbsHeight() - 1 - y : y);
}

HDC DCOf(const TFastDIB& dib) {
  return static_cast<HDC>(dib.DC());
}

// ---- storage, context and font

TEST(FastDIBWin32, StorageIsADibSectionSelectedIntoItsOwnContext) {
  TFastDIB dib;
  dib.Allocate(7, 5, 24);
  ASSERT_NE(dib.DC(), nullptr);
  ASSERT_NE(dib.Handle(), nullptr);
  EXPECT_EQ(GetCurrentObject(DCOf(dib), OBJ_BITMAP), static_cast<HGDIOBJ>(dib.Handle()));
  DIBSECTION section{};
  // GetObjectW returns the number of bytes it filled in. It fills a whole DIBSECTION only for a
  // bitmap made by CreateDIBSection; a device-dependent bitmap yields just the smaller BITMAP.
  ASSERT_EQ(GetObjectW(static_cast<HBITMAP>(dib.Handle()), sizeof(section), &section), int{sizeof(section)});
  EXPECT_EQ(section.dsBm.bmBits, dib.Bits());
  // Rows are padded to four bytes, so 7 pixels of 24 bits take 21 bytes and a stride of 24.
  EXPECT_EQ(section.dsBm.bmWidthBytes, dib.Stride());
  for (size_t i = 0; i < dib.SizeBytes(); ++i) ASSERT_EQ(dib.Bits()[i], 0) << i;
}

TEST(FastDIBWin32, ReallocationZeroFills) {
  TFastDIB dib;
  dib.Allocate(8, 8, 32);
  // A non-zero pattern, so that bytes carried over from the old storage would show up after the
  // second Allocate.
  for (size_t i = 0; i < dib.SizeBytes(); ++i) dib.Bits()[i] = 0xAB;
  dib.Allocate(8, 9, 32);
  for (size_t i = 0; i < dib.SizeBytes(); ++i) ASSERT_EQ(dib.Bits()[i], 0) << i;
}

TEST(FastDIBWin32, AllocateKeepsTheFontOnlyWhileNothingChanges) {
  TFastDIB dib;
  dib.Allocate(40, 20, 32);
  dib.SetFont("Verdana", 35);
  HGDIOBJ font = GetCurrentObject(DCOf(dib), OBJ_FONT);
  // A new context starts with the system font, so a different object here proves that SetFont
  // selected its own. Without this the comparisons below could pass on the default font.
  ASSERT_NE(font, GetStockObject(SYSTEM_FONT));
  ASSERT_EQ(GetObjectType(font), static_cast<DWORD>(OBJ_FONT));

  dib.Allocate(40, 20, 32);
  EXPECT_EQ(GetCurrentObject(DCOf(dib), OBJ_FONT), font) << "same format: context and font kept";

  // One pixel more in width is enough to count as a new format. The context is then replaced, and
  // the font set on the old one goes with it.
  dib.Allocate(41, 20, 32);
  EXPECT_NE(GetCurrentObject(DCOf(dib), OBJ_FONT), font);
  EXPECT_EQ(GetObjectType(font), 0u) << "the old font is deleted";
}

TEST(FastDIBWin32, SetFontMakesTheCellAsHighAsAskedAndDeletesThePreviousFont) {
  TFastDIB dib;
  dib.Allocate(40, 20, 32);
  dib.SetFont("Verdana", 20);
  HGDIOBJ first = GetCurrentObject(DCOf(dib), OBJ_FONT);
  dib.SetFont("Verdana", 35);
  // GetObjectType returns 0 for a handle that no longer names a GDI object, which is how the test
  // sees the deletion.
  EXPECT_EQ(GetObjectType(first), 0u);

  TEXTMETRICA metrics{};
  ASSERT_TRUE(GetTextMetricsA(DCOf(dib), &metrics));
  EXPECT_EQ(metrics.tmHeight, 35) << "a positive height is the whole character cell";
  LOGFONTA font{};
  ASSERT_TRUE(GetObjectA(GetCurrentObject(DCOf(dib), OBJ_FONT), sizeof(font), &font));
  EXPECT_STREQ(font.lfFaceName, "Verdana");
  EXPECT_EQ(font.lfHeight, 35);
  // Zero width leaves the proportions to the font mapper, and zero weight below asks for no
  // particular boldness.
  EXPECT_EQ(font.lfWidth, 0);
  EXPECT_EQ(font.lfWeight, 0);
  EXPECT_EQ(font.lfItalic, 0);
  EXPECT_EQ(font.lfUnderline, 0);
  EXPECT_EQ(font.lfStrikeOut, 0);
  EXPECT_EQ(font.lfCharSet, 0);
}

TEST(FastDIBWin32, SetPaletteSetsTheContextsColourTable) {
  TFastDIB dib;
  dib.Allocate(4, 4, 8);
  TFPalette palette{};
  // The three channels follow different patterns, so a swapped order would show: entry 10 holds
  // 10, 245 and 7.
  for (size_t i = 0; i < 256; ++i) palette[i] = {static_cast<uint8_t>(i), static_cast<uint8_t>(255 - i), 7, 0};
  dib.SetPalette(palette);
  RGBQUAD table[256];
  ASSERT_EQ(GetDIBColorTable(DCOf(dib), 0, 256, table), 256u);
  for (size_t i = 0; i < 256; ++i) {
    EXPECT_EQ(table[i].rgbBlue, palette[i].b) << i;
    EXPECT_EQ(table[i].rgbGreen, palette[i].g) << i;
    EXPECT_EQ(table[i].rgbRed, palette[i].r) << i;
  }
}

// CreateDIBSection refuses an empty bitmap: such a buffer still counts as allocated and
// every drawing call on it does nothing.
TEST(FastDIBWin32, ZeroAreaBuffersHaveStorageButNoContext) {
  TFastDIB dib, target;
  dib.Allocate(0, 10, 32);
  // The target has a real context, so in the DrawTo below only the source lacks one.
  target.Allocate(4, 4, 32);
  EXPECT_TRUE(dib.HasStorage());
  EXPECT_EQ(dib.DC(), nullptr);
  // These four calls have no expectations of their own; the test passes if they return without a
  // fault.
  dib.SetFont("Verdana", 35);
  dib.SetTextColor(65280);
  dib.TextOut(0, 0, "12:00:00");
  dib.DrawTo(target.DC(), 0, 0);
  // An empty buffer is not stuck in that state: allocating a real area afterwards gives it a
  // context.
  dib.Allocate(3, 3, 32);
  EXPECT_NE(dib.DC(), nullptr);
}

// ---- text

class TextOutTest : public testing::TestWithParam<int32_t> {};

TEST_P(TextOutTest, DrawsGreenGlyphPixelsOnlyInsideTheTextCell) {
  TFastDIB dib;
  dib.Allocate(300, GetParam(), 32);
  dib.SetFont("Verdana", 35);
  // 65280 is 0x00FF00, pure green. Green is the middle byte, so the value means the same in
  // red-first and blue-first order.
  dib.SetTextColor(65280);
  // A new context paints the text cell with its background colour, white by default. That would
  // put blue and red into the pixels checked below.
  SetBkMode(DCOf(dib), TRANSPARENT);
  const char* text = "12:34:56";
  SIZE cell{};
  // Measured with the font just selected, so the extent is the cell that TextOut should stay
  // within. The 8 is the length of the text.
  ASSERT_TRUE(GetTextExtentPoint32A(DCOf(dib), text, 8, &cell));
  ASSERT_EQ(cell.cy, 35);

  const int32_t x0 = 20, y0 = 10;
  dib.TextOut(x0, y0, text);

  int drawn = 0, fullGreen = 0;
  for (int32_t y = 0; y < dib.AbsHeight(); ++y)
    for (int32_t x = 0; x < 300; ++x) {
      const uint8_t* p = ScreenRow(dib, y) + x * 4;
      // All four bytes are tested, so a pixel where only the fourth byte was written is not
      // skipped and fails the check on p[3].
      if (p[0] == 0 && p[1] == 0 && p[2] == 0 && p[3] == 0) continue;
      ++drawn;
      // Smoothed glyph edges may have a weaker green, so full green is counted apart from the
      // pixels that were merely touched.
      if (p[1] == 255) ++fullGreen;
      EXPECT_TRUE(x >= x0 && x < x0 + cell.cx && y >= y0 && y < y0 + cell.cy)
          << "outside the cell at " << x << ", " << y;
      EXPECT_EQ(p[0], 0) << x << ", " << y;
      EXPECT_EQ(p[2], 0) << x << ", " << y;
      EXPECT_EQ(p[3], 0) << "fourth byte at " << x << ", " << y;
    }
  // The checks in the loop hold trivially if nothing was drawn; these two lower bounds rule that
  // out.
  EXPECT_GT(drawn, 100);
  EXPECT_GT(fullGreen, 0);
}

// The same height stored bottom-up and top-down. The expectations are in screen rows, so both must
// give the same picture.
INSTANTIATE_TEST_SUITE_P(RowOrders, TextOutTest, testing::Values(60, -60));

// ---- drawing onto device contexts

// Screen top half red, bottom half blue, left column white: any flip or offset shows.
void PaintQuadrants(TFastDIB& dib) {
  for (int32_t y = 0; y < dib.AbsHeight(); ++y)
    for (int32_t x = 0; x < dib.Width(); ++x) {
      uint8_t* p = ScreenRow(dib, y) + x * 4;
      // With 8 rows the top half is rows 0 to 3, with 24 rows it is 0 to 11. White wins over both
      // halves in column 0.
      const bool white = x == 0, top = y < dib.AbsHeight() / 2;
      p[0] = white || !top ? 255 : 0;
      p[1] = white ? 255 : 0;
      p[2] = white || top ? 255 : 0;
      p[3] = 0xEE;  // the display ignores it
    }
}

// Packs the blue, green, red byte order into 0xRRGGBB, so the bytes 0, 0, 255 give 0xFF0000. The
// fourth byte is dropped, which keeps the 0xEE filler out of comparisons. Works for 32-bit buffers
// only, with y counted from the top of the screen.
uint32_t RGBAt(const TFastDIB& dib, int32_t x, int32_t y) {
  const uint8_t* p = ScreenRow(dib, y) + x * 4;
  return uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0];
}

class DrawToTest : public testing::TestWithParam<int32_t> {};

TEST_P(DrawToTest, ShowsTheBufferRightSideUpAtItsPosition) {
  TFastDIB source, target;
  source.Allocate(10, GetParam(), 32);
  // Larger than the source on every side of the drawn area, so pixels written outside it are
  // caught as well.
  target.Allocate(20, 16, 32);
  PaintQuadrants(source);

  source.DrawTo(target.DC(), 5, 3);
  // GDI may hold drawing calls back in a batch. The flush makes them reach the section's memory
  // before the test reads it directly.
  GdiFlush();

  for (int32_t y = 0; y < 16; ++y)
    for (int32_t x = 0; x < 20; ++x) {
      // Target coordinates turned back into source ones: (5, 3) is source (0, 0) and white, (6, 6)
      // is source row 3 and red, (6, 7) is source row 4 and blue.
      const int32_t sx = x - 5, sy = y - 3;
      const bool inside = sx >= 0 && sx < 10 && sy >= 0 && sy < 8;
      const uint32_t expected = !inside ? 0u : sx == 0 ? 0xFFFFFFu : sy < 4 ? 0xFF0000u : 0x0000FFu;
      ASSERT_EQ(RGBAt(target, x, y), expected) << x << ", " << y;
    }
}

INSTANTIATE_TEST_SUITE_P(RowOrders, DrawToTest, testing::Values(8, -8));

TEST(FastDIBWin32, DrawToAWindowShowsABottomUpBufferRightSideUp) {
  // A popup without a border has a client area of the full 32 x 24, and being topmost keeps other
  // windows from covering the pixels that are read back.
  HWND window = CreateWindowExA(WS_EX_TOPMOST, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 32, 24, nullptr, nullptr,
                                GetModuleHandleA(nullptr), nullptr);
  ASSERT_NE(window, nullptr);
  // The window's own painting has to be over before the picture is drawn, or a later background
  // erase could wipe it out.
  UpdateWindow(window);
  MSG msg;
  while (PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);

  TFastDIB source, readBack;
  source.Allocate(32, 24, 32);
  readBack.Allocate(32, 24, 32);
  PaintQuadrants(source);
  HDC dc = GetDC(window);
  source.DrawTo(dc, 0, 0);
  GdiFlush();
  BitBlt(DCOf(readBack), 0, 0, 32, 24, dc, 0, 0, SRCCOPY);
  GdiFlush();
  ReleaseDC(window, dc);
  DestroyWindow(window);

  EXPECT_EQ(RGBAt(readBack, 0, 0), 0xFFFFFFu);
  EXPECT_EQ(RGBAt(readBack, 5, 2), 0xFF0000u) << "top is red";
  EXPECT_EQ(RGBAt(readBack, 5, 21), 0x0000FFu) << "bottom is blue";
  // Rows 11 and 12 lie on either side of the colour boundary, so a shift by a single row fails.
  // Column 31 is the last one.
  EXPECT_EQ(RGBAt(readBack, 31, 11), 0xFF0000u);
  EXPECT_EQ(RGBAt(readBack, 31, 12), 0x0000FFu);
}

// ---- bitmap handles

struct Section {
  // Owns the handle, and bits points into memory that goes away with it. Pass it by reference,
  // since a copy would delete the same handle a second time.
  HBITMAP handle = nullptr;
  uint8_t* bits = nullptr;
  ~Section() {
    if (handle) DeleteObject(handle);
  }
};

// A negative height makes a top-down section. If creation fails the handle stays null, so callers
// check it before they touch bits.
void MakeSection(Section& s, int32_t width, int32_t height, int bitCount, UINT colors) {
  struct {
    BITMAPINFOHEADER h;
    // BITMAPINFO itself has room for one colour only; this layout puts a full table directly
    // behind the header.
    RGBQUAD c[256];
  } info{};
  info.h.biSize = sizeof(BITMAPINFOHEADER);
  info.h.biWidth = width;
  info.h.biHeight = height;
  info.h.biPlanes = 1;
  info.h.biBitCount = static_cast<WORD>(bitCount);
  info.h.biCompression = BI_RGB;
  info.h.biClrUsed = colors;
  for (UINT i = 0; i < colors; ++i) info.c[i] = RGBQUAD{static_cast<BYTE>(i), static_cast<BYTE>(i / 2), 9, 0};
  void* bits = nullptr;
  s.handle = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
  s.bits = static_cast<uint8_t*>(bits);
}

TEST(LoadFromBitmapHandleWin32, TakesA24BitSectionWithItsPadding) {
  Section s;
  MakeSection(s, 5, 3, 24, 0);
  ASSERT_NE(s.handle, nullptr);
  // Five pixels take 15 bytes, padded to 16, and three rows make 48. The pattern fills the padding
  // too, so the comparison covers it.
  for (size_t i = 0; i < 48; ++i) s.bits[i] = static_cast<uint8_t>(i * 7 + 1);

  TFastDIB dib;
  dib.Allocate(5, 3, 24);
  dib.LoadFromBitmapHandle(s.handle);

  EXPECT_EQ(dib.Width(), 5);
  EXPECT_EQ(dib.Height(), 3);
  EXPECT_EQ(dib.Bpp(), 24);
  EXPECT_EQ(std::vector<uint8_t>(dib.Bits(), dib.Bits() + dib.SizeBytes()), std::vector<uint8_t>(s.bits, s.bits + 48));
}

TEST(LoadFromBitmapHandleWin32, TakesAn8BitSectionWithItsColourTable) {
  Section s;
  MakeSection(s, 6, 2, 8, 236);
  ASSERT_NE(s.handle, nullptr);
  // The highest index is 15 * 13 = 195, which stays within the 236 colours of the table.
  for (size_t i = 0; i < 16; ++i) s.bits[i] = static_cast<uint8_t>(i * 13);

  TFastDIB dib;
  dib.LoadFromBitmapHandle(s.handle);

  ASSERT_EQ(dib.Bpp(), 8);
  EXPECT_EQ(std::vector<uint8_t>(dib.Bits(), dib.Bits() + 16), std::vector<uint8_t>(s.bits, s.bits + 16));
  for (size_t i = 0; i < 236; ++i)
    EXPECT_EQ(dib.Colors()[i], (TFColorQuad{static_cast<uint8_t>(i), static_cast<uint8_t>(i / 2), 9, 0})) << i;
  RGBQUAD table[256];
  ASSERT_GE(GetDIBColorTable(DCOf(dib), 0, 256, table), 236u);
  EXPECT_EQ(table[100].rgbBlue, 100) << "the context's table follows";
}

class TopDownSection : public testing::TestWithParam<int> {};

// The platform reports every section's height as positive; the row order must survive.
TEST_P(TopDownSection, StaysTopDown) {
  const int bpp = GetParam();
  Section s;
  MakeSection(s, 4, -3, bpp, bpp == 8 ? 256 : 0);
  ASSERT_NE(s.handle, nullptr);
  const size_t bytes = static_cast<size_t>(RowBytes(4, bpp)) * 3;
  // The pattern gives the three rows different contents, without which their order could not be
  // told from the pixels.
  for (size_t i = 0; i < bytes; ++i) s.bits[i] = static_cast<uint8_t>(i * 5 + 3);

  TFastDIB dib;
  dib.LoadFromBitmapHandle(s.handle);

  EXPECT_EQ(dib.Height(), -3);
  EXPECT_EQ(std::vector<uint8_t>(dib.Bits(), dib.Bits() + dib.SizeBytes()),
            std::vector<uint8_t>(s.bits, s.bits + bytes));
}

INSTANTIATE_TEST_SUITE_P(Depths, TopDownSection, testing::Values(8, 24, 32));

// Rows that read the same both ways round tell nothing; the first pair that differs decides.
TEST(LoadFromBitmapHandleWin32, RowOrderOfASectionWithEqualOuterRows) {
  for (int32_t height : {4, -4}) {
    Section s;
    MakeSection(s, 2, height, 32, 0);
    ASSERT_NE(s.handle, nullptr);
    const uint8_t rows[4] = {7, 1, 2, 7};  // stored rows 0 and 3 alike
    // A row is two pixels of four bytes, so i / 8 is the stored row.
    for (size_t i = 0; i < 32; ++i) s.bits[i] = rows[i / 8];
    TFastDIB dib;
    dib.LoadFromBitmapHandle(s.handle);
    EXPECT_EQ(dib.Height(), height);
  }
}

TEST(LoadFromBitmapHandleWin32, ConvertsADeviceDependentBitmapAtTheDisplaysDepth) {
  HDC screen = GetDC(nullptr);
  // Made from the screen's context to get the display's depth; a fresh memory context would give a
  // monochrome bitmap.
  HBITMAP ddb = CreateCompatibleBitmap(screen, 6, 4);
  ReleaseDC(nullptr, screen);
  ASSERT_NE(ddb, nullptr);
  HDC dc = CreateCompatibleDC(nullptr);
  HGDIOBJ old = SelectObject(dc, ddb);
  RECT all{0, 0, 6, 4}, top{0, 0, 6, 1};
  HBRUSH blue = CreateSolidBrush(RGB(0, 0, 255)), red = CreateSolidBrush(RGB(255, 0, 0));
  FillRect(dc, &all, blue);
  FillRect(dc, &top, red);
  // A bitmap can be selected into only one context at a time, so it is taken out here before the
  // load gets it.
  SelectObject(dc, old);
  DeleteDC(dc);
  DeleteObject(blue);
  DeleteObject(red);

  TFastDIB dib;
  dib.LoadFromBitmapHandle(ddb);
  // Deleted before the checks, so the buffer must hold its own copy of the pixels.
  DeleteObject(ddb);

  EXPECT_EQ(dib.Width(), 6);
  EXPECT_EQ(dib.Height(), 4);
  HDC probe = GetDC(nullptr);
  EXPECT_EQ(dib.Bpp(), GetDeviceCaps(probe, BITSPIXEL));
  ReleaseDC(nullptr, probe);
  // RGBAt reads four bytes per pixel, so at other display depths only the size and depth are
  // checked.
  if (dib.Bpp() == 32) {
    EXPECT_EQ(RGBAt(dib, 3, 0), 0xFF0000u) << "top row red";
    EXPECT_EQ(RGBAt(dib, 3, 3), 0x0000FFu);
  }
}

TEST(LoadFromBitmapHandleWin32, DescribesAMemoryBitmapsFormatThroughTheSection) {
  // What the decoder hands over on Windows: a DIB section; its description matches it.
  Section s;
  MakeSection(s, 9, 7, 24, 0);
  ASSERT_NE(s.handle, nullptr);
  const TBitmapInfo info = DescribeBitmap(s.handle);
  EXPECT_TRUE(info.DeviceIndependent);
  EXPECT_EQ(info.Width, 9);
  EXPECT_EQ(info.Height, 7);
  EXPECT_EQ(info.BitCount, 24);
  EXPECT_EQ(info.Bits, s.bits);
  // Nine pixels take 27 bytes, padded to 28, times 7 rows: 196.
  EXPECT_EQ(info.ImageSize, size_t{28 * 7});
}

}  // namespace
}  // namespace corvelle
