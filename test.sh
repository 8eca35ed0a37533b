#!/usr/bin/env bash
# Builds masked-sprite and its tests (installing what they need) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
scripts/sdl3-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
# --build-only: everything but the tests (scripts/test-debian.sh --prepare --build).
if [ "${1:-}" = --build-only ]; then
  cmake --preset test && cmake --build --preset test
  exit
fi
cmake --workflow --preset test
