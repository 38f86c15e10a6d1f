#!/bin/sh
# Cross-builds Selvin for 64-bit Windows into build-windows/ and makes
# build-windows/Selvin-<version>-win64.zip. With --test, then runs every test program under wine64
# (offscreen platform) and fails when one fails; scripts/wine-pending.txt lists those that do not
# pass under Wine yet.
#
# Needs Qt 6.4.2 built for MinGW and the SQLite amalgamation: taken from ../shared/toolchains
# when there (checksums verified), else built once from Debian's source packages. Both are kept
# in $SELVIN_CACHE (default ~/.cache/selvin). SELVIN_JOBS sets the build's parallel jobs.
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$SELVIN_TOP/scripts/deps.sh"

RUN_TESTS=0
for arg in "$@"; do
  case "$arg" in
    --test) RUN_TESTS=1 ;;
    *) echo "usage: $0 [--test]" >&2; exit 2 ;;
  esac
done

SELVIN_PACKAGES="$SELVIN_PACKAGES g++-mingw-w64-x86-64-posix mingw-w64-tools wine64 zip xz-utils"
selvin_install_deps

CACHE=${SELVIN_CACHE:-$HOME/.cache/selvin}
TOOLCHAINS=${SELVIN_TOOLCHAINS:-$SELVIN_TOP/../shared/toolchains}
QT_NAME=qt-6.4.2-mingw-w64
QT_SHA256=ee487415d590da587016dc8b645934d20023dd5ffa412a7b5909b4e9099e5d19
SQLITE_NAME=sqlite-3.40.1-amalgamation
SQLITE_SHA256=302b77a89e0b6a95cecc516338ad9a774f0f18534dbef17d360e78496ba55934
JOBS=${SELVIN_JOBS:-$(nproc)}
BUILD=$SELVIN_TOP/build-windows
TRIPLE=x86_64-w64-mingw32
MINGW_GCC_DLLS=/usr/lib/gcc/$TRIPLE/12-posix
MINGW_LIB_DLLS=/usr/$TRIPLE/lib
mkdir -p "$CACHE"

# Unpacks a ready archive into the cache once; false when it is not there.
unpack_ready() { # name sha256
  [ -d "$CACHE/$1" ] && return 0
  [ -f "$TOOLCHAINS/$1.tar.xz" ] || return 1
  # Called in a || list, where set -e does not act: a wrong archive stops the script here.
  echo "$2  $TOOLCHAINS/$1.tar.xz" | sha256sum -c --quiet - \
    || { echo "$TOOLCHAINS/$1.tar.xz does not have the expected checksum" >&2; exit 1; }
  tar -xJf "$TOOLCHAINS/$1.tar.xz" -C "$CACHE" || { rm -rf "${CACHE:?}/$1"; exit 1; }
}

# Debian's source packages, for a machine without the ready archives.
fetch_source() { # package
  command -v dpkg-source >/dev/null || { apt-get install -y -qq --no-install-recommends dpkg-dev >/dev/null; }
  if ! apt-get source --download-only -qq "$1" >/dev/null 2>&1; then
    grep -h '^deb ' /etc/apt/sources.list /etc/apt/sources.list.d/*.list 2>/dev/null | sed 's/^deb /deb-src /' \
      > /etc/apt/sources.list.d/selvin-src.list || true
    for f in /etc/apt/sources.list.d/*.sources; do
      [ -f "$f" ] && sed 's/^Types: deb$/Types: deb-src/' "$f" > "/etc/apt/sources.list.d/selvin-src-$(basename "$f")"
    done
    apt-get update -qq
    apt-get source --download-only -qq "$1" >/dev/null
  fi
  dpkg-source -x --no-check ./*.dsc >/dev/null
}

# Each returns the status of its build, not of the clean-up: the callers are in a || list,
# where set -e does not stop a failed step.
build_sqlite() {
  apt-get install -y -qq --no-install-recommends tcl >/dev/null
  work=$(mktemp -d)
  status=0
  (cd "$work" && fetch_source sqlite3 && cd sqlite3-*/ && ./configure >/dev/null && make sqlite3.c >/dev/null \
    && mkdir -p "$CACHE/$SQLITE_NAME" && cp sqlite3.c sqlite3.h sqlite3ext.h "$CACHE/$SQLITE_NAME/") || status=$?
  rm -rf "$work"
  return $status
}

