#!/usr/bin/env bash
# Makes SDL3 available to the desktop build: the system's where Debian has one (libsdl3-dev, from
# Debian 13 on), else the static one scripts/build-deps.sh desktop builds into the cache, once.
set -euo pipefail
cd "$(dirname "$0")/.."
if pkg-config --exists 'sdl3 >= 3.2'; then exit 0; fi
exec scripts/build-deps.sh desktop
