#!/usr/bin/env bash
# Builds the benchmarks (installing what they need) and runs them, then measures the real
# program under Xvfb.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh bench
cmake -S . -B build-bench -DCMAKE_BUILD_TYPE=Release -DMASKED_SPRITE_TESTS=OFF \
  -DMASKED_SPRITE_BENCH=ON >/dev/null
cmake --build build-bench -j "$(nproc)"
build-bench/bench/masked-sprite-bench --benchmark_min_time=0.5
bench/measure.sh build-bench
