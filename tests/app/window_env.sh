# What the window tests share, sourced after `set -euo pipefail`: a scratch folder `dir`
# removed on exit, SDL without a sound device or a session bus, config, data and cache folders of
# their own, no leak check of the window's stacks, and a check of a picture's colours.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
# Without a session bus, SDL's video start forks to launch one while the art workers already
# run; the sanitizers' allocator is not locked across a fork, so that child can hang for good
# on a lock a worker held. A bus address that leads nowhere means no fork.
export DBUS_SESSION_BUS_ADDRESS=unix:path=/nonexistent
# The window keeps the player's settings in the config folder: a folder of the test's own.
export XDG_CONFIG_HOME="$dir/config"
# Its rounds' replays go to the data folder: one of the test's own too.
export XDG_DATA_HOME="$dir/data"
# Its art rasterised on disk goes to the cache folder: the player's stays untouched.
export XDG_CACHE_HOME="$dir/cache"
# Under the sanitizers, the X and GL stacks of a real window keep memory until exit; leaks of
# our own code are the unit tests' business.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
# What the shells run inside xvfb-run source too (xvfb-run's own shell passes no functions).
export window_functions
window_functions="$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)/window_functions.sh"
# shellcheck source=window_functions.sh
source "$window_functions"
# A colour at a place of the picture named by `picture`, to the test's own fail():
# check X Y EXPECTED-R EXPECTED-G EXPECTED-B TOLERANCE WHAT
check() {
  read -r r g b <<<"$(pixel "$1" "$2")"
  awk -v r="$r" -v g="$g" -v b="$b" -v er="$3" -v eg="$4" -v eb="$5" -v t="$6" \
    'function d(a, e) { return a > e ? a - e : e - a }
     BEGIN { exit !(d(r, er) <= t && d(g, eg) <= t && d(b, eb) <= t) }' ||
    fail "pixel $1,$2 is $r $g $b, expected about $3 $4 $5: $7"
}
