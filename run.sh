#!/usr/bin/env bash
# Builds masked-sprite (installing what the build needs) and runs it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
scripts/sdl3-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset run
exec build/scene/masked-sprite
