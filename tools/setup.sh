#!/usr/bin/env bash
# Installs what Corvanta needs and is missing (Debian 12), then configures and
# builds into build/. Safe to run again: it installs and rebuilds only what changed.
# Arguments name the build targets to build (e.g. `corvanta corvanta-standin`);
# without any it builds everything, tests and benchmarks included.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
cd "$root"

sudo_cmd=()
[ "$(id -u)" -eq 0 ] || sudo_cmd=(sudo)

mapfile -t wanted < <(grep -v '^[[:space:]]*#' tools/packages.txt | tr ' ' '\n' | sed '/^$/d')
missing=()
for pkg in "${wanted[@]}"; do
    dpkg-query -W -f='${Status}' "$pkg" 2>/dev/null | grep -q 'install ok installed' || missing+=("$pkg")
done
# npm: Debian's package only where no Node.js with its own npm is present.
command -v npm >/dev/null 2>&1 || missing+=(npm)
if [ ${#missing[@]} -gt 0 ]; then
    echo "Installing: ${missing[*]}"
    "${sudo_cmd[@]}" apt-get update -qq
    DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# Icons: the pinned lucide-static package, never committed.
if [ ! -d tools/icons/node_modules/lucide-static/icons ]; then
    (cd tools/icons && npm ci --no-audit --no-fund --loglevel=error)
fi

build_type=${CORVANTA_BUILD_TYPE:-RelWithDebInfo}
werror=OFF
[ "${CI:-}" = "true" ] && werror=ON
cmake -S . -B build -G Ninja -DCMAKE_BUILD_TYPE="$build_type" -DCORVANTA_WERROR="$werror" >/dev/null
targets=()
[ $# -gt 0 ] && targets=(--target "$@")
cmake --build build --parallel "$(tools/jobs.sh)" "${targets[@]}"