build_qt() {
  echo "Building Qt for Windows once (about an hour on two cores) into $CACHE/$QT_NAME"
  work=$(mktemp -d)
  status=0
  (cd "$work" && fetch_source qt6-base && cmake -G Ninja -S qt6-base-*/ -B build \
    -DCMAKE_TOOLCHAIN_FILE="$SELVIN_TOP/cmake/mingw-w64-x86_64.cmake" \
    -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
    -DCMAKE_INSTALL_PREFIX="$CACHE/$QT_NAME" -DCMAKE_BUILD_TYPE=Release -DBUILD_SHARED_LIBS=ON \
    -DQT_BUILD_EXAMPLES=OFF -DQT_BUILD_TESTS=OFF \
    -DFEATURE_sql=OFF -DFEATURE_network=OFF -DFEATURE_dbus=OFF -DFEATURE_printsupport=OFF \
    -DFEATURE_opengl=OFF -DINPUT_opengl=no -DFEATURE_concurrent=OFF -DFEATURE_xml=OFF \
    -DFEATURE_tabletevent=OFF -DFEATURE_vulkan=OFF -DFEATURE_system_zlib=OFF -DFEATURE_pkg_config=OFF >/dev/null \
    && cmake --build build -j"$JOBS" && cmake --install build >/dev/null) || status=$?
  rm -rf "$work"
  return $status
}

unpack_ready $SQLITE_NAME $SQLITE_SHA256 || [ -f "$CACHE/$SQLITE_NAME/sqlite3.c" ] || build_sqlite \
  || { echo "Could not make the SQLite amalgamation from Debian's source package" >&2; exit 1; }
unpack_ready $QT_NAME $QT_SHA256 || [ -d "$CACHE/$QT_NAME/lib/cmake/Qt6" ] || build_qt \
  || { rm -rf "${CACHE:?}/$QT_NAME"; echo "Could not build Qt for Windows from Debian's source package" >&2; exit 1; }
QT=$CACHE/$QT_NAME

LAUNCHER=""
command -v ccache >/dev/null && LAUNCHER="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache -DCMAKE_C_COMPILER_LAUNCHER=ccache"
# shellcheck disable=SC2086
cmake -S "$SELVIN_TOP" -B "$BUILD" -G Ninja -DCMAKE_BUILD_TYPE=Release \
  -DCMAKE_TOOLCHAIN_FILE="$SELVIN_TOP/cmake/mingw-w64-x86_64.cmake" -DCMAKE_PREFIX_PATH="$QT" \
  -DQT_HOST_PATH=/usr -DQT_HOST_PATH_CMAKE_DIR=/usr/lib/x86_64-linux-gnu/cmake \
  -DSELVIN_SQLITE_AMALGAMATION="$CACHE/$SQLITE_NAME" -DSELVIN_BENCH=OFF $LAUNCHER >/dev/null
cmake --build "$BUILD" -j"$JOBS"

# What a program needs beside it: Qt and MinGW DLLs, plugins, Qt's Chinese texts, and a qt.conf
# that makes Qt look for them there (without it, Qt looks one folder up).
deploy() { # folder, with-test-plugins (0/1)
  mkdir -p "$1/platforms" "$1/styles" "$1/translations"
  cp "$QT/bin/Qt6Core.dll" "$QT/bin/Qt6Gui.dll" "$QT/bin/Qt6Widgets.dll" "$1/"
  cp "$MINGW_GCC_DLLS/libstdc++-6.dll" "$MINGW_GCC_DLLS/libgcc_s_seh-1.dll" "$MINGW_LIB_DLLS/libwinpthread-1.dll" "$1/"
  cp "$QT/plugins/platforms/qwindows.dll" "$1/platforms/"
  cp "$QT/plugins/styles/qwindowsvistastyle.dll" "$1/styles/"
  cp /usr/share/qt6/translations/qtbase_zh_CN.qm "$1/translations/"
  printf '[Paths]\r\nPrefix = .\r\nPlugins = .\r\nTranslations = translations\r\n' > "$1/qt.conf"
  if [ "$2" = 1 ]; then
    cp "$QT/bin/Qt6Test.dll" "$1/"
    cp "$QT/plugins/platforms/qoffscreen.dll" "$QT/plugins/platforms/qminimal.dll" "$1/platforms/"
  fi
}
deploy "$BUILD/bin" 1

VERSION=$(sed -n 's/^CMAKE_PROJECT_VERSION:STATIC=//p' "$BUILD/CMakeCache.txt")
STAGE=$BUILD/Selvin-$VERSION-win64
rm -rf "$STAGE" "$STAGE.zip"
mkdir -p "$STAGE"
cp "$BUILD/bin/selvin.exe" "$BUILD/bin/selvin-cli.exe" "$SELVIN_TOP/README.md" "$SELVIN_TOP/CHANGELOG.md" "$STAGE/"
"$TRIPLE-strip" "$STAGE/selvin.exe" "$STAGE/selvin-cli.exe"
deploy "$STAGE" 0
(cd "$BUILD" && zip -qr9X "Selvin-$VERSION-win64.zip" "Selvin-$VERSION-win64")
echo "Made $STAGE.zip"

[ "$RUN_TESTS" = 1 ] || exit 0

