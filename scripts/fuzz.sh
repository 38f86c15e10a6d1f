#!/bin/sh
# Runs every fuzz target for SECONDS (default 60) each, starting from its seed corpus in
# tests/fuzz/<name>/. The corpus is copied to a temporary folder, so runs never grow the
# repository; an input that fails is kept in build-sanitize/fuzz-failures/.
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
SECONDS_EACH=${1:-60}
BUILD="$SELVIN_TOP/build-sanitize"
[ -n "$SELVIN_FUZZ_BUILT" ] || "$SELVIN_TOP/scripts/sanitize.sh" --build-only

export ASAN_OPTIONS="${ASAN_OPTIONS:-detect_leaks=1:halt_on_error=1}"
export UBSAN_OPTIONS="${UBSAN_OPTIONS:-print_stacktrace=1:halt_on_error=1}"
FAILURES="$BUILD/fuzz-failures"
mkdir -p "$FAILURES"
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
status=0
for target in "$BUILD"/bin/fuzz_*; do
  [ -x "$target" ] || continue
  name=${target##*/fuzz_}
  mkdir -p "$WORK/$name"
  cp "$SELVIN_TOP/tests/fuzz/$name"/* "$WORK/$name/"
  echo "fuzz_$name: ${SECONDS_EACH}s"
  if ! "$target" -max_total_time="$SECONDS_EACH" -timeout=10 -print_final_stats=1 \
      -artifact_prefix="$FAILURES/$name-" "$WORK/$name" >"$WORK/$name.log" 2>&1; then
    cat "$WORK/$name.log"
    echo "fuzz_$name failed; the input is in $FAILURES" >&2
    status=1
  else
    grep -E "^stat::number_of_executed_units|^#[0-9]+.*DONE" "$WORK/$name.log" || true
  fi
done
exit $status
