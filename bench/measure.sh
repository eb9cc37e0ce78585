# What a running program costs, read from /proc, and the display that bench/run's programs take
# turns on. Sourced by bench/run and bench/peer.sh, so that Gemtide and the peer are measured
# by the same lines.

# Seconds since the epoch, to the nanosecond.
now() { date +%s.%N; }

# CPU seconds (user and system, every thread) that a live process has used since it started.
cpu_seconds() {
  # The command name in parentheses may hold spaces: the fields are counted after it.
  awk -v tick="$(getconf CLK_TCK)" '{ sub(/^.*\) /, ""); printf "%.2f\n", ($12 + $13) / tick }' \
    "/proc/$1/stat"
}

# The share of one core, in %, that process $1 uses over the next $2 seconds.
cpu_percent() {
  local pid=$1 seconds=$2 cpu0 cpu1 t0 t1
  t0=$(now)
  cpu0=$(cpu_seconds "$pid")
  sleep "$seconds"
  cpu1=$(cpu_seconds "$pid")
  t1=$(now)
  awk -v c="$cpu0" -v d="$cpu1" -v a="$t0" -v b="$t1" 'BEGIN { printf "%.1f\n", 100 * (d - c) / (b - a) }'
}

# Watches process $1 until it ends, writing into file $2 after every look "PEAK PRIVATE": its
# peak resident memory so far (VmHWM) and the most private (anonymous) memory it held at a look
# (RssAnon), both in kB. The last line written stands for the whole run.
watch_memory() {
  local pid=$1 out=$2 most=0 peak private
  while [ -r "/proc/$pid/status" ]; do
    read -r peak private < <(awk '/^VmHWM:/ { h = $2 } /^RssAnon:/ { a = $2 } END { print h + 0, a + 0 }' \
      "/proc/$pid/status" 2>/dev/null) || break
    # A process that has just ended reads as empty: keep the figures from its last look.
    [ "$peak" -gt 0 ] || break
    [ "$private" -gt "$most" ] && most=$private
    echo "$peak $most" >"$out"
    sleep 0.2
  done
}

# kB as MiB (the unit of peak resident memory) and as MB (that of private memory).
kb_to_mib() { awk -v k="$1" 'BEGIN { printf "%.1f\n", k / 1024 }'; }
kb_to_mb() { awk -v k="$1" 'BEGIN { printf "%.1f\n", k * 1024 / 1e6 }'; }

# The median of the numbers on standard input, one a line; empty lines (a figure not read) are
# left out, and none at all prints nothing.
median() {
  sort -g | awk 'NF { v[++n] = $1 }
    END { if (n % 2) print v[(n + 1) / 2]; else if (n) print (v[n / 2] + v[n / 2 + 1]) / 2 }'
}

# Starts a virtual display of the window's size (Xvfb picks a free number) and exports
# DISPLAY; xvfb_pid names the server for stop_display. $1: a folder for its files.
start_display() {
  Xvfb -displayfd 3 -nolisten tcp -screen 0 540x960x24 3>"$1/display" 2>"$1/xvfb.log" &
  xvfb_pid=$!
  local i
  for i in $(seq 100); do
    [ -s "$1/display" ] && break
    sleep 0.05
  done
  [ -s "$1/display" ] || { echo "bench: Xvfb did not start (see $1/xvfb.log)" >&2; return 1; }
  export DISPLAY=":$(head -n 1 "$1/display")"
}

stop_display() {
  kill "$xvfb_pid" 2>/dev/null || true
  wait "$xvfb_pid" 2>/dev/null || true
}
