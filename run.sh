#!/usr/bin/env bash
# Builds masked-sprite (installing what the build needs) and runs it.
set -euo pipefail
cd "$(dirname "$0")"
scripts/install-deps.sh run
cmake -S . -B build -DMASKED_SPRITE_TESTS=OFF -DMASKED_SPRITE_BENCH=OFF >/dev/null
cmake --build build --target masked-sprite -j "$(nproc)"
exec build/scene/masked-sprite
