// Opens the part of an AVX2 fast-path file that is compiled for AVX2; Avx2End.h closes it.
// Every function defined in between (lambdas and templates included) gets the target, the
// same way under GCC and clang (clang ignores GCC's target pragma). The rule about what may
// be included in between is in FastPaths.h. No include guard: once per file.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2")
#endif
