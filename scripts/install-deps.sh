#!/usr/bin/env bash
# Installs the Debian packages Gemtide needs. Safe to run again.
#   scripts/install-deps.sh play   what building and playing need
#   scripts/install-deps.sh test   that, and the test toolchain (the default)
# Without root it asks sudo; without sudo either, it prints the one command to run as root.
set -euo pipefail
play=(
  build-essential cmake pkg-config
  libsdl2-dev libsdl2-image-dev libsdl2-ttf-dev libsdl2-mixer-dev fonts-dejavu-core fonts-comfortaa
  libbox2d-dev nlohmann-json3-dev libsqlite3-dev
)
# The tests, the sanitizer and fuzzer builds, the benchmarks, the window tests under Xvfb, and
# the package's checks.
tests=(
  clang-format clang-14 libclang-rt-14-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth xdotool imagemagick time jq
  desktop-file-utils appstream lintian
)
case "${1:-test}" in
  play) packages=("${play[@]}") ;;
  test) packages=("${play[@]}" "${tests[@]}") ;;
  *) echo "usage: scripts/install-deps.sh [play|test]" >&2; exit 2 ;;
esac
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
if [ ${#missing[@]} -eq 0 ]; then
  echo "install-deps: all ${#packages[@]} packages are installed"
  exit 0
fi
echo "install-deps: ${#missing[@]} of ${#packages[@]} packages to install: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "install-deps: installing packages needs root, and there is no sudo. As root, run:" >&2
    echo "  apt-get update && apt-get install -y --no-install-recommends ${missing[*]}" >&2
    echo "install-deps: then run this script again." >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo[@]}" apt-get update -qq
"${sudo[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
