#!/usr/bin/env bash
# Processor time per second of recording: Orvanto's capture engine (with the
# input-hook library bound, as in the program) against `ffmpeg -f x11grab`,
# all on the same 1920x1080 Xvfb screen with the same painter changing part
# of it. ffmpeg's anchors: the grab alone (frames handed on untouched to the
# null muxer), the grab with lossless FFV1 encoding (ours is lossless too),
# and the grab with x264 at its fastest preset. Run by hand after a build:
#   bench/recorder/capture_cpu.sh [seconds] [rate] [box side]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=${ORV_CAPTURE_CPU:-$root/build/bench/recorder/capture_cpu}
seconds=${1:-10}
rate=${2:-10}
side=${3:-200}

scratch=$(mktemp -d)
display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp +extension RECORD >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true; rm -rf "$scratch"' EXIT
sleep 1
export DISPLAY=$display

"$tool" "$seconds" "$rate" shm "$side"
"$tool" "$seconds" "$rate" plain "$side"

# One ffmpeg run at the same rate, with its own painter (the same tool's
# painter, recording nothing of note) for the length of the run:
#   ffmpeg_run <label> <output options...>
ffmpeg_run() {
  local label=$1
  shift
  "$tool" "$((seconds + 2))" 1 plain "$side" >/dev/null &
  local painter_run=$!
  sleep 1
  /usr/bin/time -f "%U %S %e" -o "$scratch/time" \
    ffmpeg -loglevel error -y -f x11grab -framerate "$rate" -video_size 1920x1080 -i "$display" \
           -t "$seconds" "$@" </dev/null
  local user sys wall
  read -r user sys wall < "$scratch/time"
  wait $painter_run || true
  rm -f "$scratch"/out.*
  awk -v l="$label" -v u="$user" -v s="$sys" -v w="$wall" -v r="$rate" -v b="$side" \
    'BEGIN { printf "ffmpeg x11grab %s rate %d box %d: %.3f CPU s per s over %.1f s\n", l, r, b, (u+s)/w, w }'
}

ffmpeg_run "to null (grab only)" -c:v copy -f null -
ffmpeg_run "to FFV1 (lossless)" -c:v ffv1 "$scratch/out.mkv"
ffmpeg_run "to x264 ultrafast" -c:v libx264 -preset ultrafast -f null -
