#!/bin/sh
# scripts/leakcheck.sh on programs that print the sanitizer's reports: only leaks wholly inside
# the named system libraries let a run pass, and then the program's own result counts.
# Usage: tst_leakcheck.sh PATH-OF-leakcheck.sh
check=$1
dir=$(mktemp -d) || exit 1
trap 'rm -rf "$dir"' EXIT
failures=0

# A program that prints the report in file $1 and exits with 1, or, run without the leak check,
# exits with $2 and prints nothing.
fake="$dir/fake.sh"
cat > "$fake" <<'FAKE'
#!/bin/sh
case "$ASAN_OPTIONS" in *detect_leaks=0) exit "$2" ;; esac
cat "$1" >&2
exit 1
FAKE

head='=================================================================
==4242==ERROR: LeakSanitizer: detected memory leaks
'
allocator='    #0 0x4a1c2d in malloc (/work/build-sanitize/bin/test_ui_x+0x4a1c2d) (BuildId: 0a1b)'
fontconfig='    #1 0x7f0e8d2a1b3c  (/lib/x86_64-linux-gnu/libfontconfig.so.1+0x21b3c) (BuildId: abcd)
    #2 0x7f0e8d2a4e11 in FcConfigParseAndLoad (/usr/lib/x86_64-linux-gnu/libfontconfig.so.1+0x24e11)'
ours='    #3 0x55d1e2f3a4b5 in selvin::ui::MainWindow::MainWindow(selvin::SettingsStore) /work/src/ui/main/mainwindow.cpp:52:7'
# The same frames in the format leakcheck.sh asks for: the module at the end, also after a source file.
fontconfigSource='    #1 0x7f0e8d2a1b3c in FcStrCopy ../src/fcstr.c:44:9 [/usr/lib/x86_64-linux-gnu/libfontconfig.so.1]
    #2 0x7f0e8d2a4e11 in FcConfigParseAndLoad (/usr/lib/x86_64-linux-gnu/libfontconfig.so.1+0x24e11) [/usr/lib/x86_64-linux-gnu/libfontconfig.so.1]'
oursModule='    #3 0x55d1e2f3a4b5 in main /work/tests/ui/x.cpp:9:3 [/work/build-sanitize/bin/test_ui_x]'
libcSource='    #3 0x7f5a59667249 in __libc_start_call_main csu/../sysdeps/nptl/libc_start_call_main.h:58:16 [/lib/x86_64-linux-gnu/libc.so.6]'
unnamed='    #1 0x7f0e8d2a1b3c  (/usr/lib/x86_64-linux-gnu/libfoo.so.3+0x1b3c)'
summary='
SUMMARY: AddressSanitizer: 192 byte(s) leaked in 1 allocation(s).'

report() { # name, then the lines of the report
  name=$1
  shift
  printf '%s\n' "$@" > "$dir/$name"
}
report fontconfig "$head" "Direct leak of 192 byte(s) in 1 object(s) allocated from:" "$allocator" "$fontconfig" \
  "" "Indirect leak of 48 byte(s) in 2 object(s) allocated from:" "    #0 0x4a1d00 in calloc (/work/bin/t+0x4a1d00)" \
  "$fontconfig" "$summary"
report through-ours "$head" "Direct leak of 192 byte(s) in 1 object(s) allocated from:" "$allocator" "$fontconfig" \
  "$ours" "$summary"
report second-is-ours "$head" "Direct leak of 192 byte(s) in 1 object(s) allocated from:" "$allocator" "$fontconfig" \
  "" "Direct leak of 8 byte(s) in 1 object(s) allocated from:" "$allocator" \
  "    #1 0x55d1e2f3a4b5 in main /work/tests/ui/x.cpp:9:3" "$summary"
report unnamed-library "$head" "Direct leak of 16 byte(s) in 1 object(s) allocated from:" "$allocator" "$unnamed" "$summary"
report no-frames "$head" "Direct leak of 16 byte(s) in 1 object(s) allocated from:" "$allocator" "$summary"
report with-asan-error "==4242==ERROR: AddressSanitizer: heap-use-after-free on address 0x602000000010" "$head" \
  "Direct leak of 192 byte(s) in 1 object(s) allocated from:" "$allocator" "$fontconfig" "$summary"
report not-a-leak "some test output"
report source-lines "$head" "Direct leak of 192 byte(s) in 1 object(s) allocated from:" \
  "    #0 0x4a1c2d in __interceptor_malloc (/work/bin/t+0x4a1c2d) (BuildId: 0a1b) [/work/bin/t]" "$fontconfigSource" "$summary"
report source-lines-ours "$head" "Direct leak of 192 byte(s) in 1 object(s) allocated from:" "$allocator" \
  "$fontconfigSource" "$oursModule" "$summary"
report source-lines-libc "$head" "Direct leak of 192 byte(s) in 1 object(s) allocated from:" "$allocator" \
  "$fontconfigSource" "$libcSource" "$summary"

expect() { # what the check must return, the report, the program's own result without the leak check
  sh "$check" sh "$fake" "$dir/$2" "$3" 2>/dev/null
  got=$?
  if [ "$got" -ne "$1" ]; then
    echo "FAIL: $2 (own result $3): leakcheck returned $got, expected $1"
    failures=$((failures + 1))
  fi
}
expect 0 fontconfig 0
expect 3 fontconfig 3          # the program's own failure still fails the run
expect 1 through-ours 0
expect 1 second-is-ours 0
expect 1 unnamed-library 0
expect 1 no-frames 0
expect 1 with-asan-error 0
expect 1 not-a-leak 0
expect 0 source-lines 0
expect 1 source-lines-ours 0
expect 1 source-lines-libc 0     # the C library is not named

[ "$failures" -eq 0 ] && echo "PASS: leakcheck"
[ "$failures" -eq 0 ]
