// corvelle-render, run in-process on its command line: the files it writes against the
// decoded resources and the transitions' own buffers, and its refusals.
#include <gtest/gtest.h>
#include <png.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "imaging/FastDIB.h"
#include "imaging/PictureLoader.h"
#include "imaging/UserPicture.h"
#include "imaging/formats/HeifDecoder.h"
#include "imaging/formats/JpegDecoder.h"
#include "tools/render/Render.h"
#include "transitions/uEffects.h"

namespace corvelle {
namespace {

namespace fs = std::filesystem;

// A picture read back from a file, top row first, 1 (grey) or 3 (red, green, blue) bytes a
// pixel.
struct TReadImage {
  // Zero sizes and no pixels are what a failed read returns, so a caller has to check the size
  // before it calls At.
  int32_t Width = 0, Height = 0, Channels = 0;
  std::vector<uint8_t> Pixels;
  const uint8_t* At(int32_t x, int32_t y) const {
    // The casts keep the product out of 32-bit arithmetic. In a picture 160 wide with 3 channels,
    // pixel (2, 1) starts at (1 * 160 + 2) * 3 = 486. Nothing checks the range.
    return Pixels.data() + (static_cast<size_t>(y) * static_cast<size_t>(Width) + static_cast<size_t>(x)) * Channels;
  }
};

// libpng's simplified reader, in the file's own channel count (grey stays grey).
TReadImage ReadPng(const fs::path& path) {
  // libpng needs the structure zeroed and its version set before the first call.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  TReadImage out;
  if (!png_image_begin_read_from_file(&image, path.string().c_str())) {
    ADD_FAILURE() << "cannot read " << path << ": " << image.message;
    return out;
  }
  const bool colour = image.format & PNG_FORMAT_FLAG_COLOR;
  // Setting the format between the two calls tells libpng what to convert to. PNG_IMAGE_SIZE
  // depends on it, so the buffer is sized afterwards.
  image.format = colour ? PNG_FORMAT_RGB : PNG_FORMAT_GRAY;
  out.Width = static_cast<int32_t>(image.width);
  out.Height = static_cast<int32_t>(image.height);
  out.Channels = colour ? 3 : 1;
  out.Pixels.resize(PNG_IMAGE_SIZE(image));
  // A row stride of 0 stands for rows packed without gaps, which is the layout At counts on.
  if (!png_image_finish_read(&image, nullptr, out.Pixels.data(), 0, nullptr)) {
    ADD_FAILURE() << "cannot decode " << path << ": " << image.message;
    // A half-decoded picture is dropped, so that a later comparison fails on the size and not on
    // stray pixels.
    out = TReadImage{};
  }
  return out;
}

// A file that cannot be opened gives an empty vector, so the tests check the size before they
// index into the header.
std::vector<uint8_t> FileBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Reads a little-endian number; the caller makes sure that four bytes are there. The top byte is
// cast before its shift because a value of 128 or more shifted by 24 does not fit in an int.
uint32_t U32(const std::vector<uint8_t>& d, size_t at) {
  return d[at] | d[at + 1] << 8 | d[at + 2] << 16 | static_cast<uint32_t>(d[at + 3]) << 24;
}

// Whether a PNG holds exactly what a 24- or 32-bit buffer shows (blue, green, red bytes,
// bottom-up); the first difference is reported.
testing::AssertionResult ShowsBuffer(const TReadImage& png, const TFastDIB& buffer) {
  // The size is checked first, since the loops below index both pictures by the PNG's own width
  // and height.
  if (png.Width != buffer.Width() || png.Height != buffer.Height() || png.Channels != 3)
    return testing::AssertionFailure() << "a " << png.Width << "x" << png.Height << " picture of " << png.Channels
                                       << " channels, not " << buffer.Width() << "x" << buffer.Height() << " RGB";
  // 3 or 4 bytes a pixel; the fourth byte of a 32-bit pixel is not compared, as the PNG has
  // nothing to set against it.
  const int bytes = buffer.Bpp() / 8;
  for (int32_t y = 0; y < png.Height; ++y)
    for (int32_t x = 0; x < png.Width; ++x) {
      const uint8_t* p = png.At(x, y);
      // Row 0 of the buffer is the bottom one, so the top row of the PNG, y = 0, is compared with
      // Row(Height - 1).
      const uint8_t* b = buffer.Row(buffer.Height() - 1 - y) + static_cast<size_t>(x) * bytes;
      if (p[0] != b[2] || p[1] != b[1] || p[2] != b[0])
        return testing::AssertionFailure() << "pixel (" << x << ", " << y << ") from the top differs";
    }
  return testing::AssertionSuccess();
}

struct TResult {
  int Code;
  std::string Out, Err;
};

// The arguments start with the command, without a program name. Both streams are caught in
// strings, so a test can check what went to which.
TResult Render(const std::vector<std::string>& args) {
  std::ostringstream out, err;
  const int code = render::RunRender(args, out, err);
  return {code, out.str(), err.str()};
}

// Every path below the directory, for checking that a failure leaves nothing behind.
std::set<std::string> Tree(const fs::path& dir) {
  // A set puts the paths in a fixed order, so trees listed at different times can be compared
  // directly.
  std::set<std::string> paths;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) paths.insert(entry.path().string());
  return paths;
}

// A fresh scratch directory for each test, removed afterwards.
class RenderTest : public testing::Test {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    // The name of a parameterised test holds a slash before its case label, which would otherwise
    // be taken as a directory inside the path.
    std::replace(name.begin(), name.end(), '/', '-');
    dir_ = fs::temp_directory_path() / ("corvelle-render-" + name + "-" + std::to_string(getpid()));
    // A run that ended early may have left a directory with the same name and process number; its
    // files would spoil the tests that compare a listing.
    fs::remove_all(dir_);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::string In(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

// ---- picture -------------------------------------------------------------------------

struct PictureCase {
  int32_t Index;
};

class RenderPicture : public RenderTest, public testing::WithParamInterface<PictureCase> {};

TEST_P(RenderPicture, At1024x768IsTheDecodedResource) {
  const int32_t index = GetParam().Index;
  // The expected picture is the resource with no scaling applied, so the size asked for has to be
  // the resource's own.
  const TResult r = Render({"picture", "--index", std::to_string(index), "--size", "1024x768", "--out", In("p.png")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  TFastDIB decoded;
  // The loader takes a resource by number as text: a hash mark, then the base id plus the index.
  LoadResourceImage("#" + std::to_string(PictureBaseId + index), decoded);
  ASSERT_EQ(decoded.Bpp(), 24);
  EXPECT_TRUE(ShowsBuffer(ReadPng(dir_ / "p.png"), decoded));
}

TEST_P(RenderPicture, BmpIsTheBuffersOwnStorage) {
  const int32_t index = GetParam().Index;
  // No --format is given, so the ending of the output name chooses BMP.
  const TResult r = Render({"picture", "--index", std::to_string(index), "--size", "301x157", "--out", In("p.bmp")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  TFastDIB picture;
  // The expected buffer comes from the tool's own drawing function, so this test is about how the
  // file is written, not about what is drawn.
  render::RenderPicture(index, 301, 157, picture);

  const std::vector<uint8_t> d = FileBytes(dir_ / "p.bmp");
  // 54 bytes are the 14-byte file header and the 40-byte information header; the reads below stay
  // inside them.
  ASSERT_GE(d.size(), 54u);
  EXPECT_EQ(d[0], 'B');
  EXPECT_EQ(d[1], 'M');
  EXPECT_EQ(U32(d, 2), d.size());
  EXPECT_EQ(U32(d, 14), 40u);
  // The sizes are signed in this header: a negative height would mean rows stored from the top.
  EXPECT_EQ(static_cast<int32_t>(U32(d, 18)), 301);
  EXPECT_EQ(static_cast<int32_t>(U32(d, 22)), 157);  // positive: bottom-up
  EXPECT_EQ(d[28] | d[29] << 8, 32);
  EXPECT_EQ(U32(d, 30), 0u);  // uncompressed
  // The pixels begin where the header's field at offset 10 says. A 32-bit row takes 301 * 4 = 1204
  // bytes, already a multiple of four, so rows carry no padding.
  const std::vector<uint8_t> pixels(d.begin() + U32(d, 10), d.end());
  EXPECT_EQ(pixels, std::vector<uint8_t>(picture.Bits(), picture.Bits() + picture.SizeBytes()));
}

// 0 and 29 are the two ends of the range of indices that the tool accepts; the refusals below try
// -1 and 30.
INSTANTIATE_TEST_SUITE_P(Catalogue, RenderPicture, testing::Values(PictureCase{0}, PictureCase{17}, PictureCase{29}),
                         [](const auto& info) { return "Index" + std::to_string(info.param.Index); });

// ---- mask ----------------------------------------------------------------------------

struct MaskCase {
  const char* Name;
  int32_t Width, Height;
};

class RenderMask : public RenderTest, public testing::WithParamInterface<MaskCase> {};

// What a mask transition itself scales the mask to, on a frame of this size.
void TransitionMask(const MaskCase& c, TFastDIB& mask) {
  TFastDIB dest, source, target;
  // The effect is built on pointers to these three buffers, so they are declared before it and
  // outlive it.
  for (TFastDIB* b : {&dest, &source, &target}) b->Allocate(c.Width, c.Height, 32);
  TMaskEff effect(&dest, &source, &target);
  // The name has to be set before Start, which loads the mask and scales it to the size of the
  // buffers.
  effect.MaskName = c.Name;
  effect.Start();
  // The mask belongs to the effect and goes with it at the end of this function, so the caller
  // gets a copy.
  mask.CopyFrom(effect.Mask, true);
}

TEST_P(RenderMask, PngIsTheTransitionsScaledMaskAsGreyIndices) {
  const MaskCase& c = GetParam();
  const TResult r = Render({"mask", "--name", c.Name, "--size",
                            std::to_string(c.Width) + "x" + std::to_string(c.Height), "--out", In("m.png")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  TFastDIB expected;
  TransitionMask(c, expected);
  const TReadImage png = ReadPng(dir_ / "m.png");
  // One channel is asserted first, because the loop below reads a single byte for each pixel.
  ASSERT_EQ(png.Channels, 1);
  ASSERT_EQ(png.Width, c.Width);
  ASSERT_EQ(png.Height, c.Height);
  uint8_t highest = 0;
  for (int32_t y = 0; y < c.Height; ++y)
    for (int32_t x = 0; x < c.Width; ++x) {
      // The mask is stored bottom-up like the pictures, so the row is counted from the other end.
      ASSERT_EQ(*png.At(x, y), expected.Row(c.Height - 1 - y)[x]) << "(" << x << ", " << y << ") from the top";
      highest = std::max(highest, *png.At(x, y));
    }
  // The greatest value is kept over the whole mask: an upper limit of 235 holds for it, and the
  // lower limit below catches a mask that came out black or nearly so.
  EXPECT_LE(highest, 235);
  EXPECT_GT(highest, 100) << "a mask uses most of the grey scale";
}

TEST_P(RenderMask, BmpIsTheMaskStorageWithAGreyPalette) {
  const MaskCase& c = GetParam();
  // The name m.out says nothing about the format, so it is --format alone that makes this a BMP.
  const TResult r =
      Render({"mask", "--name", c.Name, "--size", std::to_string(c.Width) + "x" + std::to_string(c.Height), "--format",
              "bmp", "--out", In("m.out")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  TFastDIB expected;
  TransitionMask(c, expected);
  const std::vector<uint8_t> d = FileBytes(dir_ / "m.out");
  // An 8-bit BMP has a palette between header and pixels: 256 entries of four bytes, 1024 in all.
  ASSERT_GE(d.size(), 54u + 1024u);
  EXPECT_EQ(d[28] | d[29] << 8, 8);
  EXPECT_EQ(U32(d, 46), 256u);
  // Blue, green and red are all i and the fourth byte is zero, so entry 5 reads as 0x00050505 and
  // an index shows as its own grey.
  for (uint32_t i = 0; i < 256; ++i) EXPECT_EQ(U32(d, 54 + 4 * i), i | i << 8 | i << 16) << "palette entry " << i;
  const std::vector<uint8_t> pixels(d.begin() + U32(d, 10), d.end());
  // The comparison takes in the padding at the end of the rows: 203 pixels of one byte are stored
  // as 204.
  EXPECT_EQ(pixels, std::vector<uint8_t>(expected.Bits(), expected.Bits() + expected.SizeBytes()));
}

// Enlarged and shrunk, in one direction and in both, widths with row padding.
INSTANTIATE_TEST_SUITE_P(BuiltIn, RenderMask,
                         testing::Values(MaskCase{"plasma", 203, 150}, MaskCase{"swirl2", 301, 200},
                                         MaskCase{"cwipe", 74, 73}, MaskCase{"chekdoor", 150, 300}),
                         [](const auto& info) { return std::string(info.param.Name); });

// ---- transition ----------------------------------------------------------------------

struct EndCase {
  const char* Label;
  std::vector<std::string> Options;
};

class TransitionEnd : public RenderTest, public testing::WithParamInterface<EndCase> {};

TEST_P(TransitionEnd, IsTheTargetPicture) {
  // These arguments are common to the cases; a case adds its effect and its options below.
  std::vector<std::string> args{"transition", "--from",   "4",   "--to",    "21",    "--size",
                                "160x120",    "--frames", "end", "--quiet", "--out", In("frames")};
  args.insert(args.end(), GetParam().Options.begin(), GetParam().Options.end());
  const TResult r = Render(args);
  ASSERT_EQ(r.Code, 0) << r.Err;
  // With --quiet even the progress line is left out, so a run that succeeds writes nothing here.
  EXPECT_EQ(r.Err, "");
  TFastDIB target;
  // The target is drawn afresh at the same size and compared byte for byte, so a trace of the
  // outgoing picture or a rounding error left by the effect would fail.
  render::RenderPicture(21, 160, 120, target);
  EXPECT_TRUE(ShowsBuffer(ReadPng(dir_ / "frames" / "frame-end.png"), target));
}

// The cases vary the direction, the start, the speed, smoothing and the rotozoom, which change how
// the frames in between are drawn; the end frame has to be the same picture for them all.
INSTANTIATE_TEST_SUITE_P(
    Effects, TransitionEnd,
    testing::Values(EndCase{"MaskPlain", {"--effect", "mask", "--mask", "brush"}},
                    EndCase{"MaskReversedFromBlack",
                            {"--effect", "mask", "--mask", "squaret", "--reversed", "--start-black"}},
                    EndCase{"MaskRotozoomSmoothFast",
                            {"--effect", "mask", "--mask", "swirl2", "--rotozoom", "--smooth", "--speed", "10"}},
                    EndCase{"ZoomIn", {"--effect", "zoomin"}},
                    EndCase{"ZoomInSmooth", {"--effect", "zoomin", "--smooth"}}),
    [](const auto& info) { return std::string(info.param.Label); });

struct FirstFrameCase {
  const char* Mask;
  bool Reversed;
  bool StartBlack;
};

class MaskDissolveFirstFrame : public RenderTest, public testing::WithParamInterface<FirstFrameCase> {};

// Frame 1 has the threshold 0: where the mask value b (after the direction's exclusive or) is
// 32 or more the frame still holds what it started with, black or the outgoing picture; below
// that the incoming picture has (32 - b) / 32 of the weight.
TEST_P(MaskDissolveFirstFrame, KeepsTheStartWhereTheMaskIsAtLeast32) {
  const FirstFrameCase& c = GetParam();
  // These have to agree with the 200x150 in both command lines below, since the loops run over
  // them.
  constexpr int32_t w = 200, h = 150;
  std::vector<std::string> args{"transition", "--effect", "mask",  "--mask",    c.Mask,    "--from",
                                "9",          "--to",     "2",     "--size",    "200x150", "--frames",
                                "1",          "--quiet",  "--out", In("frames")};
  if (c.Reversed) args.push_back("--reversed");
  if (c.StartBlack) args.push_back("--start-black");
  const TResult frame = Render(args);
  ASSERT_EQ(frame.Code, 0) << frame.Err;
  // The mask is written by the tool at the size of the frame, so a pixel of one file lies at the
  // same place in the other.
  const TResult mask = Render({"mask", "--name", c.Mask, "--size", "200x150", "--out", In("mask.png")});
  ASSERT_EQ(mask.Code, 0) << mask.Err;

  const TReadImage got = ReadPng(dir_ / "frames" / "frame-0001.png");
  const TReadImage values = ReadPng(dir_ / "mask.png");
  ASSERT_EQ(got.Width, w);
  ASSERT_EQ(values.Width, w);
  TFastDIB from, to;
  render::RenderPicture(9, w, h, from);
  render::RenderPicture(2, w, h, to);

  int32_t kept = 0, arrived = 0;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The exclusive or with 255 turns the scale round: a mask value of 230 counts as 25 in the
      // reversed direction and so belongs to the part that has begun to arrive.
      const int b = *values.At(x, y) ^ (c.Reversed ? 255 : 0);
      const uint8_t* start = from.Row(h - 1 - y) + x * 4;
      const uint8_t* incoming = to.Row(h - 1 - y) + x * 4;
      for (int ch = 0; ch < 3; ++ch) {
        // The PNG has red first and the buffer blue first, so channel ch is found at byte 2 - ch.
        const int before = c.StartBlack ? 0 : start[2 - ch];
        // With b = 8, an incoming 200 and a 40 before it, the value is (200 * 24 + 40 * 8) / 32 =
        // 160; from black it is 4800 / 32 = 150. At b = 0 the incoming value stands alone. The
        // division drops the remainder, and the frame has to match that exactly.
        const int expected = b >= 32 ? before : (incoming[2 - ch] * (32 - b) + before * b) / 32;
        ASSERT_EQ(got.At(x, y)[ch], expected) << "(" << x << ", " << y << ") from the top, mask value " << b;
      }
      (b >= 32 ? kept : arrived) += 1;
    }
  // Both parts are there, so neither check above is empty.
  EXPECT_GT(kept, 0);
  EXPECT_GT(arrived, 0);
}

// Six masks are run forwards from black. Plasma is run again over the outgoing picture, and brush
// reversed from both starts, so each of the four pairs of direction and start is met.
INSTANTIATE_TEST_SUITE_P(Masks, MaskDissolveFirstFrame,
                         testing::Values(FirstFrameCase{"brush", false, true}, FirstFrameCase{"cwipe", false, true},
                                         FirstFrameCase{"chekdoor", false, true}, FirstFrameCase{"plasma", false, true},
                                         FirstFrameCase{"squaret", false, true}, FirstFrameCase{"swirl2", false, true},
                                         FirstFrameCase{"plasma", false, false}, FirstFrameCase{"brush", true, true},
                                         FirstFrameCase{"brush", true, false}),
                         [](const auto& info) {
                           // Names within a suite must differ and hold no punctuation. Brush comes
                           // up three times, so the direction and the start are part of the name.
                           return std::string(info.param.Mask) + (info.param.Reversed ? "Reversed" : "") +
                                  (info.param.StartBlack ? "FromBlack" : "FromPicture");
                         });

// Reversed, the last drawn frame (threshold 253) has not yet copied in the parts of the mask
// below 3, which only the final copy of the incoming picture completes.
TEST_F(RenderTest, LastFrameIsAsDrawnBeforeTheFinalCopy) {
  // At the default speed the transition has 100 frames, so the list asks for the last drawn frame
  // and the state after the final copy in a single run.
  const TResult r =
      Render({"transition", "--effect", "mask", "--mask", "squaret", "--reversed", "--start-black", "--from", "0",
              "--to", "5", "--size", "160x120", "--frames", "100,end", "--quiet", "--out", In("frames")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  ASSERT_EQ(Render({"mask", "--name", "squaret", "--size", "160x120", "--out", In("mask.png")}).Code, 0);
  const TReadImage last = ReadPng(dir_ / "frames" / "frame-0100.png");
  const TReadImage end = ReadPng(dir_ / "frames" / "frame-end.png");
  const TReadImage mask = ReadPng(dir_ / "mask.png");
  ASSERT_EQ(last.Width, 160);
  ASSERT_EQ(end.Width, 160);
  int32_t different = 0;
  for (int32_t y = 0; y < 120; ++y)
    for (int32_t x = 0; x < 160; ++x) {
      // Three bytes are compared, one for each channel of the PNG.
      const bool same = std::equal(last.At(x, y), last.At(x, y) + 3, end.At(x, y));
      // Reversed, a mask value v counts as 255 - v: 3 becomes 252, below the threshold of 253,
      // while 2 becomes 253. So values 0 to 2 may differ between the files and from 3 upwards none
      // may.
      if (*mask.At(x, y) > 2)
        ASSERT_TRUE(same) << "(" << x << ", " << y << ") was copied in before the last frame";
      else if (!same)
        ++different;
    }
  // If frame 100 were saved after the final copy, both files would be equal and the loop above
  // would pass without showing anything; this count rules that out.
  EXPECT_GT(different, 0);
}

// File k is Dest after tick k: the zoom-in draws the outgoing picture unmoved on tick 1 and
// shows its snapshot of tick 95 unchanged on tick 96.
TEST_F(RenderTest, FramesAreNamedForTheTickThatDrewThem) {
  // The list mixes a single frame with a range, which includes both of its ends.
  const TResult r = Render({"transition", "--effect", "zoomin", "--from", "3", "--to", "8", "--size", "120x90",
                            "--frames", "1,95-97", "--quiet", "--out", In("frames")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  TFastDIB from;
  render::RenderPicture(3, 120, 90, from);
  EXPECT_TRUE(ShowsBuffer(ReadPng(dir_ / "frames" / "frame-0001.png"), from));
  const TReadImage f95 = ReadPng(dir_ / "frames" / "frame-0095.png");
  EXPECT_EQ(ReadPng(dir_ / "frames" / "frame-0096.png").Pixels, f95.Pixels);
  // Frame 97 has to differ: with names shifted by one tick, the equal pair would not lie at 95 and
  // 96, and one of these two checks would fail.
  EXPECT_NE(ReadPng(dir_ / "frames" / "frame-0097.png").Pixels, f95.Pixels);
}

struct SelectionCase {
  const char* Frames;
  const char* Speed;
  std::vector<std::string> Files;
};

class FrameSelection : public RenderTest, public testing::WithParamInterface<SelectionCase> {};

TEST_P(FrameSelection, WritesExactlyTheChosenFiles) {
  const SelectionCase& c = GetParam();
  // --quiet is left out on purpose, because the last check looks for the progress line.
  const TResult r = Render({"transition", "--effect", "mask", "--from", "1", "--to", "2", "--size", "40x30", "--speed",
                            c.Speed, "--frames", c.Frames, "--out", In("frames")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  std::vector<std::string> files;
  for (const auto& entry : fs::directory_iterator(dir_ / "frames")) files.push_back(entry.path().filename().string());
  // A directory is listed in no fixed order. The numbers are padded to four digits, so sorting by
  // name is sorting by frame, with frame-end last.
  std::sort(files.begin(), files.end());
  // Comparing the whole list catches a file too many as well as one missing.
  EXPECT_EQ(files, c.Files);
  EXPECT_NE(r.Err.find(" written to "), std::string::npos) << "a progress line without --quiet: " << r.Err;
}

// At speed 10 there are seven frames, and "all" means the drawn ones without the end frame. The
// second list is out of order and names frame 3 twice, yet gives one file for it. At speed 0 there
// is a frame 192.
INSTANTIATE_TEST_SUITE_P(
    Lists, FrameSelection,
    testing::Values(SelectionCase{"all",
                                  "10",
                                  {"frame-0001.png", "frame-0002.png", "frame-0003.png", "frame-0004.png",
                                   "frame-0005.png", "frame-0006.png", "frame-0007.png"}},
                    SelectionCase{
                        "end,2-4,7,3",
                        "10",
                        {"frame-0002.png", "frame-0003.png", "frame-0004.png", "frame-0007.png", "frame-end.png"}},
                    SelectionCase{"1,50,100", "5", {"frame-0001.png", "frame-0050.png", "frame-0100.png"}},
                    SelectionCase{"192", "0", {"frame-0192.png"}}),
    [](const auto& info) { return "Case" + std::to_string(info.index); });

// ---- refusals ------------------------------------------------------------------------

struct ErrorCase {
  const char* Label;
  std::vector<std::string> Args;  // "@" stands for the scratch directory
  // 2 is for a command line that is refused, 1 for a file or directory that fails once the command
  // line was accepted.
  int Code;
  // A part of the expected text on the error stream, not the whole of it.
  const char* Message;
};

class RenderRefuses : public RenderTest, public testing::WithParamInterface<ErrorCase> {
 protected:
  void SetUp() override {
    // The base class makes the scratch directory, so it has to run before files are put there.
    RenderTest::SetUp();
    // The stream is a temporary: it is closed at the end of this statement, so the text is in the
    // file before a test reads it.
    std::ofstream(dir_ / "plain-file") << "not a directory";
    // Frames 1 to 7 can be written, the end frame's name cannot.
    fs::create_directories(dir_ / "taken" / "frame-end.png");
    // HEIC data under an AVIF name, for the case in which the contents do not match the ending.
    fs::copy_file(std::string(CORVELLE_FIXTURES_DIR) + "/photo/heic-8bit.heic", dir_ / "heic.avif");
  }
};

TEST_P(RenderRefuses, WithItsMessageAnExitCodeAndNoFileLeft) {
  std::vector<std::string> args;
  // Each argument is copied, since the parameter is constant and the scratch path has to be put
  // into it.
  for (std::string a : GetParam().Args) {
    if (const auto at = a.find('@'); at != std::string::npos) a.replace(at, 1, dir_.string());
    args.push_back(a);
  }
  // The listing is taken after SetUp, so the files placed there are expected to remain and
  // anything the run adds is a failure.
  const std::set<std::string> before = Tree(dir_);
  const TResult r = Render(args);
  EXPECT_EQ(r.Code, GetParam().Code);
  EXPECT_NE(r.Err.find(GetParam().Message), std::string::npos) << r.Err;
  EXPECT_EQ(r.Out, "");
  // Paths are compared, not contents: this shows that nothing was added or taken away.
  EXPECT_EQ(Tree(dir_), before);
}

// The extra options come after a complete command line, so a case changes one thing at a time.
// Passing --index again, for instance, makes the option appear twice, after the default 0.
std::vector<std::string> Picture(std::vector<std::string> extra, const std::string& size = "64x48",
                                 const std::string& index = "0") {
  std::vector<std::string> args{"picture", "--index", index, "--size", size, "--out", "@/p.png"};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// A small frame and a valid command, so that a refusal comes from what the case adds or from the
// place it writes to.
std::vector<std::string> Transition(std::vector<std::string> extra, const std::string& out = "@/frames") {
  std::vector<std::string> args{"transition", "--effect", "mask",  "--from",  "0",     "--to",
                                "1",          "--size",   "32x24", "--quiet", "--out", out};
  args.insert(args.end(), extra.begin(), extra.end());
  return args;
}

// Limits are tried one step beyond the last accepted value: index 30, side 16385, speed 11, frame
// 101 of 100. The index 99999999999 is above 2147483647, the largest 32-bit value, and the message
// has to quote it as typed and not wrapped round. A range is refused as a whole: of 5-8 at speed
// 10, frames 5 to 7 exist, but no file may be left.
INSTANTIATE_TEST_SUITE_P(
    Cases, RenderRefuses,
    testing::Values(
        ErrorCase{"NoCommand", {}, 2, "no command given"},
        ErrorCase{"UnknownCommand", {"paint", "--index", "0"}, 2, "unknown command 'paint'"},
        ErrorCase{"UnknownOption", Picture({"--colour", "red"}), 2, "unknown option '--colour'"},
        ErrorCase{"OptionOfAnotherCommand", Picture({"--from", "1"}), 2, "option --from does not apply to 'picture'"},
        ErrorCase{"OptionTwice", Picture({"--index", "2"}), 2, "option --index is given twice"},
        ErrorCase{"MissingValue",
                  {"picture", "--size", "64x48", "--out", "@/p.png", "--index"},
                  2,
                  "option --index needs a value"},
        ErrorCase{"MissingOption", {"picture", "--index", "0", "--out", "@/p.png"}, 2, "'picture' needs --size"},
        ErrorCase{"IndexAndFile", Picture({"--file", "@/p.webp"}), 2, "options --index and --file exclude each other"},
        ErrorCase{"NeitherIndexNorFile",
                  {"picture", "--size", "8x8", "--out", "@/p.png"},
                  2,
                  "'picture' needs --index or --file"},
        ErrorCase{"FromAndFromFile", Transition({"--from-file", "@/a.webp"}), 2,
                  "options --from and --from-file exclude each other"},
        ErrorCase{
            "FileMissing", {"picture", "--file", "@/none.webp", "--size", "8x8", "--out", "@/p.png"}, 1, "cannot open"},
        ErrorCase{"FileOfNoKnownKind",
                  {"picture", "--file", "@/plain-file", "--size", "8x8", "--out", "@/p.png"},
                  1,
                  "not a kind of picture"},
        ErrorCase{"FileNotWhatItsNameSays",
                  {"picture", "--file", "@/heic.avif", "--size", "8x8", "--out", "@/p.png"},
                  1,
                  "not the format its name promises"},
        ErrorCase{"IndexAbove29", Picture({}, "64x48", "30"), 2, "--index 30: the picture index must be"},
        ErrorCase{"IndexNegative", Picture({}, "64x48", "-1"), 2, "--index -1: the picture index must be"},
        ErrorCase{"IndexNotANumber", Picture({}, "64x48", "3a"), 2, "--index 3a: the picture index must be"},
        ErrorCase{"FromAbove29",
                  {"transition", "--effect", "mask", "--from", "30", "--to", "1", "--size", "8x8", "--out", "@/f"},
                  2,
                  "--from 30: the picture index must be"},
        ErrorCase{
            "ToBeyond32Bits",
            {"transition", "--effect", "mask", "--from", "0", "--to", "99999999999", "--size", "8x8", "--out", "@/f"},
            2,
            "--to 99999999999: the picture index"},
        ErrorCase{"UnknownMask",
                  {"mask", "--name", "ripple", "--size", "8x8", "--out", "@/m.png"},
                  2,
                  "--name ripple: unknown mask"},
        ErrorCase{"UnknownTransitionMask", Transition({"--mask", "ripple"}), 2, "--mask ripple: unknown mask"},
        ErrorCase{"WidthZero", Picture({}, "0x48"), 2, "--size 0x48: width and height must be"},
        ErrorCase{"HeightZero", Picture({}, "64x0"), 2, "--size 64x0: width and height must be"},
        ErrorCase{"WidthNegative", Picture({}, "-64x48"), 2, "--size -64x48: width and height must be"},
        ErrorCase{"WidthAbove16384", Picture({}, "16385x1"), 2, "--size 16385x1: width and height must be"},
        ErrorCase{"HeightAbove16384", Picture({}, "1x16385"), 2, "--size 1x16385: width and height must be"},
        ErrorCase{"SizeWithoutHeight", Picture({}, "64x"), 2, "--size 64x: width and height must be"},
        ErrorCase{"SizeOneNumber", Picture({}, "64"), 2, "--size 64: width and height must be"},
        ErrorCase{"UnknownFormat", Picture({"--format", "gif"}), 2, "--format gif: unknown format"},
        ErrorCase{"SpeedAbove10", Transition({"--speed", "11"}), 2, "--speed 11: the speed must be"},
        ErrorCase{"MaskOptionOnZoomIn",
                  {"transition", "--effect", "zoomin", "--from", "0", "--to", "1", "--size", "8x8", "--reversed",
                   "--out", "@/f"},
                  2,
                  "option --reversed applies only to --effect mask"},
        ErrorCase{"UnknownEffect",
                  {"transition", "--effect", "wipe", "--from", "0", "--to", "1", "--size", "8x8", "--out", "@/f"},
                  2,
                  "--effect wipe: unknown effect"},
        ErrorCase{"FrameZero", Transition({"--frames", "0"}), 2, "frame 0 is outside the transition"},
        ErrorCase{"FrameAfterTheLast", Transition({"--frames", "1,101"}), 2,
                  "frame 101 is outside the transition, whose frames are 1 to 100"},
        ErrorCase{"RangePastTheLastAtSpeed10", Transition({"--speed", "10", "--frames", "5-8"}), 2,
                  "frame 8 is outside the transition, whose frames are 1 to 7"},
        ErrorCase{"ZoomInFrame129",
                  {"transition", "--effect", "zoomin", "--from", "0", "--to", "1", "--size", "8x8", "--frames", "129",
                   "--out", "@/f"},
                  2,
                  "frame 129 is outside the transition"},
        ErrorCase{"BackwardRange", Transition({"--frames", "9-3"}), 2, "the range 9-3 runs backwards"},
        ErrorCase{"FrameWord", Transition({"--frames", "first"}), 2, "'first' is not a frame number"},
        ErrorCase{"EmptyFrameItem", Transition({"--frames", "1,,2"}), 2, "'' is not a frame number"},
        ErrorCase{"FileInMissingDirectory",
                  {"picture", "--index", "0", "--size", "8x8", "--out", "@/none/p.png"},
                  1,
                  "cannot write"},
        ErrorCase{"FileUnderAPlainFile",
                  {"mask", "--name", "brush", "--size", "8x8", "--out", "@/plain-file/m.png"},
                  1,
                  "cannot write"},
        ErrorCase{"FramesIntoAPlainFile", Transition({}, "@/plain-file"), 1, "not a directory"},
        ErrorCase{"FramesUnderAMissingDirectory", Transition({}, "@/none/frames"), 1, "cannot make the directory"},
        // Fails after seven frames were written: they are taken away again.
        ErrorCase{"EndFrameUnwritable", Transition({"--speed", "10", "--frames", "all,end"}, "@/taken"), 1,
                  "cannot write"}),
    [](const auto& info) { return std::string(info.param.Label); });

// ---- a file of one's own --------------------------------------------------------------

TEST_F(RenderTest, AFileIsDrawnAsTheFolderShowFillsTheScreenWithIt) {
  const std::string fixtures = std::string(CORVELLE_FIXTURES_DIR) + "/photo/";
  for (const char* name : {"webp-exif6.webp", "heic-10bit.heic", "avif-alpha.avif"}) {
    // HEIC can be decoded only where HeicSupported says so; elsewhere this file is passed over and
    // the other two are still checked.
    if (std::string(name).ends_with(".heic") && !HeicSupported()) continue;
    const TResult r = Render({"picture", "--file", fixtures + name, "--size", "96x40", "--out", In("p.png")});
    ASSERT_EQ(r.Code, 0) << r.Err;
    std::ifstream in(fixtures + name, std::ios::binary);
    // The extra brackets round the first iterator keep the line from being parsed as the
    // declaration of a function.
    const std::vector<uint8_t> data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    const std::string file(name);
    TFastDIB expected, work;
    TJpegFriend decoder;
    // The loader fills the buffer at the size it already has, so this has to match the 96x40 on
    // the command line.
    expected.Allocate(96, 40, 32);
    // The kind comes from the name, which has to be wide text; copying it character by character
    // works because the fixture names are plain ASCII.
    LoadUserPicture(data.data(), data.size(), PictureKindOfName(std::wstring(file.begin(), file.end())), expected,
                    decoder, work);
    EXPECT_TRUE(ShowsBuffer(ReadPng(dir_ / "p.png"), expected)) << name;
  }
}

TEST_F(RenderTest, ATransitionBetweenTwoFilesEndsOnTheSecond) {
  const std::string fixtures = std::string(CORVELLE_FIXTURES_DIR) + "/photo/";
  const TResult r =
      Render({"transition", "--effect", "zoomin", "--from-file", fixtures + "webp-lossless.webp", "--to-file",
              fixtures + "avif-8bit.avif", "--size", "48x32", "--frames", "1,end", "--quiet", "--out", In("frames")});
  ASSERT_EQ(r.Code, 0) << r.Err;
  TFastDIB to;
  // The second file is drawn again by the tool's own function for files, at the size of the
  // frames.
  render::RenderFile(fixtures + "avif-8bit.avif", 48, 32, to);
  EXPECT_TRUE(ShowsBuffer(ReadPng(dir_ / "frames" / "frame-end.png"), to));
  // The first frame must not show the second picture yet; otherwise the check above would pass
  // even if the tool drew the target throughout.
  EXPECT_FALSE(ShowsBuffer(ReadPng(dir_ / "frames" / "frame-0001.png"), to));
}

TEST(RenderHelp, GoesToStandardOutputWithExitCode0) {
  // Help that was asked for is a success: it goes to the output stream and leaves the error stream
  // empty, whereas a run with no command at all is refused with code 2.
  const TResult r = Render({"--help"});
  EXPECT_EQ(r.Code, 0);
  EXPECT_NE(r.Out.find("corvelle-render transition --effect mask|zoomin"), std::string::npos);
  EXPECT_EQ(r.Err, "");
}

}  // namespace
}  // namespace corvelle
