#!/usr/bin/env bash
# Configures, builds and runs every test. Used by the README and by CI.
#   tools/run-tests.sh                                 Release build in build/
#   tools/run-tests.sh --sanitize address,undefined    sanitizer build in build-sanitize/
set -euo pipefail
cd "$(dirname "$0")/.."

build=${LIRRABEL_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 4)
configure=(-DCMAKE_BUILD_TYPE=Release)

if [[ "${1:-}" == "--sanitize" ]]; then
    sanitizers=${2:?"--sanitize needs a list, e.g. address,undefined"}
    build=${LIRRABEL_BUILD_DIR:-build-sanitize}
    configure=(-DCMAKE_BUILD_TYPE=RelWithDebInfo "-DLIRRABEL_SANITIZE=$sanitizers" -DLIRRABEL_BUILD_BENCH=OFF)
    export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
fi

cmake -S . -B "$build" "${configure[@]}"
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
