#!/usr/bin/env bash
# Builds static SDL2 and TurboJPEG for Windows or the browser from Debian's source packages, once a version.
# Usage: scripts/build-deps.sh windows|web
#
# The libraries go into
# ${XDG_CACHE_HOME:-~/.cache}/masked-sprite/deps/<target>-sdl2-<version>-jpeg-<version>-r<recipe>,
# and <cache>/masked-sprite/deps/<target> links to it; the toolchain files in cmake/toolchains/ look
# there. A second run with the same versions only checks them. The last line printed is the prefix.
set -euo pipefail
shopt -s inherit_errexit

target=${1:-}
case "$target" in
  windows) toolchain=mingw-w64.cmake ;;
  web) toolchain=emscripten.cmake ;;
  *) echo "usage: $0 windows|web" >&2; exit 2 ;;
esac

# Raise this when the options below change, so that caches built with the old ones are not used.
recipe=1

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}
cache=${cache:-$HOME/.cache}/masked-sprite/deps
jobs=$(nproc)
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

as_root() {
  if [ "$(id -u)" -eq 0 ]; then
    "$@"
  elif command -v sudo >/dev/null; then
    sudo "$@"
  else
    echo "error: this step needs root or sudo: $*" >&2
    exit 1
  fi
}

# apt-get source needs deb-src entries. Those added here mirror the machine's own Debian entries
# (the ones for its release), so the sources match the binary packages it installs.
ensure_deb_src() {
  uris=$(apt-get source --print-uris libsdl2 libjpeg-turbo 2>/dev/null) && return 0
  local codename list=/etc/apt/sources.list.d/masked-sprite-deb-src.sources
  # shellcheck disable=SC1091
  codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  [ -n "$codename" ] || { echo "error: cannot tell the Debian release from /etc/os-release" >&2; exit 1; }
  echo "Adding deb-src entries for $codename to $list"
  {
    # Stanzas of deb822 files whose suites are this release's.
    for file in /etc/apt/sources.list.d/*.sources; do
      if [ ! -e "$file" ] || [ "$file" = "$list" ]; then continue; fi
      awk -v codename="$codename" '
        function flush() {
          if (stanza != "" && types ~ /(^|[ \t])deb([ \t]|$)/ && suites ~ ("(^|[ \t])" codename)) {
            sub(/Types:[^\n]*/, "Types: deb-src", stanza)
            printf "%s\n", stanza
          }
          stanza = ""; types = ""; suites = ""
        }
        /^[ \t]*$/ { flush(); next }
        /^#/ { next }
        /^Types:/ { types = $0 }
        /^Suites:/ { suites = $0 }
        { stanza = stanza $0 "\n" }
        END { flush() }' "$file"
    done
    # One-line entries, turned into stanzas.
    for file in /etc/apt/sources.list /etc/apt/sources.list.d/*.list; do
      if [ -e "$file" ]; then cat "$file"; fi
    done | awk -v codename="$codename" '
        $1 == "deb" {
          options = ""
          if ($2 ~ /^\[/) { options = $2; for (i = 3; i <= NF && options !~ /\]$/; i++) options = options " " $i; shift = i - 2 } else shift = 0
          uri = $(2 + shift); suite = $(3 + shift)
          if (suite !~ ("^" codename)) next
          components = ""
          for (i = 4 + shift; i <= NF; i++) components = components " " $i
          print "Types: deb-src\nURIs: " uri "\nSuites: " suite "\nComponents:" components
          if (match(options, /signed-by=[^] ]+/)) print "Signed-By: " substr(options, RSTART + 10, RLENGTH - 10)
          print ""
        }'
  } >"/tmp/masked-sprite-deb-src.$$"
  if ! grep -q '^Types: deb-src' "/tmp/masked-sprite-deb-src.$$"; then
    rm -f "/tmp/masked-sprite-deb-src.$$"
    echo "error: found no Debian $codename entry in /etc/apt/sources.list* to add deb-src for" >&2
    exit 1
  fi
  as_root install -m 644 "/tmp/masked-sprite-deb-src.$$" "$list"
  rm -f "/tmp/masked-sprite-deb-src.$$"
  as_root apt-get update -qq
  uris=$(apt-get source --print-uris libsdl2 libjpeg-turbo)
}

# The Debian version (without epoch) apt-get source would fetch, from what it would download.
source_version() {
  sed -n "s/^'[^']*' $1_\(.*\)\.dsc .*/\1/p" <<<"$uris" | head -n 1
}

# Runs a step with its output in a log file; on failure shows the log's tail and stops.
logged() {
  local log=$1
  shift
  if ! "$@" >"$log" 2>&1; then
    echo "error: '$*' failed; the last lines of $log:" >&2
    tail -n 40 "$log" >&2
    exit 1
  fi
}

