/*
 * Turns the command line into a TOptions, or raises TUsageError with a message for the user.
 * ParseOptions picks the command, then looks up each argument in one table whose entries say which
 * commands take the option, whether it has a value and how to store it. Rules that span several
 * options are checked after the loop, against the set of names actually given. Frame lists are
 * parsed here but held against the transition's length later, in a separate call, and FormatFor
 * settles the file format from the finished options and a file name.
 */
#include "tools/render/Options.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <charconv>
#include <set>

#include "imaging/PictureLoader.h"
#include "transitions/uEffects.h"

namespace corvelle::render {
namespace {

std::string Lower(std::string s) {
  // The lambda takes unsigned char because std::tolower is undefined for negative values, which
  // plain char can give for bytes above 127.
  std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return s;
}

// The whole text must be a decimal integer that fits in 32 bits.
std::optional<int32_t> ParseInt(const std::string& text) {
  int32_t value = 0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  // Each test catches something different: "99999999999" sets ec, while "12x" converts to 12 but
  // stops short of the end. A minus sign is accepted; a plus sign or a leading space is not.
  if (text.empty() || ec != std::errc() || ptr != end) return std::nullopt;
  return value;
}

// Both bounds are inclusive. `what` names the quantity and becomes the subject of the error
// sentence.
int32_t ParseInRange(const std::string& option, const std::string& text, int32_t low, int32_t high,
                     const std::string& what) {
  const auto value = ParseInt(text);
  if (!value || *value < low || *value > high)
    throw TUsageError(option + " " + text + ": " + what + " must be a whole number from " + std::to_string(low) +
                      " to " + std::to_string(high));
  return *value;
}

int32_t PictureIndex(const std::string& option, const std::string& text) {
  return ParseInRange(option, text, 0, PictureCount - 1, "the picture index");
}

void ParseSize(const std::string& text, TOptions& o) {
  // Splits at the first x of either case: "640X480" gives 640 and 480. In "640x480x2" the second
  // part is "480x2", which ParseInt refuses, and without an x both parts stay unset and reach the
  // same error.
  const auto x = text.find_first_of("xX");
  const auto w = x == std::string::npos ? std::nullopt : ParseInt(text.substr(0, x));
  const auto h = x == std::string::npos ? std::nullopt : ParseInt(text.substr(x + 1));
  if (!w || !h || *w < 1 || *h < 1 || *w > kMaxSide || *h > kMaxSide)
    throw TUsageError("--size " + text + ": width and height must be whole numbers from 1 to " +
                      std::to_string(kMaxSide) + ", written WxH");
  o.Width = *w;
  o.Height = *h;
}

// Matches without regard to case and returns the spelling from kMaskNames, so the stored name is
// one of that table's entries.
std::string MaskName(const std::string& option, const std::string& text) {
  const std::string name = Lower(text);
  for (const char* known : kMaskNames)
    if (name == known) return name;
  std::string list;
  for (const char* known : kMaskNames) list += std::string(list.empty() ? "" : ", ") + known;
  throw TUsageError(option + " " + text + ": unknown mask; the masks are " + list);
}

// One bit per command, so an option can belong to several; kAll is 1 + 2 + 4.
enum : unsigned { kPicture = 1, kMask = 2, kTransition = 4, kAll = 7 };

// Apply receives the option's name as typed so that a shared helper such as PictureIndex can name
// it in errors. It is a plain function pointer, so the lambdas in the table cannot capture
// anything.
struct TOptionEntry {
  const char* Name;
  bool TakesValue;
  unsigned Commands;
  void (*Apply)(TOptions&, const std::string& option, const std::string& value);
};

// The array size has to match the number of rows: a larger figure would leave entries with a null
// Name, which the search in ParseOptions would compare with a string.
const std::array<TOptionEntry, 21> kOptions{{
    {"--size", true, kAll, [](TOptions& o, const std::string&, const std::string& v) { ParseSize(v, o); }},
    {"--out", true, kAll, [](TOptions& o, const std::string&, const std::string& v) { o.Out = v; }},
    {"--format", true, kAll,
     [](TOptions& o, const std::string& n, const std::string& v) {
       const std::string f = Lower(v);
       if (f == "png") {
         // Refused while parsing, so an explicit request for PNG fails before any rendering
         // starts.
         if (!PngAvailable()) throw TUsageError(n + " png: this build writes BMP only");
         o.Format = TImageFormat::Png;
       } else if (f == "bmp") {
         o.Format = TImageFormat::Bmp;
       } else {
         throw TUsageError(n + " " + v + ": unknown format; the formats are png and bmp");
       }
     }},
    {"--quiet", false, kAll, [](TOptions& o, const std::string&, const std::string&) { o.Quiet = true; }},
    {"--index", true, kPicture,
     [](TOptions& o, const std::string& n, const std::string& v) { o.Index = PictureIndex(n, v); }},
    {"--file", true, kPicture, [](TOptions& o, const std::string&, const std::string& v) { o.File = v; }},
    {"--name", true, kMask,
     [](TOptions& o, const std::string& n, const std::string& v) { o.MaskName = MaskName(n, v); }},
    {"--effect", true, kTransition,
     [](TOptions& o, const std::string& n, const std::string& v) {
       const std::string e = Lower(v);
       if (e == "mask")
         o.Effect = TEffectKind::Mask;
       else if (e == "zoomin")
         o.Effect = TEffectKind::ZoomIn;
       else
         throw TUsageError(n + " " + v + ": unknown effect; the effects are mask and zoomin");
     }},
    {"--from", true, kTransition,
     [](TOptions& o, const std::string& n, const std::string& v) { o.From = PictureIndex(n, v); }},
    {"--to", true, kTransition,
     [](TOptions& o, const std::string& n, const std::string& v) { o.To = PictureIndex(n, v); }},
    {"--from-file", true, kTransition, [](TOptions& o, const std::string&, const std::string& v) { o.FromFile = v; }},
    {"--to-file", true, kTransition, [](TOptions& o, const std::string&, const std::string& v) { o.ToFile = v; }},
    {"--mask", true, kTransition,
     [](TOptions& o, const std::string& n, const std::string& v) { o.MaskName = MaskName(n, v); }},
    {"--reversed", false, kTransition, [](TOptions& o, const std::string&, const std::string&) { o.Reversed = true; }},
    {"--rotozoom", false, kTransition, [](TOptions& o, const std::string&, const std::string&) { o.Rotozoom = true; }},
    {"--smooth", false, kTransition, [](TOptions& o, const std::string&, const std::string&) { o.Smooth = true; }},
    {"--speed", true, kTransition,
     [](TOptions& o, const std::string& n, const std::string& v) { o.Speed = ParseInRange(n, v, 0, 10, "the speed"); }},
    {"--frames", true, kTransition,
     [](TOptions& o, const std::string&, const std::string& v) { o.Frames = TFrameList::Parse(v); }},
    {"--start-black", false, kTransition,
     [](TOptions& o, const std::string&, const std::string&) { o.StartBlack = true; }},
    {"--help", false, kAll, [](TOptions& o, const std::string&, const std::string&) { o.Command = TCommand::Help; }},
    {"-h", false, kAll, [](TOptions& o, const std::string&, const std::string&) { o.Command = TCommand::Help; }},
}};

// The options that only the mask transition reads.
constexpr std::array<const char*, 4> kMaskOnly{"--mask", "--reversed", "--rotozoom", "--speed"};

}  // namespace

// Takes one comma-separated item per pass. An empty item, as in "1,,3" or after a trailing comma,
// fails as a number and is refused.
TFrameList TFrameList::Parse(const std::string& text) {
  TFrameList list;
  // Builds the exception and leaves the throw to the caller, which keeps the exits visible below.
  const auto bad = [&text](const std::string& why) { return TUsageError("--frames " + text + ": " + why); };
  size_t at = 0;
  while (true) {
    const size_t comma = text.find(',', at);
    const std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    const std::string word = Lower(item);
    if (word == "all") {
      list.all_ = true;
    } else if (word == "end") {
      list.end_ = true;
    } else {
      // The search starts at the second character, so a leading minus belongs to the number.
      // "1-100" splits into 1 and 100, while "-5" is read as the single frame -5, which Resolve
      // then refuses.
      const size_t dash = item.find('-', 1);
      const auto first = ParseInt(item.substr(0, dash));
      // A single number becomes a range of one frame: "50" is stored as 50 to 50.
      const auto last = dash == std::string::npos ? first : ParseInt(item.substr(dash + 1));
      if (!first || !last) throw bad("'" + item + "' is not a frame number, a range A-B, all or end");
      if (*first > *last) throw bad("the range " + item + " runs backwards");
      list.ranges_.push_back({*first, *last});
    }
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return list;
}

std::vector<int32_t> TFrameList::Resolve(int32_t ticks) const {
  // Checking the two ends is enough because Parse refuses ranges that run backwards. It comes
  // before the expansion, so a huge range is rejected without being walked, and it applies even
  // when `all` is also given.
  for (const TRange& r : ranges_)
    for (const int32_t n : {r.First, r.Last})
      if (n < 1 || n > ticks)
        throw TUsageError("--frames: frame " + std::to_string(n) +
                          " is outside the transition, whose frames are 1 to " + std::to_string(ticks));
  // The set sorts and removes duplicates: "3,1-4" gives 1, 2, 3, 4. `end` adds no number, so "end"
  // alone gives an empty result and callers must ask End() as well.
  std::set<int32_t> numbers;
  if (all_)
    for (int32_t n = 1; n <= ticks; ++n) numbers.insert(n);
  for (const TRange& r : ranges_)
    for (int32_t n = r.First; n <= r.Last; ++n) numbers.insert(n);
  return {numbers.begin(), numbers.end()};
}

TOptions ParseOptions(const std::vector<std::string>& args) {
  TOptions o;
  if (args.empty()) throw TUsageError("no command given; try --help");
  const std::string& command = args[0];
  unsigned bit = 0;
  // TOptions starts with Command set to Help, so returning it untouched asks for the help text.
  // Arguments after the help word are not looked at.
  if (command == "--help" || command == "-h" || command == "help") return o;
  if (command == "picture") {
    o.Command = TCommand::Picture;
    bit = kPicture;
  } else if (command == "mask") {
    o.Command = TCommand::Mask;
    bit = kMask;
  } else if (command == "transition") {
    o.Command = TCommand::Transition;
    bit = kTransition;
  } else {
    throw TUsageError("unknown command '" + command + "'; the commands are picture, mask and transition");
  }

  // Names of the options seen so far. They serve to refuse repeats and, after the loop, to tell a
  // given option from a default: picture index 0 is both a valid choice and the initial value.
  std::set<std::string> given;
  for (size_t i = 1; i < args.size(); ++i) {
    std::string name = args[i];
    std::optional<std::string> value;
    // Splits "--name=value" at the first equals sign, so "--out=a=b" gives the value "a=b". Names
    // without two leading dashes are not split, and "-h=1" ends as an unknown option.
    if (const auto eq = name.find('='); name.rfind("--", 0) == 0 && eq != std::string::npos) {
      value = name.substr(eq + 1);
      name.resize(eq);
    }
    const auto entry =
        std::find_if(kOptions.begin(), kOptions.end(), [&name](const TOptionEntry& s) { return name == s.Name; });
    if (entry == kOptions.end()) throw TUsageError("unknown option '" + name + "'; try --help");
    if (!(entry->Commands & bit)) throw TUsageError("option " + name + " does not apply to '" + command + "'");
    if (!given.insert(name).second) throw TUsageError("option " + name + " is given twice");
    // "--out=" has a value, though an empty one, and so does not swallow the next argument.
    // Otherwise the next argument is taken as it stands, even if it begins with dashes.
    if (entry->TakesValue && !value) {
      if (i + 1 == args.size()) throw TUsageError("option " + name + " needs a value");
      value = args[++i];
    } else if (!entry->TakesValue && value) {
      throw TUsageError("option " + name + " takes no value");
    }
    entry->Apply(o, name, value.value_or(std::string()));
    // Applying --help or -h changes the command, and leaving here skips the checks for required
    // options. Mistakes earlier on the line have already been raised by then.
    if (o.Command == TCommand::Help) return o;
  }

  const auto require = [&given, &command](const char* name) {
    if (!given.count(name)) throw TUsageError("'" + command + "' needs " + name);
  };
  // A catalogue picture or a file, one of the two.
  const auto oneOf = [&given, &command](const char* index, const char* file) {
    if (given.count(index) && given.count(file))
      throw TUsageError(std::string("options ") + index + " and " + file + " exclude each other");
    if (!given.count(index) && !given.count(file))
      throw TUsageError("'" + command + "' needs " + index + " or " + file);
  };
  switch (o.Command) {
    case TCommand::Picture:
      oneOf("--index", "--file");
      break;
    case TCommand::Mask:
      require("--name");
      break;
    case TCommand::Transition:
      require("--effect");
      oneOf("--from", "--from-file");
      oneOf("--to", "--to-file");
      // The zoom-in refuses the mask options instead of ignoring them, and its MaskName stays
      // empty. For the mask effect an empty name can only mean that --mask was not given, because
      // MaskName returns known names only.
      if (o.Effect == TEffectKind::ZoomIn) {
        for (const char* name : kMaskOnly)
          if (given.count(name)) throw TUsageError(std::string("option ") + name + " applies only to --effect mask");
      } else if (o.MaskName.empty()) {
        o.MaskName = kMaskNames[0];
      }
      break;
    case TCommand::Help:
      break;
  }
  // These two apply to every command but help, and come last so that an option missing from the
  // command's own set is reported first.
  require("--size");
  require("--out");
  // Catches "--out=" and an empty argument, both of which count as given.
  if (o.Out.empty()) throw TUsageError("--out needs a file or directory name");
  return o;
}

TImageFormat FormatFor(const TOptions& options, const std::string& fileName) {
  // An explicit format wins over the extension, so "--format bmp" with a name in .png yields BMP
  // data under that name.
  if (options.Format) return *options.Format;
  const std::string name = Lower(fileName);
  const auto endsWith = [&name](const char* ext) {
    // The extension passed in must be exactly four characters long. The size test comes first
    // because size() - 4 would wrap around for a shorter name.
    return name.size() >= 4 && name.compare(name.size() - 4, 4, ext) == 0;
  };
  if (endsWith(".bmp")) return TImageFormat::Bmp;
  if (PngAvailable()) return TImageFormat::Png;
  // Rather than BMP bytes under a .png name.
  if (endsWith(".png")) throw TUsageError("--out " + fileName + ": this build writes BMP only");
  // Reached only in a build without PNG, for names with another extension or none.
  return TImageFormat::Bmp;
}

// The dot is part of the result, so it can be appended directly to a bare file name.
const char* Extension(TImageFormat format) {
  return format == TImageFormat::Png ? ".png" : ".bmp";
}

// A raw string, printed with its line breaks and spacing as they stand. The ranges, mask names and
// defaults in it are plain text, not taken from PictureCount, kMaskNames, the option table or
// TOptions, so a change to any of those needs a matching edit here.
std::string UsageText() {
  return R"(corvelle-render: draws what the screen saver's buffers hold, into image files.

  corvelle-render picture --index N|--file PATH --size WxH --out FILE
      Catalogue picture N (0 to 29), loaded into a W x H 32-bit buffer as the show loads it;
      or a photograph of one's own (JPEG, PNG, WebP, HEIC, AVIF; on Windows also what WIC
      reads), turned upright and filled as the show fills the screen with it.

  corvelle-render mask --name NAME --size WxH --out FILE
      A transition mask scaled to W x H as the mask transition scales it, its level
      indices (0 to 235) written as grey. NAME: brush, cwipe, chekdoor, plasma, squaret, swirl2.

  corvelle-render transition --effect mask|zoomin --from N|--from-file A --to M|--to-file B
                             --size WxH --out DIR
                             [--mask NAME] [--reversed] [--rotozoom] [--smooth] [--speed S]
                             [--frames LIST] [--start-black]
      Runs a transition from picture N (or file A) to picture M (or file B) as the show runs
      it, tick by tick, and
      writes the chosen frames as DIR/frame-0001.png ... and DIR/frame-end.png. Frame k is the
      buffer as tick k drew it, the last one included, which the show replaces with the
      incoming picture before anyone sees it; `end` is the buffer after that final copy.
      The mask transition takes the mask (default brush), the direction (--reversed: light
      parts of the mask first), the motion (--rotozoom), the speed 0 to 10 (default 5, which
      gives 100 frames); the zoom-in always has 128 frames. --smooth smooths the motion of
      either. Without --start-black the buffer starts as a copy of the outgoing picture, as
      at every change of picture but the show's first; with it, black.
      LIST: frame numbers, ranges A-B, `all` and `end`, separated by commas (default: all).
      DIR is made if it does not exist; its parent must.

Options of every command:
  --format png|bmp   the file format (default: png, or bmp for an --out FILE named *.bmp);
                     BMP is the buffer's own bottom-up storage
  --quiet            no progress line on standard error
  --help             this text

Exit codes: 0 done, 1 the rendering or writing failed, 2 the command line is wrong.
Nothing half-written is left behind: every file is written under a temporary name and
renamed once complete, and a transition that fails takes away the frames it had written.
)";
}

}  // namespace corvelle::render
