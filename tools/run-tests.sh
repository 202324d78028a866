#!/usr/bin/env bash
# Configures, builds and runs every test. Used by the README and by CI.
#
# The tests run under a private Xvfb whenever xvfb-run exists, even on a
# desktop: a window manager would move and focus the test windows. In CI
# (CI=true) the window tests must run: without a display they fail, not skip.
set -euo pipefail
cd "$(dirname "$0")/.."

jobs=$(nproc 2>/dev/null || echo 4)

if [ "${CI:-}" = "true" ]; then
  export LIRRABEL_REQUIRE_DISPLAY=1
fi

run_ctest() {
  if command -v xvfb-run >/dev/null 2>&1; then
    xvfb-run -a -s "-screen 0 1920x1080x24" ctest "$@"
  else
    ctest "$@"
  fi
}

# One form of the build: its folder, then any further CMake arguments.
build_and_test() {
  local dir=$1
  shift
  cmake -S . -B "$dir" -DCMAKE_BUILD_TYPE=Release "$@"
  cmake --build "$dir" --parallel "$jobs"
  run_ctest --test-dir "$dir" --output-on-failure --parallel "$jobs"
}

build_and_test "${LIRRABEL_BUILD_DIR:-build}"
