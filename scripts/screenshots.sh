#!/usr/bin/env bash
# Makes the README's pictures, docs/screenshots/*.png, from headless runs of the game. Each
# picture has a fixed seed, and its frame is found in a first run's trace (or dump) by a simple
# rule, so that new scene data still pictures the same moment. It builds nothing: build the
# game first (README, "Building by hand"). Needs jq and ImageMagick (scripts/install-deps.sh).
# Usage: scripts/screenshots.sh [GEMTIDE_BINARY]   (default: build/gemtide)
set -euo pipefail
root=$(cd "$(dirname "$0")/.." && pwd)
bin=${1:-$root/build/gemtide}
out=$root/docs/screenshots
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "screenshots: $*" >&2; exit 1; }
[ -x "$bin" ] || fail "no program at $bin: build the game first"
for tool in jq convert; do command -v "$tool" >/dev/null || fail "$tool is missing"; done
mkdir -p "$out"

# run NAME ARGS...: a headless run of its own (a fresh store), tracing to $work/NAME.jsonl.
run() {
  local name=$1
  shift
  "$bin" --headless --store "$work/$name.sqlite3" --trace "$work/$name.jsonl" "$@" \
    >"$work/$name.out" 2>&1 || fail "$name: the run failed: $(tail -n 5 "$work/$name.out")"
}

# frame_of NAME FILTER: the frame of the first event of NAME's trace that FILTER (jq) selects.
frame_of() {
  local frame
  frame=$(jq -s -r "[.[] | select($2)][0].frame // empty" "$work/$1.jsonl")
  [ -n "$frame" ] || fail "$1: no event in its trace is $2"
  echo "$frame"
}

# shot NAME FRAME ARGS...: pictures FRAME of the run ARGS, at half size (270 x 480).
shot() {
  local name=$1 frame=$2
  shift 2
  "$bin" --headless --store "$work/$name-shot.sqlite3" --frames $((frame + 1)) \
    --screenshot "$work/$name.png" --screenshot-frame "$frame" "$@" >"$work/$name-shot.out" 2>&1 ||
    fail "$name: the run failed: $(tail -n 5 "$work/$name-shot.out")"
  [ -s "$work/$name.png" ] || fail "$name: frame $frame was not pictured"
  # 256 colours, dithered, keep the README light (some 60 KB a picture) and still read well.
  convert "$work/$name.png" -resize 270x480 -alpha off -dither FloydSteinberg -colors 256 -strip \
    "PNG8:$out/$name.png"
  echo "screenshots: $name.png, frame $frame"
}

# The main menu a player meets, its play button's sparkles a third of a second after their
# burst at 2 s.
shot menu 140 --scene MainMenu --seed 13

# The bot playing: the first clear that follows another within half a second, with no swap
# between them, is a cascade; a few frames on, its gems burst and the columns fall.
play=(--scene Game --seed 13 --bot)
run play "${play[@]}" --frames 3000
cascade=$(jq -s -r '[.[] | select(.event == "sound" and .clip == "MatchSound") | .frame] | unique
  | . as $f | [range(1; length) | select($f[.] - $f[. - 1] <= 30 and $f[.] > 300) | $f[.]][0]
  // empty' "$work/play.jsonl")
[ -n "$cascade" ] || fail "play: no cascade in 3000 frames"
shot cascade $((cascade + 4)) "${play[@]}"

# A bomb going off, made common enough to come early: its blast in mid-flight.
bomb=(--scene Game --seed 13 --bot --set Main._theBombPurcentToAppear=6)
run bomb "${bomb[@]}" --frames 3000
shot bomb $(($(frame_of bomb '.event == "sound" and .clip == "BombermanSound"') + 10)) "${bomb[@]}"

# The pause menu, slid down: the tutorial's tap, then a tap on the pause button where the
# scene places it, once the countdown is over.
run layout --scene Game --seed 13 --frames 1 --dump "$work/layout.json"
read -r x y < <(jq -r '.placed[] | select(.name == "PauseButton") | "\(.position[0]) \(.position[1])"' \
  "$work/layout.json")
[ -n "${y:-}" ] || fail "layout: no PauseButton in the scene"
printf '5 tap 3.5 4\n400 tap %s %s\n' "$x" "$y" >"$work/pause.input"
run pause --scene Game --seed 13 --input "$work/pause.input" --frames 460 --dump "$work/pause.json"
[ "$(jq -r '.main.isPaused' "$work/pause.json")" = true ] || fail "pause: the tap did not pause"
shot pause 460 --scene Game --seed 13 --input "$work/pause.input"

# The score board of a short round, its buttons slid in after the round's score was stored.
board=(--scene Game --seed 13 --bot --set Main._timerCoef=10)
run board "${board[@]}" --frames 6000
shot scoreboard $(($(frame_of board '.event == "store" and .key == "LastScore"') + 90)) "${board[@]}"
