#!/usr/bin/env bash
# Runs every test layer; all layers run even when one fails, and the exit code says if any did.
set -uo pipefail
cd "$(dirname "$0")/.." || exit

failed=()
layer() {
  local name=$1; shift
  echo
  echo "=== $name"
  "$@" || failed+=("$name")
}

# The journeys in the real window and the integration tests start the local cloud from its build.
layer "Local cloud build" bash -c "cd cloud && npm run --silent build"
layer "C++ unit and desktop window tests" ctest --test-dir build --output-on-failure
# Its own clang build in build/fuzz; `make fuzz` runs the same targets longer.
layer "Fuzz targets, a few seconds each" env FUZZ_SECONDS=5 scripts/fuzz.sh
layer "Interface unit tests" bash -c "cd ui && npm test"
layer "Interface integration tests (real SQL bridge, real local cloud)" \
  bash -c "cd ui && npm run test:integration"
# In a network of its own where the system allows: its throwaway cloud takes the address the
# interface is built for, which another run on the same machine may hold.
layer "End-to-end tests in Chromium (the host's page and the browser edition)" \
  scripts/private-network.sh bash -c "cd ui && npm run e2e"
# Starts its own throwaway PostgreSQL cluster and backend, and removes them afterwards.
layer "Cloud tests" bash -c "cd cloud && npm run --silent typecheck && npm test"

echo
if ((${#failed[@]})); then
  printf 'FAILED: %s\n' "${failed[@]}"
  exit 1
fi
echo "All test layers passed."
