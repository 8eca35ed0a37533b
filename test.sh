#!/usr/bin/env bash
# Builds masked-sprite and its tests (installing what they need) and runs every test.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh test
cmake -S . -B build-test -DMASKED_SPRITE_TESTS=ON -DMASKED_SPRITE_BENCH=OFF >/dev/null
cmake --build build-test -j "$(nproc)"
ctest --test-dir build-test --output-on-failure -j "$(nproc)"
