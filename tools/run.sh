#!/usr/bin/env bash
# Builds Corvanta and runs it. Unless APIBaseURL is set in the settings, it
# starts the local stand-in service (demo account) on a free loopback port and
# points this run of the application at it through a throwaway settings folder,
# leaving the user's own settings files alone.
#
# It builds only the application and the stand-in (tools/test.sh builds the
# tests). The demo run keeps its session in keychain items of its own, under a
# service name used by this run alone, so it starts signed out and never reads
# or replaces the session of your own account.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

# Before the build: without a display there is nothing to run it on.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
    echo "No display: neither DISPLAY nor WAYLAND_DISPLAY is set, so Corvanta has nowhere to open its window."
    echo "Run this from a desktop session (X11 or Wayland)."
    exit 1
fi

"$root/tools/setup.sh" corvanta corvanta-standin

app="$root/build/Corvanta/app_shell/corvanta"
standin="$root/build/tools/standin/corvanta-standin"

config="${XDG_CONFIG_HOME:-$HOME/.config}/corvanta"
if grep -qs '"APIBaseURL"' "$config/settings.json" "$config/app.corvanta.desktop.json"; then
    echo "Using the APIBaseURL from $config."
    exec "$app"
fi

scratch=$(mktemp -d)
standin_pid=
cleanup() {
    if [ -n "$standin_pid" ]; then
        kill "$standin_pid" 2>/dev/null || true
        wait "$standin_pid" 2>/dev/null || true
    fi
    rm -rf "$scratch"
}
trap cleanup EXIT

"$standin" --port 0 >"$scratch/standin.log" 2>&1 &
standin_pid=$!
url=
for _ in $(seq 100); do
    url=$(sed -n 's/^Corvanta stand-in service on //p' "$scratch/standin.log")
    [ -n "$url" ] && break
    kill -0 "$standin_pid" 2>/dev/null || break
    sleep 0.1
done
if [ -z "$url" ]; then
    echo "The stand-in service did not start:"
    cat "$scratch/standin.log"
    exit 1
fi

mkdir -p "$scratch/config/corvanta"
printf '{\n    "APIBaseURL": "%s",\n    "UpdateFeedURL": "%s/desktop/linux/update.json"\n}\n' "$url" "$url" \
    >"$scratch/config/corvanta/settings.json"
cat "$scratch/standin.log"
echo "No APIBaseURL is configured, so this run talks to the stand-in above;"
echo "its settings live in a throwaway folder and your own settings are left alone."

# This run's own keychain service: a new stand-in issues new tokens, so a
# session kept from an earlier demo run could only read "Session expired".
demo_keychain="app.corvanta.desktop.demo-$(basename "$scratch" | tr -c 'A-Za-z0-9_\n-' '-')"
XDG_CONFIG_HOME="$scratch/config" CORVANTA_KEYCHAIN_SERVICE="$demo_keychain" "$app"
