// corvelle-render: the screen saver's pictures, masks and transition frames as image files.
// See --help, or the README.
#include <iostream>
#include <string>
#include <vector>

#include "tools/render/Render.h"

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  return corvelle::render::RunRender(args, std::cout, std::cerr);
}
