# The two everyday commands: `make test` and `make run`. Everything else is a step of them.
SHELL := /bin/bash
JOBS  ?= $(shell nproc)
DEPS  := build/deps/libjpeg-turbo-mingw
PNG_DEPS := build/deps/libpng-mingw
WEBP_DEPS := build/deps/libwebp-mingw
HEIF_DEPS := build/deps/libheif-mingw

.PHONY: test format-check run dist deps native native-clang windows test-native test-native-clang test-windows test-e2e test-package bench fuzz soak docs clean

test: deps
	@$(MAKE) --no-print-directory format-check
	@$(MAKE) --no-print-directory native native-clang windows
	@$(MAKE) --no-print-directory test-native test-native-clang
	@scripts/wine-session.sh build/wine -- $(MAKE) --no-print-directory test-windows test-e2e test-package

# Every C++ source as clang-format makes it with the project's .clang-format.
format-check:
	@scripts/check-format.sh

deps:
	@scripts/install-deps.sh
	@scripts/build-libjpeg-windows.sh $(DEPS) cmake/mingw-w64-x86_64.cmake
	@JOBS=$(JOBS) scripts/build-libpng-windows.sh $(PNG_DEPS) cmake/mingw-w64-x86_64.cmake
	@JOBS=$(JOBS) scripts/build-libwebp-windows.sh $(WEBP_DEPS) cmake/mingw-w64-x86_64.cmake
	@JOBS=$(JOBS) scripts/build-libheif-windows.sh $(HEIF_DEPS) cmake/mingw-w64-x86_64.cmake

native:
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS)

# The same build with clang: both compilers must take every file (the AVX2 kernels included).
native-clang:
	@cmake --preset native-clang >/dev/null
	@cmake --build --preset native-clang -j $(JOBS)

windows:
	@WINEPREFIX=$(CURDIR)/build/wine WINEDEBUG=-all cmake --preset windows >/dev/null
	@WINEPREFIX=$(CURDIR)/build/wine WINEDEBUG=-all cmake --build --preset windows -j $(JOBS)

test-native:
	@ctest --preset native -j $(JOBS)

test-native-clang:
	@ctest --preset native-clang -j $(JOBS)

# These two run inside scripts/wine-session.sh, which provides the prefix, server and display.
test-windows:
	@ctest --preset windows -j $(JOBS)

test-e2e:
	@ctest --preset e2e

# The installer and the zip, made from the Windows build and tried in the test prefix.
test-package:
	@ctest --preset package

# What a Windows user downloads: dist/corvelle-<version>-setup.exe and -windows-x64.zip.
dist: deps
	@$(MAKE) --no-print-directory windows
	@WINEPREFIX=$(CURDIR)/build/wine WINEDEBUG=-all cmake --build --preset windows --target corvelle_packages
	@rm -rf dist && mkdir -p dist
	@cp build/windows/packaging/out/corvelle-*-setup.exe build/windows/packaging/out/corvelle-*-windows-x64.zip dist/
	@ls -l dist

# Benchmarks of the pixel operations and whole frames against memcpy and pixman, in their own
# presets: optimised like the product and without the sanitizers of the native preset. The
# repetitions run interleaved, so that a busy moment of the machine spreads over all rows.
# The same benchmarks built for Windows run under Wine with the kernels the .scr chooses
# (pixman stays native), then the real .scr is timed on virtual displays of both sizes.
BENCH_ARGS ?= --benchmark_repetitions=7 --benchmark_min_time=0.2 --benchmark_enable_random_interleaving=true
BENCH_DEPS := build/deps/benchmark-mingw
bench: deps
	@scripts/build-benchmark-windows.sh $(BENCH_DEPS) cmake/mingw-w64-x86_64.cmake
	@cmake --preset bench >/dev/null
	@cmake --build --preset bench -j $(JOBS) -- --no-print-directory >/dev/null
	@WINEPREFIX=$(CURDIR)/build/wine WINEDEBUG=-all cmake --preset bench-windows >/dev/null
	@WINEPREFIX=$(CURDIR)/build/wine WINEDEBUG=-all cmake --build --preset bench-windows -j $(JOBS) -- --no-print-directory >/dev/null
	@$(MAKE) --no-print-directory windows
	@echo "# Native (Linux), this processor's best kernels"
	@build/bench/bench/corvelle_bench $(BENCH_ARGS)
	@echo
	@echo "# Windows build under Wine, the kernels corvelle.scr chooses"
	@scripts/wine-session.sh build/wine -- wine build/bench-windows/bench/corvelle_bench.exe $(BENCH_ARGS) 2>&1 | tr -d '\r'
	@echo
	@echo "# corvelle.scr under Wine"
	@bench/show-timing.sh build/windows/shell/corvelle.scr

# The fuzz targets of tests/fuzz under libFuzzer (clang, ASan, UBSan), FUZZ_SECONDS each
# (default 300); the grown corpus stays in tests/fuzz/corpus/ and make test replays it.
fuzz: deps
	@JOBS=$(JOBS) tests/fuzz/run-fuzz.sh

# The real corvelle.scr under Wine for SOAK_MINUTES (default 30), sampling memory and handles;
# fails on growth. Not part of make test.
soak: deps
	@$(MAKE) --no-print-directory windows
	@tests/soak/soak.sh

run: deps
	@$(MAKE) --no-print-directory windows
	@scripts/run-show.sh

# The README's animated previews of the transitions (docs/transition-*.gif), drawn by corvelle-render.
docs:
	@scripts/install-deps.sh
	@cmake --preset native >/dev/null
	@cmake --build --preset native -j $(JOBS) --target corvelle-render
	@tools/render/make-previews build/native/tools/render/corvelle-render docs

clean:
	rm -rf build out dist
