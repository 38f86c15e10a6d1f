#!/bin/sh
# Builds Selvin, creates the demo server on first use and starts the editor on it.
set -e
SELVIN_TOP=$(cd "$(dirname "$0")/.." && pwd)
. "$SELVIN_TOP/scripts/deps.sh"
selvin_install_deps
selvin_build

DEMO="$SELVIN_TOP/build/demo"
if [ ! -d "$DEMO/Mirserver" ]; then
  "$SELVIN_TOP/build/bin/selvin-cli" --settings "$DEMO/settings.ini" make-demo "$DEMO/Mirserver"
fi

if [ -z "$DISPLAY" ] && [ -z "$WAYLAND_DISPLAY" ]; then
  echo "No display found: Selvin is a desktop program and needs one."
  echo "Start it from a desktop session, or on a virtual display with:"
  echo "  xvfb-run -a -s '-screen 0 1400x900x24' $SELVIN_TOP/build/bin/selvin --settings $DEMO/settings.ini"
  exit 0
fi
exec "$SELVIN_TOP/build/bin/selvin" --settings "$DEMO/settings.ini"