# Unpacks a source package (Debian's patches applied) under src/ and prints its directory.
fetch() {
  local package=$1 version=$2 dir="$cache/src/$1_$2"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && logged "$dir.log" apt-get source -q --only-source "$package")
    if [ ! -f "$dir/${package}_$version.dsc" ]; then
      echo "error: apt-get source fetched another version of $package than $version; see $dir.log" >&2
      exit 1
    fi
    rm -f "$dir"/*.tar.*  # unpacked, they are only weight
    touch "$dir/.unpacked"
  fi
  local unpacked
  unpacked=$(find "$dir" -mindepth 1 -maxdepth 1 -type d | head -n 1)
  [ -n "$unpacked" ] || { echo "error: apt-get source unpacked nothing into $dir" >&2; exit 1; }
  echo "$unpacked"
}

# Configures, builds and installs one CMake project into the prefix.
build() {
  local name=$1 source=$2
  shift 2
  local dir="$cache/build/$target-$name"
  rm -rf "$dir"
  echo "Building $name for $target (log: $logs/$name-*.log)"
  logged "$logs/$name-configure.log" cmake -S "$source" -B "$dir" "${generator[@]}" \
    -DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain" \
    -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
  logged "$logs/$name-build.log" cmake --build "$dir" --parallel "$jobs"
  logged "$logs/$name-install.log" cmake --install "$dir"
  rm -rf "$dir"
}

mkdir -p "$cache"
cd "$cache"
# Two runs for one target at once would build into the same directories.
exec 9>"$cache/.$target.lock"
flock 9
# The tools each build needs; without nasm, libjpeg-turbo would quietly leave out its SIMD code.
case "$target" in
  windows) tools=(cmake dpkg-source x86_64-w64-mingw32-gcc-win32 x86_64-w64-mingw32-g++-win32 nasm) ;;
  web) tools=(cmake dpkg-source emcc node) ;;
esac
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "error: building for $target needs $tool (scripts/install-deps.sh $target installs it)" >&2
    exit 1
  fi
done
uris=""
ensure_deb_src
sdl_version=$(source_version libsdl2)
jpeg_version=$(source_version libjpeg-turbo)
if [ -z "$sdl_version" ] || [ -z "$jpeg_version" ]; then
  echo "error: apt knows no source of libsdl2 or libjpeg-turbo; run apt-get update" >&2
  exit 1
fi
name="$target-sdl2-$sdl_version-jpeg-$jpeg_version-r$recipe"
prefix="$cache/$name"
logs="$cache/logs/$name"

if [ ! -f "$prefix/.complete" ]; then
  rm -rf "$prefix" "$logs"
  mkdir -p "$logs"
  sdl_source=$(fetch libsdl2 "$sdl_version")
  jpeg_source=$(fetch libjpeg-turbo "$jpeg_version")
  export MASKED_SPRITE_BUILDING_DEPS=1

  case "$target" in
    windows)
      # All of SDL, as a static library with SDL2main; TurboJPEG with its SIMD code (nasm).
      sdl_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL2_DISABLE_SDL2MAIN=OFF -DSDL_TEST=OFF)
      jpeg_options=(-DWITH_SIMD=ON -DREQUIRE_SIMD=ON)
      ;;
    web)
      # Only what the program uses: video, events, timers and the message box. Each check of
      # SDL's configure links with emcc, so every subsystem left out saves configure time.
      sdl_options=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST=OFF
        -DSDL_AUDIO=OFF -DSDL_JOYSTICK=OFF -DSDL_HAPTIC=OFF -DSDL_HIDAPI=OFF -DSDL_SENSOR=OFF
        -DSDL_POWER=OFF -DSDL_FILESYSTEM=OFF -DSDL_LOCALE=OFF -DSDL_MISC=OFF -DSDL_THREADS=OFF
        -DSDL_OPENGL=OFF -DSDL_OPENGLES=OFF -DSDL_RENDER=OFF)
      # No SIMD: the wasm build has none of the x86 or Arm code paths.
      jpeg_options=(-DWITH_SIMD=OFF)
      ;;
  esac
  # Both put their libraries straight into lib/; libjpeg-turbo takes its default from its own
  # variable and would resolve CMAKE_INSTALL_LIBDIR=lib against the current directory.
  build sdl2 "$sdl_source" -DCMAKE_INSTALL_LIBDIR=lib "${sdl_options[@]}"
  build jpeg "$jpeg_source" -DCMAKE_INSTALL_DEFAULT_LIBDIR=lib -DENABLE_SHARED=OFF \
    -DENABLE_STATIC=ON -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF "${jpeg_options[@]}"
  touch "$prefix/.complete"
fi

ln -sfn "$name" "$cache/$target"
# Builds of other versions or recipes for this target are not used any more.
for stale in "$cache/$target"-sdl2-* "$cache/logs/$target"-sdl2-*; do
  if [ -e "$stale" ] && [ "${stale##*/}" != "$name" ]; then rm -rf "$stale"; fi
done
echo "$prefix"
