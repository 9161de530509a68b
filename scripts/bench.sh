#!/usr/bin/env bash
# The benchmarks; results go to build/bench/results.json.
set -euo pipefail
cd "$(dirname "$0")/.."
mkdir -p build/bench
results=build/bench/results.json
scripts/with-xvfb.sh python3 bench/startup.py --kithra build/kithra \
  --baseline build/bench/kithra-bench-baseline --runs 11 --results "$results"
python3 bench/serve_latency.py --serve build/kithra-serve --results "$results"
(cd cloud && npm run --silent build)
node cloud/dist/bench/cloud_bench.js --results "$results"
# The SQL bridge: its core against plain SQLite, then round trips from page script in the real
# window and, for comparison, in Chromium through kithra-serve.
build/bench/kithra-bridge-bench --results "$results"
scripts/with-xvfb.sh node bench/bridge_page.mjs --results "$results"
# The interface's data layer as page script: local reads and writes in the real window and in
# Chromium, then sync through a throwaway local cloud (needs cloud/dist, built above) at the
# interface's built-in address, in a private network where the system allows it.
scripts/private-network.sh scripts/with-xvfb.sh node bench/data_page.mjs --results "$results"
# The workspace in the real window: ready with no contacts and with 10,000, its memory, its script.
scripts/with-xvfb.sh node bench/workspace_page.mjs --results "$results"
# The constellation graph's layout and drawing as page script in the real window.
scripts/with-xvfb.sh node bench/graph_page.mjs --results "$results"
# What the constellation costs at rest in the real window: focused, in the background, reduced motion.
scripts/with-xvfb.sh node bench/graph_cpu.mjs --results "$results"
# How the constellation answers a node dragged, the view panned and zoomed, in the real window.
scripts/with-xvfb.sh node bench/graph_interaction.mjs --results "$results"
# The people list, quick search and bulk tagging with 10,000 contacts, in the real window.
scripts/with-xvfb.sh node bench/people_page.mjs --results "$results"
# Import and export of 10,000 vCards, in the real window.
scripts/with-xvfb.sh node bench/transfer_page.mjs --results "$results"
# The insights view and the contact panel with 10,000 contacts in the real window.
scripts/with-xvfb.sh node bench/keeping_page.mjs --results "$results"
# Sync settings and a sync now of 10,000 new contacts in the real window, against a throwaway local
# cloud at the interface's built-in address (in a private network where the system allows it).
scripts/private-network.sh scripts/with-xvfb.sh node bench/sync_page.mjs --results "$results"
# The phone's address book in the real window, against a Radicale holding 5,000 cards: the first
# sync and a sync with nothing changed.
scripts/with-xvfb.sh node bench/carddav_page.mjs --results "$results"
