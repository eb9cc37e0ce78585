#!/usr/bin/env bash
# Makes the Debian package from a built tree and checks it as a player's machine would meet
# it: the desktop entry, the metainfo and the package pass their validators; the package
# installs with its dependencies, the installed game plays headless from the PATH with the
# source tree out of reach, and it removes without leaving its files. Needs root (or sudo) to
# install; scripts/install-deps.sh test installs the validators.
# Usage: scripts/package-check.sh [BUILD_DIR]   (default: build, already built)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
build=$(cd "${1:-$root/build}" && pwd)
fail() { echo "package-check: $*" >&2; exit 1; }
say() { echo "package-check: $*"; }

sudo=()
if [ "$(id -u)" -ne 0 ]; then
  command -v sudo >/dev/null || fail "installing the package needs root or sudo"
  sudo=(sudo)
fi
if dpkg-query -W -f='${Status}' gemtide 2>/dev/null | grep -q 'install ok installed'; then
  fail "a gemtide package is installed already: remove it first (apt-get remove gemtide)," \
    "so that this check does not replace it"
fi

say "validating the desktop entry and the metainfo"
desktop-file-validate "$root/packaging/gemtide.desktop"
appstreamcli validate --no-net "$root/packaging/io.github.gemtide.Gemtide.metainfo.xml"

say "making the package"
rm -f "$build"/gemtide_*.deb
(cd "$build" && cpack -G DEB >"$build/cpack.log") || fail "cpack failed: $(tail -n 20 "$build/cpack.log")"
deb=$(ls "$build"/gemtide_*.deb)
dpkg-deb --field "$deb" Package Version Depends

# The package's own tags are errors or warnings; the info tags that remain are listed by
# `lintian -I`: the binary's .comment section and the hardening flags of dpkg-buildflags,
# which this CMake build does not use, and a misspelling lintian reads into machine code.
say "lintian"
lintian --fail-on error,warning "$deb"

work=$(mktemp -d)
# The source tree's data is moved aside while the installed game runs, so that it cannot be
# what the game found; put back however this ends, and the package removed.
hidden=()
cleanup() {
  for folder in "${hidden[@]}"; do mv "$root/$folder.out-of-reach" "$root/$folder"; done
  "${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq gemtide >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

say "installing $deb"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$deb" \
  >"$work/install.log" || fail "the install failed: $(tail -n 20 "$work/install.log")"
for file in /usr/games/gemtide /usr/share/games/gemtide/scenes/MainMenu.json \
  /usr/share/applications/gemtide.desktop /usr/share/icons/hicolor/scalable/apps/gemtide.svg \
  /usr/share/icons/hicolor/48x48/apps/gemtide.png /usr/share/metainfo/io.github.gemtide.Gemtide.metainfo.xml \
  /usr/share/man/man6/gemtide.6.gz; do
  [ -f "$file" ] || fail "the package did not install $file"
done
desktop-file-validate /usr/share/applications/gemtide.desktop

for folder in scenes assets; do
  mv "$root/$folder" "$root/$folder.out-of-reach"
  hidden+=("$folder")
done
# A player's PATH, which has the games folders (root's has not); a home of the run's own.
player_path=/usr/local/bin:/usr/bin:/bin:/usr/local/games:/usr/games
found=$(cd "$work" && PATH=$player_path command -v gemtide)
[ "$found" = /usr/games/gemtide ] || fail "gemtide on the PATH is $found, not the package's"
say "playing 600 frames with $found from $work"
(cd "$work" && env -u GEMTIDE_DATA_DIR -u GEMTIDE_STORE HOME="$work" XDG_DATA_HOME="$work/data" \
  XDG_CONFIG_HOME="$work/config" PATH=$player_path SDL_VIDEODRIVER=dummy SDL_AUDIODRIVER=dummy \
  gemtide --headless --frames 600 --bot >"$work/run.out" 2>"$work/run.err") ||
  fail "the installed game failed: $(cat "$work/run.err")"
grep -q '^bot: .*frames 600' "$work/run.out" || fail "the installed game did not play: $(cat "$work/run.out")"
[ ! -s "$work/run.err" ] || fail "the installed game complained: $(cat "$work/run.err")"
if grep -q "display font missing" "$work/data/gemtide/gemtide.log"; then
  fail "the installed game lacks its font: $(cat "$work/data/gemtide/gemtide.log")"
fi

say "removing the package"
"${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq gemtide >"$work/purge.log" ||
  fail "the removal failed: $(tail -n 20 "$work/purge.log")"
for left in /usr/games/gemtide /usr/share/games/gemtide /usr/share/applications/gemtide.desktop; do
  [ ! -e "$left" ] || fail "the removal left $left"
done
say "the package builds, validates, installs, plays and removes cleanly"
