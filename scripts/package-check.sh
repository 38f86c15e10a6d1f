#!/bin/sh
# Makes the Debian package (scripts/package.sh), unpacks it into a temporary folder and checks
# what an installed system needs: both programs, a valid desktop entry, the icon it names,
# the documents where the editor looks for them, the run-time packages no linker records, and
# that the unpacked selvin-cli runs.
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
deb=$("$SELVIN_TOP/scripts/package.sh")
WORK=$(mktemp -d)
trap 'rm -rf "$WORK"' EXIT
dpkg -x "$deb" "$WORK"

failures=0
fail() {
  echo "package check: $*" >&2
  failures=$((failures + 1))
}

# Loaded at run time, so only the explicit list in the package settings brings these in.
depends=$(dpkg-deb -f "$deb" Depends)
for package in qt6-qpa-plugins fonts-wqy-microhei qt6-translations-l10n; do
  echo "$depends" | grep -Eq "(^|, )$package( |,|$)" || fail "the package does not depend on $package"
done

for program in selvin selvin-cli; do
  [ -x "$WORK/usr/bin/$program" ] || fail "usr/bin/$program is missing"
done

entry="$WORK/usr/share/applications/selvin.desktop"
if [ -f "$entry" ]; then
  desktop-file-validate "$entry" >&2 || fail "the desktop entry does not validate"
  icon=$(sed -n 's/^Icon=//p' "$entry")
  [ -n "$icon" ] || fail "the desktop entry names no icon"
  for file in "scalable/apps/$icon.svg" "256x256/apps/$icon.png"; do
    [ -s "$WORK/usr/share/icons/hicolor/$file" ] || fail "icon usr/share/icons/hicolor/$file is missing"
  done
else
  fail "usr/share/applications/selvin.desktop is missing"
fi

for doc in README.md CHANGELOG.md; do
  [ -s "$WORK/usr/share/doc/selvin/$doc" ] || fail "usr/share/doc/selvin/$doc is missing"
done

# Both answer --version without a display.
for program in selvin selvin-cli; do
  if [ -x "$WORK/usr/bin/$program" ]; then
    "$WORK/usr/bin/$program" --version || fail "usr/bin/$program --version failed"
  fi
done

if [ "$failures" -ne 0 ]; then
  echo "package check failed: $failures problem(s) in $deb" >&2
  exit 1
fi
echo "package check passed: $deb"
