#!/usr/bin/env bash
# Builds the benchmarks (installing what they need) and runs them, then measures the real
# program under Xvfb and compares its start with a bare SDL window's.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh bench
scripts/sdl3-deps.sh
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
cmake --workflow --preset bench
build-bench/bench/masked-sprite-bench --benchmark_min_time=0.5
bench/measure.sh build-bench
bench/startup.sh build-bench
