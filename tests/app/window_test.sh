#!/usr/bin/env bash
# The real windowed program under Xvfb: it opens a window, takes a press, and shows the scene.
# Usage: window_test.sh GEMTIDE_BINARY
set -euo pipefail
bin=$1
# shellcheck source=window_env.sh
source "$(dirname "$0")/window_env.sh"

xvfb-run -a -s "-screen 0 540x960x24" bash -c '
  set -eu
  source "$window_functions"
  "$0" --scene Game --store "$1/store.sqlite3" --frames 3600 --seed 3 --trace "$1/trace.jsonl" \
    >"$1/out.txt" 2>&1 &
  pid=$!
  wid=$(find_window Gemtide)
  [ -n "$wid" ] || { echo "no window appeared"; cat "$1/out.txt"; kill $pid; exit 1; }
  # The first frame (the log beside the store says so), then the gems landing.
  wait_first_frame "$1/gemtide.log"
  sleep 1
  xdotool mousemove --window "$wid" 150 700 click 1
  sleep 0.4
  import -window root "$1/screen.png"
  xdotool key --window "$wid" Escape
  wait $pid
' "$bin" "$dir"

# GEMTIDE_KEEP_SCREENSHOT=FILE keeps the picture for a person to look at.
[ -n "${GEMTIDE_KEEP_SCREENSHOT:-}" ] && cp "$dir/screen.png" "$GEMTIDE_KEEP_SCREENSHOT"
fail() { echo "window test: $*" >&2; exit 1; }
grep -q '"event":"scene"' "$dir/trace.jsonl" || fail "the scene never started"
grep -q '"event":"quit"' "$dir/trace.jsonl" || fail "Escape did not quit"
# The press dismissed the tutorial panel: the game stored that it has been seen.
grep -q '"key":"Tutorial"' "$dir/trace.jsonl" || fail "the press did not reach the game"
# Quitting closed the store, which checkpoints its log into the file and removes it.
[ ! -e "$dir/store.sqlite3-wal" ] || fail "quitting left the store's log behind"
# Not blank: the picture varies.
spread=$(/usr/bin/convert "$dir/screen.png" -colorspace Gray -format '%[fx:standard_deviation]' info:)
awk -v s="$spread" 'BEGIN { exit !(s > 0.05) }' || fail "the picture is flat (deviation $spread)"
picture="$dir/screen.png"
check 15 250 32 23 100 30 "the night background at the left edge"
check 39 152 251 212 111 40 "the gold star of the level bar"
check 500 30 202 192 254 40 "the pause button at the top right"
check 270 900 31 97 173 40 "the tide under the board"
echo "window test: passed"
