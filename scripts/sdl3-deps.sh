#!/usr/bin/env bash
# Makes SDL3 available to the desktop build: the system's where it is 3.4 or later (libsdl3-dev
# after Debian 13), else the static one scripts/build-deps.sh desktop builds into the cache, once.
set -euo pipefail
cd "$(dirname "$0")/.."
if pkg-config --exists 'sdl3 >= 3.4'; then exit 0; fi
exec scripts/build-deps.sh desktop
