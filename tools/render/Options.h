// The command line of corvelle-render: three commands, each with its own options.
#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace corvelle::render {

// A command line that cannot be carried out as written; its message says why.
class TUsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class TCommand { Help, Picture, Mask, Transition };
enum class TImageFormat { Png, Bmp };
enum class TEffectKind { Mask, ZoomIn };

// The largest width or height the renderer accepts.
inline constexpr int32_t kMaxSide = 16384;

// A --frames list as written: numbers and ranges, `all` and `end`. Whether the numbers lie
// inside the transition is known only once the transition is configured (Resolve).
class TFrameList {
 public:
  // "1,50,100", "1-100", "all", "end", and any comma-separated mix of them.
  static TFrameList Parse(const std::string& text);

  // The frame numbers to write, ascending and each once, for a transition of `ticks` ticks;
  // TUsageError names a number outside 1 to ticks.
  std::vector<int32_t> Resolve(int32_t ticks) const;
  bool End() const { return end_; }

 private:
  struct TRange {
    int32_t First, Last;
  };
  std::vector<TRange> ranges_;
  bool all_ = false;
  bool end_ = false;
};

struct TOptions {
  TCommand Command = TCommand::Help;
  int32_t Width = 0;
  int32_t Height = 0;
  std::string Out;
  // Unset: by the --out name (FormatFor).
  std::optional<TImageFormat> Format;
  bool Quiet = false;

  int32_t Index = 0;     // picture
  std::string File;      // picture: a photograph of one's own instead of Index
  std::string MaskName;  // mask, and the mask of a mask transition

  // transition
  TEffectKind Effect = TEffectKind::Mask;
  int32_t From = 0;
  int32_t To = 0;
  std::string FromFile;  // instead of From
  std::string ToFile;    // instead of To
  bool Reversed = false;
  bool Rotozoom = false;
  bool Smooth = false;
  int32_t Speed = 5;
  TFrameList Frames = TFrameList::Parse("all");
  bool StartBlack = false;
};

// The arguments after the program name. Raises TUsageError for an unknown command or option,
// a missing or malformed value, a value out of range, an option the command does not take.
TOptions ParseOptions(const std::vector<std::string>& args);

// Whether this build writes PNG (libpng was found); BMP is always available.
bool PngAvailable();

// The format of an output file: the one asked for, else BMP for a name ending in .bmp and PNG
// for any other; a build without PNG takes BMP, and refuses a name ending in .png.
TImageFormat FormatFor(const TOptions& options, const std::string& fileName);
const char* Extension(TImageFormat format);

// The text of --help.
std::string UsageText();

}  // namespace corvelle::render
