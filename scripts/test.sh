#!/bin/sh
# Builds Selvin (a compiler warning fails the build), runs every test through ctest (widget tests run offscreen), then makes the
# Debian package and checks its contents.
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$SELVIN_TOP/scripts/deps.sh"
selvin_install_deps
selvin_build -DSELVIN_WARNINGS_AS_ERRORS=ON
cd "$SELVIN_TOP/build"
QT_QPA_PLATFORM=offscreen ctest -j"$(nproc)" --output-on-failure
"$SELVIN_TOP/scripts/package-check.sh"
