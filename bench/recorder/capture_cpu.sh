#!/usr/bin/env bash
# Processor time per second of recording: Orvanto's capture engine (with the
# input-hook library bound, as in the program) against `ffmpeg -f x11grab`,
# all on the same 1920x1080 Xvfb screen showing the same replayed desktop
# (tools/desktop_activity: typing, a caret, a dragged window, a scrolling
# pane, a moving pointer). ffmpeg's anchors: the grab alone (frames handed on
# untouched to the null muxer) and the grab with lossless FFV1 encoding
# (ours is lossless too). Goals: at most 1.5 times the grab alone and 0.1
# times the FFV1 run, with every changed grab in the project. Each round
# measures ours and both anchors; the ratios are per round. Run by hand
# after a build:
#   bench/recorder/capture_cpu.sh [seconds] [rate] [rounds] [kind shm|plain]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=${ORV_CAPTURE_CPU:-$root/build/bench/recorder/capture_cpu}
painter=${ORV_DESKTOP_ACTIVITY:-$root/build/tools/desktop_activity}
seconds=${1:-20}
rate=${2:-10}
rounds=${3:-3}
kind=${4:-shm}

scratch=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp +extension RECORD >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
sleep 1
export DISPLAY=$display

# One ffmpeg run at the same rate while the desktop is replayed; prints the
# CPU seconds per second.
#   ffmpeg_run <output options...>
ffmpeg_run() {
  "$painter" "$((seconds + 2))" &
  local painter_run=$!
  sleep 1
  /usr/bin/time -f "%U %S %e" -o "$scratch/time" \
    ffmpeg -loglevel error -y -f x11grab -framerate "$rate" -video_size 1920x1080 -i "$display" \
           -t "$seconds" "$@" </dev/null
  local user sys wall
  read -r user sys wall < "$scratch/time"
  wait $painter_run || true
  rm -f "$scratch"/out.*
  awk -v u="$user" -v s="$sys" -v w="$wall" 'BEGIN { printf "%.4f\n", (u+s)/w }'
}

for round in $(seq 1 "$rounds"); do
  line=$("$tool" "$seconds" "$rate" "$kind" activity)
  echo "$line"
  ours=$(echo "$line" | sed -n 's/.*: \([0-9.]*\) CPU s per s.*/\1/p' | head -1)
  null=$(ffmpeg_run -c:v copy -f null -)
  ffv1=$(ffmpeg_run -c:v ffv1 "$scratch/out.mkv")
  awk -v o="$ours" -v n="$null" -v f="$ffv1" -v r="$round" 'BEGIN {
    printf "round %d: orvanto %.4f, x11grab to null %.4f, x11grab to FFV1 %.4f CPU s per s: %.2f x null (goal <= 1.5), %.3f x FFV1 (goal <= 0.1)\n",
           r, o, n, f, o / n, o / f }'
done
