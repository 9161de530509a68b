#!/usr/bin/env bash
# Builds the fuzz targets (host/fuzz) with clang, libFuzzer and the address and undefined-behaviour
# sanitizers in build/fuzz, apart from the product's build, then runs each for FUZZ_SECONDS
# (default 60) from its seeds in host/fuzz/corpus/<target>/. Fails when any target crashes, leaks,
# times out or gets a sanitizer report; the input that did it is left in build/fuzz/artifacts/.
#   scripts/fuzz.sh [target...]      run all targets, or the ones named (app_scheme, ...)
#   scripts/fuzz.sh --configure      only configure build/fuzz (clang-tidy reads its compile commands)
set -uo pipefail
cd "$(dirname "$0")/.." || exit

seconds=${FUZZ_SECONDS:-60}
out=build/fuzz

configure() {
  cmake -S host/fuzz -B "$out" -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ >/dev/null
}

if [[ ${1:-} == --configure ]]; then
  configure
  exit
fi

configure || exit 1
cmake --build "$out" -j"${JOBS:-$(nproc)}" >/dev/null || { cmake --build "$out" -j1; exit 1; }

targets=("$@")
((${#targets[@]})) || targets=(app_scheme command_transport sql_bridge window_state)

export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
failed=()
for t in "${targets[@]}"; do
  corpus=$out/corpus/$t artifacts=$out/artifacts/$t log=$out/$t.log
  mkdir -p "$corpus" "$artifacts"
  dict=()
  [[ -f host/fuzz/$t.dict ]] && dict=(-dict="host/fuzz/$t.dict")
  # New inputs go to the first folder (the build's), so the seeds in the repository stay as they are.
  "$out/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 -print_final_stats=1 \
    -artifact_prefix="$artifacts/" "${dict[@]}" "$corpus" "host/fuzz/corpus/$t" >"$log" 2>&1
  rc=$?
  last=$(grep -E '^#[0-9]+' "$log" | tail -1)
  execs=$(sed -n 's/^stat::number_of_executed_units: *//p' "$log")
  cov=$(sed -n 's/.* cov: \([0-9]*\) ft: \([0-9]*\).*/cov \1 ft \2/p' <<<"$last")
  reported=$(grep -cE '^==[0-9]+==ERROR|runtime error:|^SUMMARY: |broken promise:' "$log")
  if ((rc != 0 || reported > 0)); then
    echo "fuzz $t: FAILED (exit $rc) after ${execs:-?} executions; log $log, input in $artifacts/"
    grep -E -A30 '^==[0-9]+==ERROR|runtime error:|broken promise:|ERROR: libFuzzer' "$log" | head -60
    failed+=("$t")
  else
    echo "fuzz $t: ${execs:-?} executions in ${seconds}s, $cov, corpus $(find "$corpus" -type f | wc -l) inputs"
  fi
done

if ((${#failed[@]})); then
  printf 'fuzz: %s failed\n' "${failed[@]}"
  exit 1
fi
