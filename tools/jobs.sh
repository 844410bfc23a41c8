#!/usr/bin/env bash
# Prints how many compile jobs (and tests) to run at once: CORVANTA_JOBS when
# set, else one a core, but no more than one for each 1.5 GiB of free memory
# (a compiler on Qt Quick's headers, or a linker on a test with its debug
# information, takes up to that much).
set -euo pipefail
if [ -n "${CORVANTA_JOBS:-}" ]; then
    echo "$CORVANTA_JOBS"
    exit
fi
cores=$(nproc)
by_memory=$(awk '/^MemAvailable:/ { print int($2 / (1.5 * 1024 * 1024)) }' /proc/meminfo)
[ "${by_memory:-0}" -ge 1 ] || by_memory=1
echo $((cores < by_memory ? cores : by_memory))
