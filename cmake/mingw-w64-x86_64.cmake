# Cross-compiling for 64-bit Windows with mingw-w64's posix-thread toolchain.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR AMD64)

set(_triple x86_64-w64-mingw32)
find_program(CMAKE_C_COMPILER NAMES ${_triple}-gcc-posix ${_triple}-gcc REQUIRED)
find_program(CMAKE_CXX_COMPILER NAMES ${_triple}-g++-posix ${_triple}-g++ REQUIRED)
find_program(CMAKE_RC_COMPILER NAMES ${_triple}-windres windres REQUIRED)

# Libraries built for the target (libjpeg-turbo; libpng with zlib) live under the prefixes of
# CORVELLE_DEPS_PREFIX and, for the Windows build of the benchmarks, Google Benchmark under
# CORVELLE_BENCH_DEPS_PREFIX.
set(CMAKE_FIND_ROOT_PATH /usr/${_triple} ${CORVELLE_DEPS_PREFIX} ${CORVELLE_BENCH_DEPS_PREFIX})
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

# Wine runs the test programs that ctest and gtest_discover_tests start.
find_program(CORVELLE_WINE NAMES wine)
if(CORVELLE_WINE)
  set(CMAKE_CROSSCOMPILING_EMULATOR ${CORVELLE_WINE})
endif()

# The program needs nothing but Windows' own DLLs.
set(CMAKE_EXE_LINKER_FLAGS_INIT "-static -static-libgcc -static-libstdc++")
