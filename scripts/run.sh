#!/usr/bin/env bash
# Starts the desktop app, and the local cloud of `make cloud` beside it so that signing in, sync
# and the assistant work too. With a display, Kithra simply runs. Without one, it starts a virtual
# display, saves a screenshot of the window once the page has painted, and keeps running until
# interrupted. Whatever this script started stops when Kithra exits.
#
# KITHRA_CLOUD=off: no local cloud. One already answering on its port is used as it is.
set -euo pipefail
cd "$(dirname "$0")/.."

cloud_port=${KITHRA_CLOUD_PORT:-54321}
cloud_url=http://127.0.0.1:$cloud_port
cloud_log=$PWD/build/cloud.log
cloud_pid=

answers() { (exec 3<>"/dev/tcp/127.0.0.1/$cloud_port") 2>/dev/null; }

start_cloud() {
  if [[ ${KITHRA_CLOUD:-on} == off ]]; then
    echo "Local cloud: off (KITHRA_CLOUD=off); Kithra runs in local use only."
    return
  fi
  if answers; then
    echo "Local cloud: already running at $cloud_url"
  else
    echo "Starting the local cloud (the first start creates it in ${KITHRA_CLOUD_DIR:-.kithra-cloud/}); its log is $cloud_log"
    mkdir -p "$(dirname "$cloud_log")"
    scripts/cloud.sh >"$cloud_log" 2>&1 &
    cloud_pid=$!
    for _ in $(seq 600); do
      answers && break
      if ! kill -0 "$cloud_pid" 2>/dev/null; then
        wait "$cloud_pid" || true
        cloud_pid=
        break
      fi
      sleep 0.1
    done
    if ! answers; then
      stop_cloud
      tail -n 5 "$cloud_log" | sed 's/^/  /'
      echo "The local cloud could not start (log: $cloud_log). Kithra starts anyway: local use works the same."
      return
    fi
    echo "Local cloud: $cloud_url"
  fi
  echo "Development mailbox (password-reset codes, sign-up confirmation links): $cloud_url/dev/mailbox"
}

stop_cloud() {
  [[ -n $cloud_pid ]] || return 0
  kill -TERM "$cloud_pid" 2>/dev/null || true
  wait "$cloud_pid" 2>/dev/null || true
  cloud_pid=
}

trap stop_cloud EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

start_cloud

if [[ -n ${DISPLAY:-} ]] && xdpyinfo >/dev/null 2>&1; then
  build/kithra
  exit
fi

shot=$PWD/build/screenshot.png
log=$PWD/build/run.log
scripts/with-xvfb.sh bash -c '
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
