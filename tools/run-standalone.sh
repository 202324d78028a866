#!/usr/bin/env bash
# Builds the stand-alone program and starts it.
set -euo pipefail
cd "$(dirname "$0")/.."

build=${LIRRABEL_BUILD_DIR:-build}
jobs=$(nproc 2>/dev/null || echo 4)

cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release
cmake --build "$build" --target LirrabelStandalone --parallel "$jobs"
exec "$build/LirrabelCore_artefacts/Release/Standalone/Lirrabel" "$@"
