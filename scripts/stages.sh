# A heading for each stage of a script and a summary of them when it ends; sourced by the
# scripts. `stage NAME` ends the stage before and starts NAME; `stage_skip NAME WHY` records
# one left out; the summary is printed at the script's exit, naming the stage that failed.
stage_names=()
stage_results=()
stage_started=0

stage_close() {
  local result=$1
  [ ${#stage_names[@]} -gt ${#stage_results[@]} ] || return 0
  stage_results+=("$result in $(($(date +%s) - stage_started)) s")
}

stage() {
  stage_close done
  stage_names+=("$1")
  stage_started=$(date +%s)
  printf '\n== %s ==\n' "$1"
}

stage_skip() {
  stage_close done
  stage_names+=("$1")
  stage_results+=("skipped: $2")
  printf '\n== %s: skipped (%s) ==\n' "$1" "$2"
}

stage_summary() {
  local status=$? i
  if [ "$status" -eq 0 ]; then stage_close done; else stage_close FAILED; fi
  printf '\n== summary ==\n'
  for i in "${!stage_names[@]}"; do
    printf '  %-16s %s\n' "${stage_names[$i]}" "${stage_results[$i]:-not reached}"
  done
  return "$status"
}

# stage_unless VARIABLE NAME: starts NAME, or records it skipped when VARIABLE is 1.
stage_unless() {
  if [ "${!1:-0}" = 1 ]; then stage_skip "$2" "$1=1"; else stage "$2"; fi
}

trap stage_summary EXIT
