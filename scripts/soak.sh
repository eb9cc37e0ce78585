#!/usr/bin/env bash
# A long soak for a person to run: builds the game, lets the bot play ROUNDS whole rounds
# (default 500) headless with every invariant checked after each frame, in runs of 50 rounds
# with seeds 1, 2, ..., and prints what happened. A broken invariant ends its run and is
# counted as a fault; the soak goes on with the next seed and exits non-zero at the end.
# Usage: scripts/soak.sh [ROUNDS]
set -euo pipefail
cd "$(dirname "$0")/.."
rounds=${1:-500}
[[ "$rounds" =~ ^[1-9][0-9]*$ ]] || { echo "usage: scripts/soak.sh [ROUNDS]" >&2; exit 2; }
per_run=50
timer_coef=2  # short rounds: about 500 counted frames each, level-ups aside

bash scripts/install-deps.sh
cmake -S . -B build-release -DCMAKE_BUILD_TYPE=Release -DGEMTIDE_BENCH=OFF >/dev/null
cmake --build build-release -j "$(nproc)" --target gemtide
bin=build-release/gemtide

dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
timer=()
[ -x /usr/bin/time ] && timer=(/usr/bin/time -f "%M" -o "$dir/rss.txt")

played=0 runs=0 faults=0 frames=0 peak=0
declare -A total=()
: >"$dir/scores.txt"
started=$(date +%s.%N)
while [ "$played" -lt "$rounds" ]; do
  runs=$((runs + 1))
  want=$((rounds - played < per_run ? rounds - played : per_run))
  status=0
  "${timer[@]}" "$bin" --headless --bot --check --rounds "$want" --seed "$runs" \
    --store "$dir/store-$runs.sqlite3" --set "Main._timerCoef=$timer_coef" \
    >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
  count() { sed -n "s/^bot:.*[ ,]$1 \([0-9]*\).*/\1/p" "$dir/out.txt"; }
  got=$(count rounds)
  if [ "$status" -ne 0 ] || [ -z "$got" ]; then
    faults=$((faults + 1))
    echo "fault: seed $runs: $(grep -m1 'gemtide:' "$dir/err.txt" || echo "status $status")"
  fi
  played=$((played + ${got:-0}))
  # A run that breaks before its first round ends still counts, but must not stall the soak.
  [ -n "$got" ] && [ "$got" -gt 0 ] || played=$((played + 1))
  frames=$((frames + $(count frames || echo 0)))
  for road in swaps specials flaps pauses restarts adverts menu-trips; do
    total[$road]=$((${total[$road]:-0} + $(count "$road")))
  done
  sed -n 's/^bot: scores//p' "$dir/out.txt" | tr ' ' '\n' | sed '/^$/d' >>"$dir/scores.txt"
  if [ -s "$dir/rss.txt" ]; then
    rss=$(tail -n 1 "$dir/rss.txt")
    [ "$rss" -gt "$peak" ] && peak=$rss
  fi
done
seconds=$(awk -v a="$(date +%s.%N)" -v b="$started" 'BEGIN { print a - b }')

sort -n "$dir/scores.txt" >"$dir/sorted.txt"
n=$(wc -l <"$dir/sorted.txt")
if [ "$n" -gt 0 ]; then
  min=$(head -n 1 "$dir/sorted.txt")
  max=$(tail -n 1 "$dir/sorted.txt")
  median=$(awk -v n="$n" '{ a[NR] = $1 } END { print n % 2 ? a[(n + 1) / 2] : (a[n / 2] + a[n / 2 + 1]) / 2 }' "$dir/sorted.txt")
else
  min=- median=- max=-
fi
echo "soak: $n rounds in $runs runs (seeds 1 to $runs), $frames frames"
echo "soak: scores min $min, median $median, max $max"
echo "soak: ${total[swaps]} swaps, ${total[specials]} specials fired, ${total[flaps]} flaps," \
  "${total[pauses]} pauses, ${total[restarts]} restarts, ${total[adverts]} adverts closed," \
  "${total[menu-trips]} trips to the menu"
awk -v f="$frames" -v s="$seconds" 'BEGIN { printf "soak: %.1f s, %.0f frames/s\n", s, f / s }'
if [ "$peak" -gt 0 ]; then
  echo "soak: peak RSS $((peak / 1024)) MB"
else
  echo "soak: peak RSS unknown (no /usr/bin/time)"
fi
echo "soak: faults found: $faults"
[ "$faults" -eq 0 ]
