#!/usr/bin/env bash
# Processor time per second of recording: Orvanto's capture engine against
# `ffmpeg -f x11grab`, both on the same 1920x1080 Xvfb screen with the same
# painter changing part of it. Run by hand after a build:
#   bench/recorder/capture_cpu.sh [seconds] [rate] [box side]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/../.." && pwd)
tool=${ORV_CAPTURE_CPU:-$root/build/bench/recorder/capture_cpu}
seconds=${1:-10}
rate=${2:-10}
side=${3:-200}

display=:$((90 + RANDOM % 100))
Xvfb "$display" -screen 0 1920x1080x24 -nolisten tcp >/dev/null 2>&1 &
xvfb=$!
trap 'kill $xvfb 2>/dev/null || true' EXIT
sleep 1
export DISPLAY=$display

"$tool" "$seconds" "$rate" shm "$side"
"$tool" "$seconds" "$rate" plain "$side"

# ffmpeg at the same rate, encoding losslessly-ish into nothing; its painter
# is the same tool's painter, started for the length of the run
"$tool" "$((seconds + 2))" 1 plain "$side" >/dev/null &
painter_run=$!
sleep 1
/usr/bin/time -f "%U %S %e" -o /tmp/orv-ffmpeg-time.$$ \
  ffmpeg -loglevel error -f x11grab -framerate "$rate" -video_size 1920x1080 -i "$display" \
         -t "$seconds" -c:v libx264 -preset ultrafast -f null - </dev/null
read -r user sys wall < /tmp/orv-ffmpeg-time.$$
rm -f /tmp/orv-ffmpeg-time.$$
wait $painter_run || true
awk -v u="$user" -v s="$sys" -v w="$wall" -v r="$rate" -v b="$side" \
  'BEGIN { printf "ffmpeg x11grab+x264 ultrafast rate %d box %d: %.3f CPU s per s over %.1f s\n", r, b, (u+s)/w, w }'
/usr/bin/time -f "%U %S %e" -o /tmp/orv-ffmpeg-time.$$ \
  ffmpeg -loglevel error -f x11grab -framerate "$rate" -video_size 1920x1080 -i "$display" \
         -t "$seconds" -c:v rawvideo -f null - </dev/null
read -r user sys wall < /tmp/orv-ffmpeg-time.$$
rm -f /tmp/orv-ffmpeg-time.$$
awk -v u="$user" -v s="$sys" -v w="$wall" -v r="$rate" -v b="$side" \
  'BEGIN { printf "ffmpeg x11grab raw (grab only) rate %d box %d: %.3f CPU s per s over %.1f s\n", r, b, (u+s)/w, w }'
