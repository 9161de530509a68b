#!/usr/bin/env bash
# `make cloud`: the local cloud (a private PostgreSQL cluster and the backend) until Ctrl+C.
# KITHRA_CLOUD_DIR holds the cluster and the instance's secrets (default .kithra-cloud/);
# KITHRA_CLOUD_PORT is the port (default 54321). Other settings: README.md.
set -euo pipefail
cd "$(dirname "$0")/.."
(cd cloud && npm run --silent build)
export KITHRA_CLOUD_DIR=${KITHRA_CLOUD_DIR:-$PWD/.kithra-cloud}
exec node cloud/dist/server/main.js
