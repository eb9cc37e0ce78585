# What the window tests share, sourced after `set -euo pipefail`: a scratch folder `dir`
# removed on exit, SDL without a sound device, a config folder of their own, and no leak check
# of the window's stacks.
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
export SDL_AUDIODRIVER=dummy MESA_SHADER_CACHE_DISABLE=true
# The window keeps the player's settings in the config folder: a folder of the test's own.
export XDG_CONFIG_HOME="$dir/config"
# Under the sanitizers, the X and GL stacks of a real window keep memory until exit; leaks of
# our own code are the unit tests' business.
export ASAN_OPTIONS="${ASAN_OPTIONS:-}:detect_leaks=0"
