#!/usr/bin/env bash
# Measures the peer, gweled (Debian's packaged match-3 game), as bench/run measures Gemtide: a
# different game, used only as a yardstick of CPU and memory. Run on the display in $DISPLAY,
# alone on it. Installs the peer from Debian when it is missing.
#   - start-up: the CPU spent until its window maps, and the time that takes (median of 5)
#   - at rest: CPU of one core over 20 s of a timed round left alone, 5 s after it starts
#   - playing: the same while a scripted player swaps gems (it reads the board from the screen)
#   - a 60 s session from start (the welcome screen, a timed round played): its CPU, the peak
#     resident memory and the most private (anonymous) memory it held
# Usage: bench/peer.sh DIR   writes DIR/figures.txt ("name=number unit" a line) and DIR/about.txt
# Exit status: 0 when measured, 1 when the peer could not be installed, started or played (the
# reason is in DIR/failed.txt too).
set -euo pipefail
[ $# -eq 1 ] || { echo "usage: bench/peer.sh DIR" >&2; exit 2; }
dir=$1
source "$(dirname "$0")/measure.sh"
say() { echo "bench/peer: $*" >&2; }
# The first reason given stands: a failure inside a command's output would be followed by
# that of the line that waited for it.
fail() {
  say "$*"
  [ -e "$dir/failed.txt" ] || echo "$*" >"$dir/failed.txt"
  exit 1
}
set -E
trap 'fail "stopped at line $LINENO of bench/peer.sh"' ERR
mkdir -p "$dir"
rm -f "$dir/failed.txt" "$dir/starts.txt"
peer=/usr/games/gweled
pid=""  # the peer's process while it runs
stop_peer() {
  [ -n "$pid" ] || return 0
  kill "$pid" 2>/dev/null || true
  wait "$pid" 2>/dev/null || true
  pid=""
}
# However it ends, nothing it started outlives it.
trap 'stop_peer; kill $(jobs -p) 2>/dev/null || true' EXIT

if [ ! -x "$peer" ]; then
  say "installing gweled from Debian"
  sudo=()
  [ "$(id -u)" -eq 0 ] || sudo=(sudo -n)
  install=("${sudo[@]}" env DEBIAN_FRONTEND=noninteractive apt-get install -y -qq
    --no-install-recommends gweled)
  # A machine's package lists may be older than the archive: read them again once.
  "${install[@]}" >"$dir/install.log" 2>&1 ||
    { "${sudo[@]}" apt-get update -qq && "${install[@]}"; } >>"$dir/install.log" 2>&1 ||
    fail "gweled could not be installed: $(tail -n 1 "$dir/install.log")"
fi
version=$(dpkg-query -W -f='${Version}' gweled 2>/dev/null || echo unknown)

# The board: 8 x 8 cells of 48 pixels under the menu bar, in the window's own pixels.
board_top=27 cell=48

# Starts the peer in a home of its own (no settings or scores from an earlier run, and ALSA's
# null device, since the display has no sound card) and waits for its window to map.
# Sets pid, wid, and start_cpu and start_ms: the CPU it spent and the time it took until then.
start_peer() {
  local home
  home=$(mktemp -d "$dir/home.XXXXXX")
  mkdir -p "$home/.config"
  echo 'pcm.!default { type null }' >"$home/.asoundrc"
  local t0
  t0=$(now)
  HOME=$home XDG_CONFIG_HOME=$home/.config XDG_DATA_HOME=$home/.local/share \
    XDG_CACHE_HOME=$home/.cache "$peer" >"$home/out.txt" 2>&1 &
  pid=$!
  wid=""
  local i
  for i in $(seq 1000); do
    wid=$(xdotool search --onlyvisible --pid "$pid" 2>/dev/null | head -n 1 || true)
    [ -n "$wid" ] && break
    kill -0 "$pid" 2>/dev/null || fail "gweled ended at start: $(tail -n 1 "$home/out.txt")"
    sleep 0.01
  done
  [ -n "$wid" ] || fail "gweled's window did not map within 10 s"
  start_cpu=$(cpu_seconds "$pid")
  start_ms=$(awk -v a="$t0" -v b="$(now)" 'BEGIN { printf "%.0f\n", 1000 * (b - a) }')
}

# The board as 64 letters, row by row, one a gem kind (W white, R red, O orange, Y yellow,
# G green, C cyan, M magenta), read from the mean colour of each cell.
read_board() {
  import -window "$wid" ppm:- | convert ppm:- -crop "$((8 * cell))x$((8 * cell))+0+$board_top" \
    +repage -scale '8x8!' -depth 8 txt:- | awk '
    match($0, /\(([0-9]+),([0-9]+),([0-9]+)/) {
      split(substr($0, RSTART + 1, RLENGTH - 1), c, ",")
      r = c[1]; g = c[2]; b = c[3]
      hi = r; if (g > hi) hi = g; if (b > hi) hi = b
      lo = r; if (g < lo) lo = g; if (b < lo) lo = b
      if (hi == 0 || hi - lo < 0.3 * hi) { out = out "W"; next }
      if (hi == r) h = 60 * (g - b) / (hi - lo)
      else if (hi == g) h = 120 + 60 * (b - r) / (hi - lo)
      else h = 240 + 60 * (r - g) / (hi - lo)
      if (h < 0) h += 360
      out = out (h < 12 || h >= 340 ? "R" : h < 35 ? "O" : h < 75 ? "Y" : h < 160 ? "G" : h < 260 ? "C" : "M")
    }
    END { print out }'
}

# A swap of neighbours that lines up three or more on board $1, chosen at random among them:
# "COLUMN ROW COLUMN ROW", or nothing when there is none.
find_swap() {
  awk -v board="$1" -v seed="$RANDOM" '
    function at(r, c) { return r < 0 || r > 7 || c < 0 || c > 7 ? "" : g[r * 8 + c] }
    function lined(r, c,   k, n, dr, dc) {
      k = at(r, c)
      for (dr = 0; dr <= 1; dr++) {
        dc = 1 - dr
        n = 1
        for (i = 1; at(r + i * dr, c + i * dc) == k; i++) n++
        for (i = 1; at(r - i * dr, c - i * dc) == k; i++) n++
        if (n >= 3) return 1
      }
      return 0
    }
    BEGIN {
      srand(seed)
      if (length(board) != 64) exit
      for (i = 0; i < 64; i++) g[i] = substr(board, i + 1, 1)
      found = 0
      for (r = 0; r < 8; r++) for (c = 0; c < 8; c++) for (d = 0; d <= 1; d++) {
        r2 = r + d; c2 = c + 1 - d
        if (r2 > 7 || c2 > 7) continue
        a = g[r * 8 + c]; g[r * 8 + c] = g[r2 * 8 + c2]; g[r2 * 8 + c2] = a
        if (lined(r, c) || lined(r2, c2)) moves[found++] = c " " r " " c2 " " r2
        g[r2 * 8 + c2] = g[r * 8 + c]; g[r * 8 + c] = a
      }
      if (found) print moves[int(rand() * found)]
    }'
}

# Plays until $1 (seconds since the epoch): whenever two looks a quarter second apart see the
# same board, it swaps a pair that lines up three, clicking one gem and then the other.
play_until() {
  local until=$1 board last="" move c1 r1 c2 r2
  while awk -v t="$(now)" -v u="$until" 'BEGIN { exit !(t < u) }'; do
    board=$(read_board)
    if [ "$board" = "$last" ] && move=$(find_swap "$board") && [ -n "$move" ]; then
      read -r c1 r1 c2 r2 <<<"$move"
      xdotool mousemove --window "$wid" $((c1 * cell + cell / 2)) $((board_top + r1 * cell + cell / 2)) \
        click 1 mousemove --window "$wid" $((c2 * cell + cell / 2)) \
        $((board_top + r2 * cell + cell / 2)) click 1
      echo "$move" >>"$dir/swaps.txt"
      last=""
    else
      last=$board
    fi
    sleep 0.25
  done
}

# Starts a timed round from the welcome screen and checks that its board is shown.
start_round() {
  sleep 1
  xdotool mousemove --window "$wid" 52 251 click 1
  sleep 1.5
  local board
  board=$(read_board)
  [ "$(tr -cd W <<<"$board" | wc -c)" -lt 32 ] || fail "gweled did not start a round (board $board)"
}

say "5 starts"
for i in 1 2 3 4 5; do
  start_peer
  echo "$start_cpu $start_ms" >>"$dir/starts.txt"
  stop_peer
done
geometry=$(xdotool getdisplaygeometry)
say "20 s at rest in a round"
start_peer
size=$(xdotool getwindowgeometry "$wid" | sed -n 's/.*Geometry: //p')
start_round
sleep 5
idle=$(cpu_percent "$pid" 20)
stop_peer

say "20 s of play"
start_peer
start_round
play_until "$(awk -v t="$(now)" 'BEGIN { printf "%.3f", t + 25.5 }')" &
player=$!
sleep 5
playing=$(cpu_percent "$pid" 20)
wait "$player"
stop_peer

say "a 60 s session"
: >"$dir/swaps.txt"
session_end=$(awk -v t="$(now)" 'BEGIN { printf "%.3f", t + 60 }')
start_peer
watch_memory "$pid" "$dir/memory.txt" &
watcher=$!
start_round
play_until "$session_end"
session=$(cpu_seconds "$pid")
stop_peer
wait "$watcher"
read -r peak private <"$dir/memory.txt"

{
  echo "cpu.startup=$(cut -d ' ' -f 1 "$dir/starts.txt" | median) s"
  echo "startup.firstFrame=$(cut -d ' ' -f 2 "$dir/starts.txt" | median) ms"
  echo "cpu.idle=$idle %"
  echo "cpu.playing=$playing %"
  echo "cpu.session=$session s"
  echo "memory.peak=$(kb_to_mib "$peak") MiB"
  echo "memory.private=$(kb_to_mb "$private") MB"
} >"$dir/figures.txt"
echo "gweled $version (Debian), its window ${size/x/ × } on a display of ${geometry/ / × };" \
  "its scripted player made $(wc -l <"$dir/swaps.txt") swaps in the session" >"$dir/about.txt"
