# shellcheck shell=bash
# The window tests' helpers, for their own shell and for the shells they run inside xvfb-run.

# The id of the first window named $1 within five seconds, or nothing.
find_window() {
  for _ in $(seq 100); do
    xdotool search --name "^$1$" 2>/dev/null | head -n 1 | grep . && return
    sleep 0.05
  done
}

# Waits up to 20 s (a sanitizer build starts slowly) until log file $1 says a first frame was
# shown more than $2 times (0 when not given).
wait_first_frame() {
  for _ in $(seq 400); do
    [ "$(grep -c "first frame shown" "$1" 2>/dev/null || true)" -gt "${2:-0}" ] && return
    sleep 0.05
  done
}

# "R G B" of the picture named by `picture` at X Y.
pixel() {
  /usr/bin/convert "$picture" -format "%[fx:int(255*p{$1,$2}.r)] %[fx:int(255*p{$1,$2}.g)] %[fx:int(255*p{$1,$2}.b)]" info:
}
