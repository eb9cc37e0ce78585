#!/usr/bin/env bash
# A recorded round watched in the real window under Xvfb: --replay starts at the round, Space
# pauses it, each Right steps one frame, Escape quits; the player's store is never opened. A
# replay of another version is refused before any window opens.
# Usage: window_replay_test.sh GEMTIDE_BINARY
set -euo pipefail
bin=$1
# shellcheck source=window_env.sh
source "$(dirname "$0")/window_env.sh"
fail() { echo "window replay test: $*" >&2; exit 1; }

# Two short rounds the bot plays; the second, which starts at a reload, is the better.
(cd "$dir" && "$bin" --headless --scene Game --seed 13 --frames 900 --bot --set Main._timerCoef=10 \
  --store recorded.sqlite3 --record-replays replays >/dev/null)
replay=$(ls "$dir"/replays/*-410.replay) || fail "no replay of the second round was kept"
round_start=$(sed -n 's/^round-start //p' "$replay")
sed 's/^version .*/version 0.0.1/' "$replay" >"$dir/foreign.replay"

xvfb-run -a -s "-screen 0 540x960x24" bash -c '
  set -eu
  source "$window_functions"
  bin=$0 dir=$1 replay=$2
  "$bin" --replay "$replay" --store "$dir/store.sqlite3" --dump "$dir/end.json" \
    >"$dir/out.txt" 2>&1 &
  pid=$!
  wid=$(find_window Gemtide)
  [ -n "$wid" ] || { echo "no window appeared"; cat "$dir/out.txt"; kill $pid; exit 1; }
  # Its log goes where the player'"'"'s would, beside the store named.
  wait_first_frame "$dir/gemtide.log"
  sleep 0.5
  xdotool key --window "$wid" space
  sleep 0.5
  import -window root "$dir/paused.png"
  xdotool key --window "$wid" Right
  sleep 0.3
  xdotool key --window "$wid" Right
  sleep 0.5
  xdotool key --window "$wid" Escape
  wait $pid
' "$bin" "$dir" "$replay" || fail "the replay did not end well: $(cat "$dir/out.txt")"

log="$dir/gemtide.log"
paused=$(sed -n "s/^replay: paused at frame //p" "$log")
[ -n "$paused" ] || fail "Space did not pause: $(grep replay: "$log")"
[ "$paused" -gt "$round_start" ] || fail "paused at $paused, before the round's start $round_start"
[ "$(grep -c "^replay: a step" "$log")" = 2 ] || fail "two Rights, not two steps"
grep -qx "replay: left at frame $((paused + 2))" "$log" ||
  fail "paused at $paused, two steps, but: $(grep "replay: left" "$log")"
# The dump of the run watched: it stood where the steps left it.
grep -Eq "\"frame\": ?$((paused + 1))," "$dir/end.json" || fail "the dump is not at the steps' frame"
[ ! -e "$dir/store.sqlite3" ] || fail "watching opened the player's store"
picture="$dir/paused.png"
check 92 926 199 31 46 50 "the REPLAY tag at the bottom"

set +e
SDL_VIDEODRIVER=dummy "$bin" --replay "$dir/foreign.replay" --store "$dir/store.sqlite3" \
  >"$dir/foreign.txt" 2>&1
status=$?
set -e
[ "$status" != 0 ] || fail "a foreign replay was watched"
grep -q "foreign.replay: refused: recorded by gemtide 0.0.1" "$dir/foreign.txt" ||
  fail "the refusal does not say why: $(cat "$dir/foreign.txt")"
echo "window replay test: passed"
