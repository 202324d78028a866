#!/usr/bin/env bash
# Configures, builds and runs every test. Used by the README and by CI.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${LIRRABEL_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 4)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --parallel "$jobs"
ctest --test-dir "$build" --output-on-failure --parallel "$jobs"
