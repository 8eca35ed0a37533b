#!/usr/bin/env bash
# Builds the Windows program, its zip and its installer, and runs their tests under Wine (the
# installer installed silently, the program started from its Start-menu shortcut, then
# uninstalled), installing what they need.
# Usage: scripts/test-windows.sh
# The program is cross-built with MinGW-w64 against SDL3 and TurboJPEG built from Debian's
# source packages (cached by scripts/build-deps.sh), into build-windows/; its tests are built
# for Linux in build-windows-wine/ and run it under Wine on their own Xvfb with openbox.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh windows
export CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}"
scripts/build-deps.sh windows
# The tests' Linux build needs SDL3 too: the system's where the release has it, else our own.
scripts/sdl3-deps.sh
cmake --workflow --preset windows
cmake --workflow --preset windows-wine