# Every test program under Wine, offscreen, two at a time; QtTest's own output file is read
# (Wine's console output is not reliable). A hung program is stopped after ten minutes, as
# ctest would.
WINE=$(command -v wine64 || echo /usr/lib/wine/wine64)
export WINEPREFIX=${WINEPREFIX:-$CACHE/wine} WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="
# Wine hands no QT_* variable of the Unix side to a program; its WINE-prefixed form it does.
export WINEQT_QPA_PLATFORM=offscreen
export WINEPATH="$(echo "Z:$BUILD/bin" | tr / '\\')"
[ -f "$WINEPREFIX/system.reg" ] || "$WINE" wineboot -i >/dev/null 2>&1
RESULTS=$BUILD/wine-results
rm -rf "$RESULTS" && mkdir -p "$RESULTS"
START=$(date +%s)
cd "$BUILD/bin"
# A program listed as hanging is not started: it would only wait out the ten minutes.
HANGING=$(awk '$2 == "hangs" {print $1 ".exe"}' "$SELVIN_TOP/scripts/wine-pending.txt")
for exe in $HANGING; do echo "NOT RUN ${exe%.exe}: hangs under Wine (scripts/wine-pending.txt)"; done
# The test programs this build makes: a program left from an older tree is not run.
PROGRAMS=$(ninja -C "$BUILD" -t targets all | sed -n 's|^bin/\(test_[^:]*\.exe\):.*|\1|p')
printf '%s\n' $PROGRAMS | grep -vxF "$(printf '%s\n' $HANGING)" | SELVIN_WINE="$WINE" SELVIN_RESULTS="$RESULTS" xargs -P "$JOBS" -I{} sh -c '
  name=$(basename {} .exe)
  timeout 600 "$SELVIN_WINE" ./{} -o "$SELVIN_RESULTS/$name.txt,txt" >"$SELVIN_RESULTS/$name.log" 2>&1
  echo $? >"$SELVIN_RESULTS/$name.rc"'
WINESERVER=$(dirname "$WINE")/wineserver
[ -x "$WINESERVER" ] || WINESERVER=wineserver
"$WINESERVER" -w 2>/dev/null || true
failed=0
PENDING=$SELVIN_TOP/scripts/wine-pending.txt
for rc in "$RESULTS"/*.rc; do
  name=$(basename "$rc" .rc)
  totals=$(grep '^Totals:' "$RESULTS/$name.txt" 2>/dev/null || echo "no result")
  pending=$(grep "^$name " "$PENDING" 2>/dev/null | sed "s/^$name *//")
  if [ "$(cat "$rc")" = 0 ]; then
    echo "PASS $name: $totals"
    [ -z "$pending" ] || echo "  (listed in scripts/wine-pending.txt: remove it)"
  elif [ -n "$pending" ]; then
    echo "PENDING $name (exit $(cat "$rc")): $totals; $pending"
  else
    echo "FAIL $name (exit $(cat "$rc")): $totals"
    grep -E '^(FAIL!|   Loc:)' "$RESULTS/$name.txt" 2>/dev/null | head -20
    failed=$((failed + 1))
  fi
done
echo "Wine test run: $(ls "$RESULTS"/*.rc | wc -l) programs, $failed failed, $(($(date +%s) - START)) s"

# The same demo server from both builds: every text file (suits, drop, trigger files ...) must be
# the same bytes; the databases the same rows.
if [ -x "$SELVIN_TOP/build/bin/selvin-cli" ]; then
  rm -rf "$RESULTS/demo-linux" "$RESULTS/demo-wine"
  "$SELVIN_TOP/build/bin/selvin-cli" make-demo "$RESULTS/demo-linux" >/dev/null
  "$WINE" ./selvin-cli.exe make-demo "$(echo "Z:$RESULTS/demo-wine" | tr / '\\')" >/dev/null 2>&1
  if ! diff -r -x '*.db' "$RESULTS/demo-linux" "$RESULTS/demo-wine" >/dev/null; then
    echo "FAIL demo server: files differ between the Linux and the Windows build"
    diff -rq -x '*.db' "$RESULTS/demo-linux" "$RESULTS/demo-wine" | head
    failed=$((failed + 1))
  elif command -v sqlite3 >/dev/null; then
    for db in "$RESULTS"/demo-linux/Mud2/DB/*.db; do
      if [ "$(sqlite3 "$db" .dump)" != "$(sqlite3 "$RESULTS/demo-wine/Mud2/DB/$(basename "$db")" .dump)" ]; then
        echo "FAIL demo server: $(basename "$db") differs between the builds"
        failed=$((failed + 1))
      fi
    done
  fi
  [ "$failed" != 0 ] || echo "PASS demo server: the same files from the Linux and the Windows build"
else
  echo "SKIP demo server: no Linux build to compare with (./scripts/test.sh makes one)"
fi
[ "$failed" = 0 ]
