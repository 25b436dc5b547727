# Native builds of the portable core and its tests run under AddressSanitizer and UBSan.
option(CORVELLE_SANITIZE "Build native code with AddressSanitizer and UndefinedBehaviorSanitizer" OFF)

if(CORVELLE_SANITIZE AND NOT WIN32)
  add_compile_options(-fsanitize=address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# The fuzz preset (clang): every file instrumented for libFuzzer's coverage feedback and under
# both sanitizers; the fuzz programs themselves link libFuzzer (tests/fuzz).
option(CORVELLE_FUZZ "Build the libFuzzer programs of tests/fuzz (clang)" OFF)
if(CORVELLE_FUZZ)
  add_compile_options(-fsanitize=fuzzer-no-link,address,undefined -fno-sanitize-recover=undefined -fno-omit-frame-pointer)
  add_link_options(-fsanitize=address,undefined)
endif()

# Line coverage of the replayed corpora, read with llvm-cov (make fuzz prints it; clang).
option(CORVELLE_COVERAGE "Build with clang's source-based coverage" OFF)
if(CORVELLE_COVERAGE)
  add_compile_options(-fprofile-instr-generate -fcoverage-mapping)
  add_link_options(-fprofile-instr-generate)
endif()
