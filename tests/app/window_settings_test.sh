#!/usr/bin/env bash
# The window as a desktop program, under Xvfb without a window manager on a screen larger
# than the game's: it opens at the largest portrait size that fits; F11 twice gives that size
# back with the picture drawn for it; M's mute is kept in the settings file for the next run;
# losing the focus during a round pauses it, and a round that keeps the focus plays on.
# Usage: window_settings_test.sh GEMTIDE_BINARY
set -euo pipefail
bin=$1
# shellcheck source=window_env.sh
source "$(dirname "$0")/window_env.sh"
fail() { echo "window settings test: $*" >&2; exit 1; }
/usr/bin/convert -size 80x80 xc:red "$dir/other.png"

xvfb-run -a -s "-screen 0 800x1000x24" bash -c '
  set -eu
  source "$window_functions"
  bin=$0 dir=$1
  # Starts a run named $1 and waits for its window and its first frame; sets wid and pid.
  start() {
    local shown
    shown=$(grep -c "first frame shown" "$dir/gemtide.log" 2>/dev/null || true)
    "$bin" --scene Game --store "$dir/store.sqlite3" --frames 100000 --seed 3 \
      --trace "$dir/$1.jsonl" --dump "$dir/$1.json" >"$dir/$1.txt" 2>&1 &
    pid=$!
    wid=$(find_window Gemtide)
    [ -n "$wid" ] || { echo "no window appeared"; cat "$dir/$1.txt"; kill $pid; exit 1; }
    # The log beside the store says when the first frame was shown.
    wait_first_frame "$dir/gemtide.log" "${shown:-0}"
    sleep 1
  }
  geometry() { xdotool getwindowgeometry "$wid" | sed -n "s/.*Geometry: //p"; }

  start first
  geometry >"$dir/opened.txt"
  xdotool mousemove --window "$wid" 150 700 click 1  # the tutorial goes, the countdown starts
  xdotool key --window "$wid" F11
  sleep 0.5
  xdotool key --window "$wid" F11
  # The window comes back at its size at once; a slow machine may show the picture drawn for
  # it some frames later, so the screen is read until the night background is where the
  # restored window starts (the checks below say what was wrong after 10 s).
  for _ in $(seq 40); do
    sleep 0.25
    import -window root "$dir/restored.png"
    picture="$dir/restored.png"
    read -r r g b <<<"$(pixel 134 260)"
    [ "$r" -gt 20 ] && [ "$b" -gt 80 ] && break
  done
  geometry >"$dir/restored.txt"
  xdotool key --window "$wid" m
  sleep 4  # the countdown is over: the round is in play
  display -geometry 80x80+0+0 -title elsewhere "$dir/other.png" &
  other_pid=$!
  other=$(find_window elsewhere)
  [ -n "$other" ] || { echo "no other window appeared"; kill $pid $other_pid; exit 1; }
  xdotool windowfocus --sync "$other"
  sleep 1
  kill $other_pid
  xdotool key --window "$wid" Escape
  wait $pid
  cp "$XDG_CONFIG_HOME/gemtide/settings.json" "$dir/first-settings.json"

  start second
  sleep 4
  xdotool key --window "$wid" m
  sleep 0.5
  xdotool key --window "$wid" Escape
  wait $pid
' "$bin" "$dir"

# 800 x 1000 leaves room for 562 x 1000 at the game's aspect.
[ "$(cat "$dir/opened.txt")" = "562x1000" ] || fail "opened at $(cat "$dir/opened.txt")"
[ "$(cat "$dir/restored.txt")" = "562x1000" ] ||
  fail "the second F11 left the window at $(cat "$dir/restored.txt")"
# The picture fills the window it is in: the window sits at x 119, and at 1.04 screen pixels a
# logical pixel the pause button is at 520, 31; at the wrong size, bars or a cut-off view.
picture="$dir/restored.png"
check 134 260 32 23 100 30 "the night background at the window's left edge"
check 639 31 202 192 254 40 "the pause button at the top right"
check 400 937 31 97 173 40 "the tide under the board"

paused() { grep -Eo '"isPaused": ?(true|false)' "$dir/$1.json" | grep -Eo 'true|false'; }
[ "$(paused first)" = true ] || fail "the round did not pause when the window lost the focus"
[ "$(paused second)" = false ] || fail "the round paused with the focus kept"
grep -Eq '"muted": ?true' "$dir/first-settings.json" || fail "M's mute was not kept"
grep -Eq '"width": ?562' "$dir/first-settings.json" || fail "the window's size was not kept"
# The second run started muted: its M unmuted.
grep -Eq '"muted": ?false' "$XDG_CONFIG_HOME/gemtide/settings.json" ||
  fail "the second run did not start muted"
echo "window settings test: passed"
