#!/usr/bin/env bash
# The bot plays twenty whole short rounds headless, from the main menu on, with every
# invariant checked after each frame; the seed is one under which it takes every road it
# knows (swaps, special gems, the bird, pauses, a restart, adverts, trips to the menu).
# Usage: soak_test.sh GEMTIDE_BINARY
set -euo pipefail
bin=$1
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
fail() { echo "soak test: $*" >&2; exit 1; }

status=0
"$bin" --headless --bot --check --rounds 20 --seed 3 --store "$dir/store.sqlite3" \
  --set Main._timerCoef=2 >"$dir/out.txt" 2>"$dir/err.txt" || status=$?
cat "$dir/out.txt"
[ "$status" -eq 0 ] || fail "the run ended with status $status: $(cat "$dir/err.txt")"

# "bot: rounds 20, restarts 1, ..." gives each count by its name.
count() { sed -n "s/^bot:.*[ ,]$1 \([0-9]*\).*/\1/p" "$dir/out.txt"; }
[ "$(count rounds)" = 20 ] || fail "played $(count rounds) rounds, not 20"
for road in swaps specials flaps pauses restarts adverts menu-trips; do
  [ "$(count "$road")" -gt 0 ] || fail "no $road in the whole soak"
done
scores=$(sed -n 's/^bot: scores//p' "$dir/out.txt" | wc -w)
[ "$scores" -eq 20 ] || fail "$scores scores for 20 rounds"
echo "soak test: passed"
