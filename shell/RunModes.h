// The command line of a screen saver: which run mode it asks for, and the preview's host
// window handle.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace corvelle {

enum class TRunMode { Show, Configuration, Preview };

// Splits a command line as the run time does: characters up to and including the space
// separate arguments, double quotes group blanks into one argument and are dropped. The
// first element is the program's own name.
std::vector<std::string> SplitCommandLine(const std::string& commandLine);

// The mode of a split command line. No argument at all is the configuration dialog: that is
// how Explorer's "Configure" starts a screen saver. Otherwise the second character of the
// first argument, upper-cased, decides: "P" or "C"; anything else is the show.
TRunMode DecideRunMode(const std::vector<std::string>& args);

// Strict conversion of a whole text to a 32-bit signed integer: an optional sign, then
// decimal digits or hexadecimal ones after $, x, X, 0x or 0X. Anything else gives nothing.
std::optional<int32_t> StrToIntStrict(const std::string& text);

}  // namespace corvelle
