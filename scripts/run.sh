#!/usr/bin/env bash
# Starts the desktop app. With a display, it simply runs. Without one, it starts a virtual
# display, saves a screenshot of the window once the page has painted, and keeps running until
# interrupted.
set -euo pipefail
cd "$(dirname "$0")/.."

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  exec build/kithra
fi

shot=$PWD/build/screenshot.png
log=$PWD/build/run.log
exec scripts/with-xvfb.sh bash -c '
  shot=$1; log=$2
  G_MESSAGES_DEBUG=Kithra build/kithra >"$log" 2>&1 &
  pid=$!
  trap "kill $pid 2>/dev/null; wait $pid 2>/dev/null" INT TERM EXIT
  echo "Kithra is running on a virtual display ($DISPLAY); its log is $log"
  for _ in $(seq 300); do
    grep -q "first paint at" "$log" && break
    kill -0 $pid 2>/dev/null || { cat "$log"; exit 1; }
    sleep 0.1
  done
  sleep 1  # the composited frame reaches the X server a moment after the page painted it
  id=$(xdotool search --onlyvisible --pid $pid --name "^Kithra$" | head -n1)
  import -window root "$shot"
  echo "Screenshot of the window ($id): $shot"
  echo "Press Ctrl+C to stop."
  wait $pid
' run "$shot" "$log"
