#!/usr/bin/env bash
# Installs what Kithra needs to build, run and test: Debian packages, then the interface's
# npm packages. Idempotent; safe to run on every `make` target.
set -euo pipefail
cd "$(dirname "$0")/.."

DEB_PACKAGES=(
  build-essential cmake pkg-config clang-format clang-tidy shellcheck
  clang libclang-rt-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev webkit2gtk-driver
  libsqlite3-dev libbrotli-dev zlib1g-dev rapidjson-dev libsecret-1-dev libcpp-httplib-dev
  libgtest-dev libgmock-dev libbenchmark-dev
  xvfb xauth openbox imagemagick x11-utils xdotool wmctrl
  chromium nodejs npm
  dbus gnome-keyring dunst lintian openssl systemd
  postgresql
  iproute2
  stress-ng
  radicale xandikos
)

missing=()
for p in "${DEB_PACKAGES[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
done
# Node may come from outside Debian (the machine's own node); only ask apt for it when absent.
if command -v node >/dev/null && command -v npm >/dev/null; then
  filtered=()
  for p in "${missing[@]}"; do [[ $p == nodejs || $p == npm ]] || filtered+=("$p"); done
  missing=("${filtered[@]+"${filtered[@]}"}")
fi

if ((${#missing[@]})); then
  if [[ $(id -u) -ne 0 ]]; then
    echo "Kithra needs these Debian packages; please run:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    exit 1
  fi
  echo "setup: installing ${missing[*]}"
  export DEBIAN_FRONTEND=noninteractive
  apt-get update -qq || true
  apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi

# The tree's own tools (formatter, linter), the interface's and the cloud's packages, each only
# when its lock file changed since the last install.
for dir in . ui cloud; do
  if [[ -f $dir/package-lock.json ]]; then
    stamp=$dir/node_modules/.kithra-lock
    if [[ ! -f $stamp ]] || ! cmp -s $dir/package-lock.json "$stamp"; then
      (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error)
      cp $dir/package-lock.json "$stamp"
    fi
  fi
done
