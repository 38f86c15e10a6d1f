#!/bin/sh
# Builds everything with AddressSanitizer and UndefinedBehaviorSanitizer (clang, folder
# build-sanitize), runs every test, then each fuzz target for about 20 seconds. Any
# sanitizer report fails the run. With --build-only it stops after the build.
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$SELVIN_TOP/scripts/deps.sh"
# clang with its runtime libraries (sanitizers and libFuzzer).
SELVIN_PACKAGES="$SELVIN_PACKAGES clang libclang-rt-dev"
selvin_install_deps

BUILD="$SELVIN_TOP/build-sanitize"
launcher=""
command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
cmake -S "$SELVIN_TOP" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ $launcher \
  -DSELVIN_SANITIZE=ON -DSELVIN_FUZZ=ON >/dev/null
cmake --build "$BUILD" -j"$(nproc)"
[ "$1" = "--build-only" ] && exit 0

# Leaks are checked at every exit. A test still passes when its only leaks lie wholly inside
# the system libraries named in scripts/lsan-system.supp (see scripts/leakcheck.sh, which
# runs every test here); the fuzz targets have nothing suppressed.
export ASAN_OPTIONS="detect_leaks=1:halt_on_error=1"
export UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1"
cd "$BUILD"
QT_QPA_PLATFORM=offscreen ctest -j"$(nproc)" --output-on-failure
SELVIN_FUZZ_BUILT=1 "$SELVIN_TOP/scripts/fuzz.sh" 20
