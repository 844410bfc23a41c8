#!/usr/bin/env bash
# Builds Corvanta and runs it. Unless APIBaseURL is set in the settings, it
# starts the local stand-in service with a demo account and points the
# application at it.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
"$root/tools/setup.sh"

if [ ! -x "$root/build/Corvanta/app_shell/corvanta" ]; then
    echo "The application is not built yet: its entry point has not landed."
    echo "The stand-in service can be run on its own: $root/build/tools/standin/corvanta-standin --port 8765"
    exit 0
fi
exec "$root/build/Corvanta/app_shell/corvanta"
