#!/usr/bin/env bash
# Runs every fuzzer for a while, all at once, then shrinks each committed
# corpus to the fewest inputs that keep everything the runs covered, so that
# it stays small enough to commit:
#
#   grow-corpus.sh FUZZ_BUILD_DIR [MINUTES]
set -euo pipefail

build=$1
minutes=${2:-10}
here=$(cd "$(dirname "$0")" && pwd)
fuzzers=(archive_table patch_set backup)
out=$build/tests/fuzz

pids=()
for name in "${fuzzers[@]}"; do
  mkdir -p "$out/grown/$name" "$out/artifacts"
  "$out/${name}_fuzzer" -max_total_time=$((minutes * 60)) -timeout=10 -rss_limit_mb=1024 \
    -malloc_limit_mb=64 -max_len=65536 -print_final_stats=1 \
    -artifact_prefix="$out/artifacts/$name-" "$out/grown/$name" "$here/corpus/$name" \
    >"$out/$name.log" 2>&1 &
  pids+=($!)
done
status=0
for i in "${!pids[@]}"; do
  if ! wait "${pids[$i]}"; then
    echo "grow-corpus: ${fuzzers[$i]} failed; see $out/${fuzzers[$i]}.log and $out/artifacts" >&2
    status=1
  fi
done
[ $status = 0 ] || exit $status

for name in "${fuzzers[@]}"; do
  merged=$(mktemp -d)
  "$out/${name}_fuzzer" -merge=1 -rss_limit_mb=1024 -malloc_limit_mb=64 \
    "$merged" "$here/corpus/$name" "$out/grown/$name" >"$out/$name.merge.log" 2>&1
  rm -f "$here/corpus/$name"/*
  cp "$merged"/* "$here/corpus/$name/"
  rm -rf "$merged"
  echo "grow-corpus: $name: $(ls "$here/corpus/$name" | wc -l) inputs," \
    "$(grep -h 'stat::number_of_executed_units' "$out/$name.log" | awk '{print $2}') runs"
done
