#!/usr/bin/env bash
# Installs what the build and the test suites need and is not on the machine yet.
# Debian packages through apt-get (as root, or through sudo), then the npm workspaces from their lockfiles.
# `bootstrap.sh system` takes only the first step, `bootstrap.sh npm` only the second.
set -euo pipefail
cd "$(dirname "$0")/.."
step=${1:-all}
case "$step" in
  all | system | npm) ;;
  *) echo "usage: scripts/bootstrap.sh [system|npm]" >&2; exit 2 ;;
esac

install_system() {
  packages=(
    build-essential cmake ninja-build pkg-config clang clang-format clang-tidy libclang-rt-14-dev
    sqlite3 libsqlite3-dev libsqlitecpp-dev nlohmann-json3-dev tzdata
    libcurl4-openssl-dev libbrotli-dev brotli libsodium-dev ca-certificates
    libgtk-3-dev libwebkit2gtk-4.1-dev libnotify-dev
    googletest libgtest-dev libgmock-dev libbenchmark-dev
    chromium-headless-shell webkit2gtk-driver xvfb xauth libxtst-dev dbus dbus-x11 minisign openssl librsvg2-bin desktop-file-utils
    fonts-inter fonts-jetbrains-mono
  )

  # Node.js 20 with npm comes with the machine or from the distribution; take Debian's only when absent.
  command -v node >/dev/null 2>&1 && command -v npm >/dev/null 2>&1 || packages+=(nodejs npm)
  lacking=$(bash scripts/missing-packages.sh "${packages[@]}")

  if [ -n "$lacking" ]; then
    mapfile -t missing <<<"$lacking"
    echo "bootstrap: installing ${missing[*]}"
    sudo=()
    [ "$(id -u)" -eq 0 ] || sudo=(sudo)
    export DEBIAN_FRONTEND=noninteractive
    "${sudo[@]}" apt-get update -q
    "${sudo[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
  fi
}

install_npm() {
  # npm workspaces: install from the lockfile when node_modules is missing or older than the lockfile.
  # The workspaces are independent, so they install at the same time; each one's output is printed
  # whole once all have finished. A package already in npm's cache is taken from there without
  # asking the registry again: the lockfile pins each one with its checksum.
  logs=$(mktemp -d)
  trap 'rm -rf "$logs"' EXIT
  declare -A installs=()
  for dir in ui tests/*/; do
    dir=${dir%/}
    [ -f "$dir/package-lock.json" ] || continue
    stamp="$dir/node_modules/.package-lock.json"
    if [ ! -f "$stamp" ] || [ "$dir/package-lock.json" -nt "$stamp" ]; then
      (cd "$dir" && npm ci --no-audit --no-fund --prefer-offline) >"$logs/${dir//\//_}.log" 2>&1 &
      installs[$dir]=$!
    fi
  done
  failed=0
  for dir in "${!installs[@]}"; do
    status=0
    wait "${installs[$dir]}" || status=$?
    echo "bootstrap: npm ci in $dir"
    cat "$logs/${dir//\//_}.log"
    [ "$status" -eq 0 ] || { echo "bootstrap: npm ci in $dir failed ($status)" >&2; failed=1; }
  done
  return "$failed"
}

if [ "$step" != npm ]; then install_system; fi
if [ "$step" != system ]; then install_npm; fi
