# Shared by scripts/run and scripts/test: the system packages and the builds.
# shellcheck shell=bash

top=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$(nproc 2>/dev/null || echo 2)

# Debian packages the tool, its tests and its tools need.
packages=(
  build-essential cmake pkg-config clang libclang-rt-dev ccache
  qt6-base-dev libqt6printsupport6 qt6-qpa-plugins qt6-translations-l10n qt6-l10n-tools
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-ipafont-gothic fonts-dejavu-core fonts-liberation2
  qt6-svg-dev libpng-dev hp2xx
  xvfb xdotool xclip x11-utils x11-apps poppler-utils python3
  help2man librsvg2-bin gzip file man-db shared-mime-info
  cups printer-driver-cups-pdf locales
  desktop-file-utils appstream lintian dpkg-dev
)

sudo_if_needed() {
  if [ "$(id -u)" -eq 0 ]; then "$@"; else sudo "$@"; fi
}

ensure_packages() {
  local missing=()
  for p in "${packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "ok installed" || missing+=("$p")
  done
  if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    sudo_if_needed apt-get update -qq
    sudo_if_needed env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}"
  fi
  ensure_locales
}

# The window speaks the user's language: its tests run it, and Qt's own
# translated dialogs, under a Japanese, an English and a German locale, which
# a fresh system has not generated.
test_locales=(ja_JP en_US de_DE)
ensure_locales() {
  local missing=()
  for l in "${test_locales[@]}"; do
    locale -a 2>/dev/null | grep -qi "^$l\.utf-\?8\$" || missing+=("$l")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  echo "Generating the locales: ${missing[*]/%/.UTF-8}"
  for l in "${missing[@]}"; do
    if [ -f /etc/locale.gen ] && ! grep -q "^$l.UTF-8 UTF-8" /etc/locale.gen; then
      echo "$l.UTF-8 UTF-8" | sudo_if_needed tee -a /etc/locale.gen >/dev/null
    fi
  done
  sudo_if_needed locale-gen >/dev/null
}

# build DIR [cmake options...]: configure, then build everything.
# With BUILD_TARGETS set (blank-separated), only those targets and what they need.
# Compilations go through ccache, with paths taken relative to the top of the
# tree, so that another checkout or build of the same sources reuses them.
build() {
  local dir=$1
  shift
  local launcher=()
  if command -v ccache >/dev/null; then
    export CCACHE_BASEDIR=$top CCACHE_NOHASHDIR=1
    launcher=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  fi
  cmake -S "$top" -B "$dir" -DCMAKE_BUILD_TYPE=RelWithDebInfo "${launcher[@]}" "$@" >/dev/null
  if [ -n "${BUILD_TARGETS:-}" ]; then
    # shellcheck disable=SC2086
    cmake --build "$dir" -j "$jobs" --target $BUILD_TARGETS
  else
    cmake --build "$dir" -j "$jobs"
  fi
}
