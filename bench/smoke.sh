#!/usr/bin/env bash
# Runs a benchmark program once over small inputs, as a test: it must end
# cleanly, report no error, and leave nothing behind in its temporary folder.
#   bench/smoke.sh <program> [arguments...]
set -uo pipefail
program=$1
shift
scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir "$scratch/tmp"
out="$scratch/out.txt"
TMPDIR="$scratch/tmp" ORV_BENCH_QUICK=1 "$program" --benchmark_min_time=0 "$@" >"$out" 2>&1
rc=$?
cat "$out"
if [ $rc -ne 0 ]; then
  echo "smoke: $program ended with status $rc" >&2
  exit 1
fi
if grep -q "ERROR OCCURRED" "$out"; then
  echo "smoke: $program reported an error" >&2
  exit 1
fi
left=$(find "$scratch/tmp" -mindepth 1 -maxdepth 1)
if [ -n "$left" ]; then
  echo "smoke: $program left behind in its temporary folder:" >&2
  echo "$left" >&2
  exit 1
fi
exit 0
