#!/usr/bin/env bash
# Builds Corvanta and runs every test inside a private D-Bus session with an
# unlocked Secret Service, offscreen, with a throwaway HOME and runtime folder.
# Arguments go to ctest (e.g. `-R tst_chat` for some tests); CORVANTA_JOBS caps
# the parallel compile jobs and tests.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"

scratch=$(mktemp -d)
trap 'rm -rf "$scratch"' EXIT
mkdir -p "$scratch/home" "$scratch/runtime"
chmod 700 "$scratch/runtime"

export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
cd "$root/build"
dbus-run-session -- sh -c '
    echo -n corvanta | gnome-keyring-daemon --unlock --components=secrets >/dev/null
    exec ctest --output-on-failure --parallel "${CORVANTA_JOBS:-$(nproc)}" --timeout 300 "$@"
' sh "$@"
