#!/usr/bin/env bash
# Builds Corvanta and runs every test inside a private D-Bus session with an
# unlocked Secret Service, offscreen, with a throwaway HOME and runtime folder.
# Arguments go to ctest (e.g. `-R tst_chat` for some tests); CORVANTA_JOBS caps
# the parallel compile jobs and tests.
#
# Without arguments it also runs the checks CI relies on: the layer check,
# qmllint, the benchmarks built with clang, and the fuzz targets (built with
# clang into build-fuzz/ too, each run for a few seconds). Every step runs; the
# script fails if any of them failed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
jobs=$("$root/tools/jobs.sh")
"$root/tools/setup.sh"

failed=()
step() {
    local name=$1 hint=$2
    shift 2
    echo "== $name"
    if ! "$@"; then
        echo "FAILED: $name: $hint" >&2
        failed+=("$name")
    fi
}

run_tests() {
    local scratch
    scratch=$(mktemp -d)
    mkdir -p "$scratch/home" "$scratch/runtime"
    chmod 700 "$scratch/runtime"
    local status=0
    (
        export HOME="$scratch/home" XDG_RUNTIME_DIR="$scratch/runtime"
        export QT_QPA_PLATFORM=offscreen QT_QUICK_BACKEND=software
        cd "$root/build"
        dbus-run-session -- sh -c '
            echo -n corvanta | gnome-keyring-daemon --unlock --components=secrets >/dev/null
            exec ctest --output-on-failure --parallel "$0" --timeout 300 "$@"
        ' "$jobs" "$@"
    ) || status=$?
    rm -rf "$scratch"
    return $status
}

# qmllint's own exit status also counts warnings we accept; these two mean a
# view reads a name QML cannot resolve. -k 0: every module is linted.
qml_lint() {
    local out
    out=$(cmake --build "$root/build" --target all_qmllint -- -k 0 2>&1) || true
    if grep -E 'Unqualified access|not found' <<<"$out"; then
        return 1
    fi
}

# build-fuzz/ is the clang build: the fuzz targets, and the benchmarks, so
# that code g++ takes and clang refuses is found (warnings are errors in CI, as
# in build/).
clang_dir="$root/build-fuzz"
clang_configure() {
    local generator=() werror=OFF
    [ -f "$clang_dir/CMakeCache.txt" ] || generator=(-G Ninja)
    if [ "${CI:-}" = "true" ]; then werror=ON; fi
    cmake -S "$root" -B "$clang_dir" "${generator[@]}" -DCMAKE_CXX_COMPILER=clang++ -DCORVANTA_FUZZ=ON \
        -DCORVANTA_BENCH=ON -DCORVANTA_WERROR="$werror" >/dev/null
}

clang_benchmarks() {
    clang_configure && cmake --build "$clang_dir" --parallel "$jobs" --target benchmarks
}

fuzz_smoke() {
    clang_configure &&
        cmake --build "$clang_dir" --parallel "$jobs" --target fuzz &&
        ctest --test-dir "$clang_dir" --label-regex '^fuzz$' --parallel "$jobs" --output-on-failure
}

if [ $# -gt 0 ]; then
    run_tests "$@"
    exit
fi

step "layer check" "a folder includes, links or imports a folder above it (see the lines above)" \
    bash "$root/tools/layercheck.sh"
step "qmllint" "a view reads a name qmllint cannot resolve (see the lines above)" qml_lint
step "tests" "see the failed tests above" run_tests
step "benchmarks with clang" "a benchmark (or what it links) does not build with clang (see the lines above)" \
    clang_benchmarks
step "fuzz targets" "a fuzz target did not build or found a fault (its input is saved as crash-* under build-fuzz/fuzz/)" \
    fuzz_smoke

if [ ${#failed[@]} -gt 0 ]; then
    echo "FAILED: ${failed[*]}" >&2
    exit 1
fi
echo "All checks passed."
