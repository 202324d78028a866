#!/usr/bin/env bash
# Configures, builds and runs every test. Used by the README and by CI.
#
# The tests run under a private Xvfb whenever xvfb-run exists, even on a
# desktop: a window manager would move and focus the test windows. In CI
# (CI=true) the window tests must run: without a display they fail, not skip.
#
#   tools/run-tests.sh                                 Release build in build/
#   tools/run-tests.sh --sanitize address,undefined    sanitizer build in build-sanitize/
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

if [ "${1:-}" = "--sanitize" ]; then
  sanitizers=${2:?"--sanitize needs a list, e.g. address,undefined"}
  export UBSAN_OPTIONS=${UBSAN_OPTIONS:-print_stacktrace=1}
  build_and_test "${LIRRABEL_BUILD_DIR:-build-sanitize}" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
    "-DLIRRABEL_SANITIZE=$sanitizers" -DLIRRABEL_BUILD_BENCH=OFF
else
  build_and_test "${LIRRABEL_BUILD_DIR:-build}"
fi
