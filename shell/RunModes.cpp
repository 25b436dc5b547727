/*
 * Turns the raw command line into arguments, picks the run mode from the one after the program's
 * name, and converts number text such as the preview's window handle. The argument list made by
 * the first function is what the second expects. No function here keeps state, and bad number text
 * is reported by an empty result, not an exception.
 */
#include "shell/RunModes.h"

namespace corvelle {

std::vector<std::string> SplitCommandLine(const std::string& commandLine) {
  std::vector<std::string> args;
  size_t i = 0;
  const size_t n = commandLine.size();
  for (;;) {
    // Every character up to and including the space separates arguments.
    while (i < n && static_cast<unsigned char>(commandLine[i]) <= ' ') ++i;
    if (i >= n) break;
    std::string arg;
    bool quoted = false;
    for (; i < n; ++i) {
      const char c = commandLine[i];
      // Quotes toggle anywhere in an argument, so ab" "c becomes one argument, ab c; an unclosed
      // quote runs to the end of the text.
      if (c == '"') {
        quoted = !quoted;
        continue;
      }
      if (!quoted && static_cast<unsigned char>(c) <= ' ') break;
      arg += c;
    }
    // A bare pair of quotes still adds an empty argument, so later positions do not shift.
    args.push_back(std::move(arg));
  }
  return args;
}

TRunMode DecideRunMode(const std::vector<std::string>& args) {
  if (args.size() < 2) return TRunMode::Configuration;
  const std::string& modeArgument = args[1];
  // An empty argument or a lone "/" has no second character to read.
  if (modeArgument.size() < 2) return TRunMode::Show;
  char c = modeArgument[1];
  if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');  // only a to z are mapped
  if (c == 'P') return TRunMode::Preview;
  if (c == 'C') return TRunMode::Configuration;
  return TRunMode::Show;
}

std::optional<int32_t> StrToIntStrict(const std::string& text) {
  size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';

  int base = 10;
  if (i < text.size() && text[i] == '$') {
    base = 16;
    ++i;
  } else if (i < text.size() && (text[i] == 'x' || text[i] == 'X')) {
    base = 16;
    ++i;
  } else if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
    base = 16;
    i += 2;
  }
  // A lone sign or a bare prefix such as "0x" ends here rather than converting to 0.
  if (i >= text.size()) return std::nullopt;

  // Accumulated as a magnitude so that -2147483648 converts and 2147483648 does not.
  const uint64_t limit = negative ? 2147483648ull : 2147483647ull;
  uint64_t value = 0;
  for (; i < text.size(); ++i) {
    const char c = text[i];
    int digit;
    if (c >= '0' && c <= '9')
      digit = c - '0';
    else if (base == 16 && c >= 'a' && c <= 'f')
      digit = c - 'a' + 10;
    else if (base == 16 && c >= 'A' && c <= 'F')
      digit = c - 'A' + 10;
    else
      return std::nullopt;
    value = value * static_cast<uint64_t>(base) + static_cast<uint64_t>(digit);
    // Checked after each digit, so the 64-bit product cannot wrap however long the text is.
    if (value > limit) return std::nullopt;
  }
  const int64_t signedValue = negative ? -static_cast<int64_t>(value) : static_cast<int64_t>(value);
  return static_cast<int32_t>(signedValue);
}

}  // namespace corvelle
