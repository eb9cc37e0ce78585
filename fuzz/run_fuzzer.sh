#!/usr/bin/env bash
# Runs one fuzzer for a bounded time on a scratch copy of its seed corpus, with its
# dictionaries (joined into one) if it has any. Fails on a crash, a hang, a leak or a sanitizer
# report; the input that caused it is kept in the findings folder.
# Usage: run_fuzzer.sh FUZZER CORPUS SECONDS FINDINGS [DICTIONARY...]
set -euo pipefail
fuzzer=$1 corpus=$2 seconds=$3 findings=$4
shift 4
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
cp -r "$corpus" "$scratch/corpus"
mkdir -p "$findings"
options=(-max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1
  -artifact_prefix="$findings/")
if [ $# -gt 0 ]; then
  cat "$@" >"$scratch/dict"
  options+=(-dict="$scratch/dict")
fi
"$fuzzer" "${options[@]}" "$scratch/corpus"
