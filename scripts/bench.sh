#!/bin/sh
# Builds Selvin and runs every benchmark; each prints "figure: NAME ours=S anchor=S ratio=R".
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$SELVIN_TOP/scripts/deps.sh"
selvin_install_deps
selvin_build
for b in "$SELVIN_TOP"/build/bin/bench_*; do
  [ -x "$b" ] || continue
  QT_QPA_PLATFORM=offscreen "$b"
done
