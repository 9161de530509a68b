#!/usr/bin/env bash
# Runs a command in a private network namespace with a loopback of its own, where the system allows
# it (as root): fixed addresses the command serves on, such as the local cloud's, then never meet
# those of another run on the same machine. Elsewhere the command runs as it is.
set -euo pipefail

if [[ ${KITHRA_PRIVATE_NETWORK:-} != 1 ]] && unshare --net true 2>/dev/null; then
  exec unshare --net -- env KITHRA_PRIVATE_NETWORK=1 "$0" "$@"
fi
if [[ ${KITHRA_PRIVATE_NETWORK:-} == 1 ]]; then
  ip link set lo up
fi
exec "$@"
