#!/bin/sh
# Builds Selvin in build/ and makes its Debian package there. Prints the path of the .deb on
# standard output, everything else on standard error.
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$SELVIN_TOP/scripts/deps.sh"
# dpkg-shlibdeps for the library versions; desktop-file-validate for the package check.
SELVIN_PACKAGES="$SELVIN_PACKAGES dpkg-dev desktop-file-utils"
selvin_install_deps >&2
selvin_build >&2

BUILD="$SELVIN_TOP/build"
rm -f "$BUILD"/selvin_*.deb
(cd "$BUILD" && cpack -G DEB >&2)
set -- "$BUILD"/selvin_*.deb
if [ ! -f "$1" ]; then
  echo "cpack made no package in $BUILD" >&2
  exit 1
fi
echo "$1"
