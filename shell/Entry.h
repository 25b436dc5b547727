// The program entry: reads the command line, runs exactly one mode, returns the exit code.
#pragma once

#include <string>

namespace corvelle {

// Returns 0 on every path.
int RunProgram(const std::string& commandLine);

}  // namespace corvelle
