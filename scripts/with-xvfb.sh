#!/usr/bin/env bash
# Runs a command on a virtual display (Xvfb with a window manager) unless one is already given by
# KITHRA_XVFB_DISPLAY. The display and window manager end with the command.
set -euo pipefail

if [[ -n ${KITHRA_XVFB_DISPLAY:-} ]]; then
  export DISPLAY=$KITHRA_XVFB_DISPLAY
  exec "$@"
fi

fifo=$(mktemp -u); mkfifo "$fifo"
Xvfb -displayfd 3 -screen 0 1920x1080x24 -nolisten tcp 3>"$fifo" >/dev/null 2>&1 &
xvfb_pid=$!
read -r display <"$fifo"; rm -f "$fifo"
export DISPLAY=:$display
# Without a window manager there is no maximize and no configure event at first map.
openbox >/dev/null 2>&1 &
wm_pid=$!
cleanup() { kill "$wm_pid" "$xvfb_pid" 2>/dev/null || true; wait 2>/dev/null || true; }
trap cleanup EXIT INT TERM
for _ in $(seq 50); do xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null | grep -q window && break; sleep 0.1; done
"$@"
