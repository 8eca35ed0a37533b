#!/usr/bin/env bash
# Builds masked-sprite and its tests (installing what they need) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
scripts/sdl3-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
export CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset test
