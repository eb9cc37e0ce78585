#!/usr/bin/env bash
# A screenshot tells the truth: frame N pictured headless, offscreen, is the frame N the real
# window under Xvfb shows (its own --screenshot reads the picture the window was shown), live
# particles and all. Each case runs the same seed both ways and compares the two pictures.
# Usage: screenshot_match_test.sh GEMTIDE_BINARY
set -euo pipefail
bin=$1
# shellcheck source=window_env.sh
source "$(dirname "$0")/window_env.sh"
fail() { echo "screenshot match test: $*" >&2; exit 1; }

# Both draw with the one renderer and the particles' own random source, and have matched to
# the pixel. The tolerance leaves room only for a window renderer that rounds its blending
# differently (3 % a channel) over a few stray pixels (0.2 % of them, about 1,000), far below
# a real fault: particles drawn as fresh bursts at their origins differ in some 9,000 pixels
# of the play case.
fuzz=3%
allowed=1037

# name, frame, then the program's arguments: the menu with its sparkles in flight, and the
# bot playing, with clears' bursts and a special gem's effect on the board.
cases=(
  "menu 150 --scene MainMenu --seed 13"
  "play 600 --scene Game --seed 13 --bot"
)

for entry in "${cases[@]}"; do
  read -r name frame args <<<"$entry"
  # shellcheck disable=SC2086 # the arguments are this script's own words
  "$bin" --headless $args --frames $((frame + 1)) --store "$dir/$name-off.sqlite3" \
    --screenshot "$dir/$name-off.png" --screenshot-frame "$frame" >"$dir/$name-off.txt" 2>&1 ||
    fail "$name: the headless run failed: $(cat "$dir/$name-off.txt")"
  # shellcheck disable=SC2086
  xvfb-run -a -s "-screen 0 540x960x24" "$bin" $args --frames $((frame + 1)) \
    --store "$dir/$name-win.sqlite3" --screenshot "$dir/$name-win.png" \
    --screenshot-frame "$frame" >"$dir/$name-win.txt" 2>&1 ||
    fail "$name: the window run failed: $(cat "$dir/$name-win.txt")"
  for side in off win; do
    [ -s "$dir/$name-$side.png" ] || fail "$name: no $side screenshot"
  done
  off=$(/usr/bin/identify -format '%wx%h' "$dir/$name-off.png")
  win=$(/usr/bin/identify -format '%wx%h' "$dir/$name-win.png")
  [ "$off" = "$win" ] || fail "$name: offscreen $off, window $win"
  # compare prints the count of differing pixels on standard error, and exits 1 when any differ.
  differing=$(/usr/bin/compare -metric AE -fuzz "$fuzz" "$dir/$name-off.png" "$dir/$name-win.png" \
    null: 2>&1 || true)
  [[ "$differing" =~ ^[0-9]+$ ]] || fail "$name: the pictures could not be compared: $differing"
  if [ "$differing" -gt "$allowed" ]; then
    # GEMTIDE_KEEP_SCREENSHOT=FOLDER keeps both pictures for a person to look at.
    [ -n "${GEMTIDE_KEEP_SCREENSHOT:-}" ] && cp "$dir/$name"-*.png "$GEMTIDE_KEEP_SCREENSHOT"
    fail "$name: frame $frame differs in $differing pixels (at most $allowed allowed)"
  fi
  echo "$name: frame $frame, $differing pixels differ"
done
echo "screenshot match test: passed"
