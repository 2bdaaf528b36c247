#!/usr/bin/env bash
# Installs the Debian packages the build needs, only when one is missing.
set -euo pipefail

packages=(cmake g++ make pkg-config libwxgtk3.2-dev libglu1-mesa-dev libdxflib-dev
          libboost-stacktrace-dev libboost-dev googletest libgtest-dev
          dpkg-dev groff-base man-db
          libtinygltf-dev nlohmann-json3-dev nodejs chromium
          libocct-foundation-dev libocct-modeling-data-dev libocct-modeling-algorithms-dev
          libocct-ocaf-dev libocct-data-exchange-dev libtbb-dev "$@")
# The test judges run on node; a node from elsewhere (nodesource) brings its own npm, which
# Debian's npm package would conflict with.
command -v npm >/dev/null 2>&1 || packages+=(npm)

missing=()
for p in "${packages[@]}"; do
    if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
        missing+=("$p")
    fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing missing packages: ${missing[*]}"
if [ "$(id -u)" -eq 0 ]; then
    run=()
elif command -v sudo >/dev/null 2>&1; then
    run=(sudo)
else
    echo "error: packages missing (${missing[*]}) and neither root nor sudo is available" >&2
    exit 1
fi
export DEBIAN_FRONTEND=noninteractive
# Several builds on one machine may install at once: wait for the package lock, do not fail on it.
lock=(-o DPkg::Lock::Timeout=900)
"${run[@]}" apt-get "${lock[@]}" update -q
"${run[@]}" env DEBIAN_FRONTEND=noninteractive apt-get "${lock[@]}" install -y -q --no-install-recommends "${missing[@]}"
