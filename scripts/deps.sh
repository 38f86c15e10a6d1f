# Sourced by the other scripts: installs the Debian packages the build needs, when missing.
SELVIN_PACKAGES="cmake ninja-build g++ pkg-config qt6-base-dev qt6-base-dev-tools libgl-dev
  libsqlite3-dev sqlite3 fonts-wqy-microhei xvfb xauth mawk qt6-translations-l10n"

selvin_install_deps() {
  missing=""
  for p in $SELVIN_PACKAGES; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing="$missing $p"
  done
  [ -z "$missing" ] && return 0
  echo "Installing Debian packages:$missing"
  if [ "$(id -u)" -ne 0 ]; then
    echo "Please run as root (or install these packages first):$missing" >&2
    exit 1
  fi
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq && apt-get install -y -qq --no-install-recommends $missing >/dev/null
}

# Arguments are extra cmake settings; warnings stay warnings unless one says otherwise.
selvin_build() {
  # A compiler cache, when the machine has one, makes the rebuilds of CI runs short.
  launcher=
  command -v ccache >/dev/null 2>&1 && launcher="-DCMAKE_CXX_COMPILER_LAUNCHER=ccache"
  cmake -S "$SELVIN_TOP" -B "$SELVIN_TOP/build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo $launcher \
    -DSELVIN_WARNINGS_AS_ERRORS=OFF "$@" >/dev/null
  cmake --build "$SELVIN_TOP/build" -j"$(nproc)"
}
