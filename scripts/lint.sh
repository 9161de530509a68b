#!/usr/bin/env bash
# make lint: every formatter check and linter over the whole tree; fails on any finding.
# make format (scripts/lint.sh --fix): rewrites the tree instead, where the tools can.
set -uo pipefail
cd "$(dirname "$0")/.." || exit

fix=false
[[ ${1:-} == --fix ]] && fix=true
failed=()
step() {
  local name=$1; shift
  echo "--- $name"
  "$@" || failed+=("$name")
}

mapfile -t cpp < <(git ls-files 'host/*.cc' 'host/*.h' 'bench/*.cc' 'bench/*.c' 'bench/*.h')
mapfile -t units < <(git ls-files 'host/*.cc' 'bench/*.cc' ':!host/fuzz/')
# The fuzz targets are compiled only by their own clang build, so clang-tidy reads its commands.
mapfile -t fuzz_units < <(git ls-files 'host/fuzz/*.cc')

if $fix; then
  step prettier npx --no-install prettier --write --log-level warn .
  step eslint npx --no-install eslint --fix .
  step clang-format clang-format -i "${cpp[@]}"
else
  step prettier npx --no-install prettier --check --log-level warn .
  step eslint npx --no-install eslint --max-warnings 0 .
  step clang-format clang-format --dry-run --Werror "${cpp[@]}"
  # Every shell script, at warning level: the quoted-on-purpose `bash -c '...'` bodies are notes only.
  mapfile -t shells < <(git ls-files '*.sh' .ci/run)
  step shellcheck shellcheck --severity=warning "${shells[@]}"
  # clang-tidy reads the compile commands of the build (make lint builds first).
  step clang-tidy bash -c 'printf "%s\n" "$@" | xargs -P "$(nproc)" -n 4 clang-tidy -p build --quiet 2>&1 |
    grep -v "warnings generated\|Suppressed\|Use -header-filter\|^$"; exit "${PIPESTATUS[1]}"' _ "${units[@]}"
  if ((${#fuzz_units[@]})); then
    step "clang-tidy (fuzz targets)" bash -c 'scripts/fuzz.sh --configure &&
      printf "%s\n" "$@" | xargs -P "$(nproc)" -n 4 clang-tidy -p build/fuzz --quiet 2>&1 |
      grep -v "warnings generated\|Suppressed\|Use -header-filter\|^$"; exit "${PIPESTATUS[1]}"' _ "${fuzz_units[@]}"
  fi
fi

if ((${#failed[@]})); then
  printf 'lint: %s failed\n' "${failed[@]}"
  exit 1
fi
echo "lint: clean"
