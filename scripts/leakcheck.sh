#!/bin/sh
# Runs one test program of the sanitizer build; every test runs through it there. A report
# fails the run as usual, except LeakSanitizer's when every frame of every leak (after the
# allocator's own) lies in a system library named in lsan-system.supp: then the program runs
# again without the leak check, and its own result counts.
# Usage: leakcheck.sh PROGRAM [ARGUMENT...]
here=$(cd "$(dirname "$0")" && pwd)
log=$(mktemp) || exit 1
trap 'rm -f "$log"' EXIT
# Every frame names its module, also where debug information names a source file instead.
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}stack_trace_format='    #%n %p %F %L [%m]'" "$@" 2>"$log"
status=$?
cat "$log" >&2
[ "$status" -eq 0 ] && exit 0
grep -q "ERROR: LeakSanitizer: detected memory leaks" "$log" || exit "$status"
# Another report besides the leaks fails the run as it is.
grep -q -e "ERROR: AddressSanitizer" -e "runtime error:" -e "UndefinedBehaviorSanitizer" \
  -e "CHECK failed" "$log" && exit "$status"
awk -v names="$here/lsan-system.supp" '
  BEGIN {
    while ((getline line < names) > 0)
      if (line ~ /^leak:/) allowed[++count] = substr(line, 6)
    close(names)
  }
  # A frame inside a named library under /lib or /usr/lib. Its module ends the line as
  # "[/lib/x86_64-linux-gnu/libX.so.1]", or, in the default format, stands in its place as
  # "(/lib/x86_64-linux-gnu/libX.so.1+0x1a2b)" where no source file is known.
  function named(frame,   module, i) {
    if (match(frame, /\[[^][]*\]$/)) {
      module = substr(frame, RSTART + 1, RLENGTH - 2)
    } else if (match(frame, /\(\/[^()]*\+0x[0-9a-fA-F]+\)/)) {
      module = substr(frame, RSTART + 1, RLENGTH - 2)
      sub(/\+0x[0-9a-fA-F]+$/, "", module)
    } else {
      return 0
    }
    if (module !~ /^(\/usr)?\/lib(64)?\//) return 0
    for (i = 1; i <= count; i++) if (index(module, allowed[i])) return 1
    return 0
  }
  function close_leak() {
    if (inleak && (frames == 0 || ours)) foreign++
    inleak = 0
  }
  /^(Direct|Indirect) leak of / { close_leak(); inleak = 1; frames = 0; ours = 0; next }
  inleak && /^ *#[0-9]+ / {
    # Frame 0 is the allocator of the sanitizer runtime, linked into the program.
    if ($1 == "#0" && $0 ~ / in (__interceptor_)?(malloc|calloc|realloc|reallocarray|posix_memalign|aligned_alloc|memalign|valloc|pvalloc|strdup|strndup|operator new(\[\])?)[ (]/) next
    frames++
    if (!named($0)) ours = 1
    next
  }
  inleak && !/^ *$/ { close_leak() }
  END { close_leak(); exit (foreign > 0) }
' "$log" || exit "$status"
echo "leakcheck: every leak lies in system libraries of lsan-system.supp; running again without the leak check" >&2
ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" exec "$@"
