/*
 * Starts the program with the full command line, its own name included.
 */
#include <windows.h>

#include "shell/Entry.h"

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  return corvelle::RunProgram(GetCommandLineA());
}
