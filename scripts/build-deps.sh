#!/usr/bin/env bash
# Builds the libraries a target needs and Debian lacks from Debian's source packages, once a version.
# Usage: scripts/build-deps.sh desktop|windows|web|fuzz
#
#   desktop  static SDL3 for this Linux machine (for Debian 12 and 13, which lack SDL 3.4), with
#            X11, Wayland, libdecor and xkbcommon linked directly rather than loaded at run time,
#            so that dpkg-shlibdeps sees every library the program needs; TurboJPEG is Debian's own
#   windows  static SDL3 and TurboJPEG (with its SIMD code) for 64-bit Windows, built with MinGW-w64
#   web      static TurboJPEG for the browser (the browser build has a backend of its own, no SDL)
#   fuzz     static TurboJPEG for the picture fuzzer, built with clang, without SIMD (all of its
#            decoder in C), with libFuzzer's coverage and AddressSanitizer in it
#
# SDL3 comes from one pinned Debian source package of libsdl3 on every release, fetched from the
# archive's pool by its path and checked against the SHA-256 sums below, with the patches in
# patches/sdl3/ applied after Debian's; libjpeg-turbo from the source package of the machine's own
# release, so it matches the binary packages it installs. Both come from the Debian mirror the
# machine's apt sources name (MASKED_SPRITE_DEBIAN_MIRROR and MASKED_SPRITE_DEBIAN_SECURITY_MIRROR
# name others).
# The libraries go into ${XDG_CACHE_HOME:-~/.cache}/masked-sprite/deps/<target>-<libraries and
# versions>-r<recipe>, and <cache>/masked-sprite/deps/<target> links to it; the toolchain files in
# cmake/toolchains/ look there. A second run with the same versions only checks them. The last
# line printed is the prefix.
#
# What this changes on the machine: nothing but that cache. The source packages are found with
# apt options of the script's own (its own deb-src entries, package lists and apt cache under
# <cache>/masked-sprite/deps/apt/); the machine's apt sources, lists and packages are left as they
# are, and nothing here needs root. scripts/install-deps.sh installs the build tools beforehand.
set -euo pipefail
shopt -s inherit_errexit

target=${1:-}
case "$target" in
  desktop) toolchain="" ;;
  windows) toolchain=mingw-w64.cmake ;;
  web) toolchain=emscripten.cmake ;;
  fuzz) toolchain="" ;;
  *) echo "usage: $0 desktop|windows|web|fuzz" >&2; exit 2 ;;
esac

# Raise this when the options below change, so that caches built with the old ones are not used
# (the cache's name has a digest of the patches in patches/sdl3/ too).
recipe=6
# The libsdl3 source package every target builds, pinned like a lock: its files in the pool and
# their SHA-256 sums. A later version replaces these once the mirrors carry its files.
sdl_version=3.4.16+ds-1
sdl_pool=pool/main/libs/libsdl3
sdl_files=(
  "libsdl3_3.4.16+ds-1.dsc 035f693852208eaef7642f932d6cbd765f7ff78da1c29122f79a6c9585cc207f"
  "libsdl3_3.4.16+ds.orig.tar.xz c0499ff0fb7b8d5849b943b80a334c7fa4aaa3f3e58d579fe935f8dcae552865"
  "libsdl3_3.4.16+ds-1.debian.tar.xz 56d5e7a1587e0a6dfdb119c43094d5b5c7c7b593ca7dff73a136fa93f551239e"
)

# shellcheck source=scripts/apt-mirror.sh
source "$(dirname "$0")/apt-mirror.sh"
mirror=${MASKED_SPRITE_DEBIAN_MIRROR:-$(apt_mirror)}
[ -n "$mirror" ] || {
  echo "error: the apt sources name no Debian archive; set MASKED_SPRITE_DEBIAN_MIRROR" >&2
  exit 1
}
security_mirror=${MASKED_SPRITE_DEBIAN_SECURITY_MIRROR:-$(apt_security_mirror)}
[ -n "$security_mirror" ] || {
  echo "error: the apt sources name no Debian security archive; set MASKED_SPRITE_DEBIAN_SECURITY_MIRROR" >&2
  exit 1
}

root=$(cd "$(dirname "$0")/.." && pwd)
cache=${XDG_CACHE_HOME:-$HOME/.cache}
cache=${cache:-$HOME/.cache}/masked-sprite/deps
jobs=${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}
generator=()
command -v ninja >/dev/null && generator=(-G Ninja)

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

# apt-get with a private configuration for one Debian release: deb-src entries of its own, its
# own package lists and cache, and none of the machine's sources or pins.
apt_for() {
  local suite=$1
  shift
  local dir="$cache/apt/$suite"
  local options=(-o "Dir::Etc::sourcelist=/dev/null" -o "Dir::Etc::sourceparts=$dir/sources"
    -o "Dir::Etc::preferences=/dev/null" -o "Dir::Etc::preferencesparts=$dir/preferences"
    -o "Dir::State::Lists=$dir/lists" -o "Dir::Cache=$dir/cache")
  # As root, apt would hand the download to its _apt user, who cannot enter a home directory.
  [ "$(id -u)" -ne 0 ] || options+=(-o "APT::Sandbox::User=root")
  # apt-get fails at once on lists another run holds; two runs of this script (two targets at
  # once) take turns instead.
  flock -w 900 "$dir.lock" apt-get "${options[@]}" "$@"
}

# Writes the release's deb-src entries and fetches its source lists, unless they are less than a
# day old; with lists already there, a failed update only warns.
prepare_apt() {
  local suite=$1 dir="$cache/apt/$1"
  mkdir -p "$dir/sources" "$dir/preferences" "$dir/lists/partial" "$dir/cache/archives/partial"
  cat >"$dir/sources/debian.sources.new" <<EOF
Types: deb-src
URIs: $mirror
Suites: $suite $suite-updates
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg

Types: deb-src
URIs: $security_mirror
Suites: $suite-security
Components: main
Signed-By: /usr/share/keyrings/debian-archive-keyring.gpg
EOF
  mv "$dir/sources/debian.sources.new" "$dir/sources/debian.sources"
  if [ -n "$(find "$dir/lists" -maxdepth 1 -name '*_Sources*' -mmin -1440 -print -quit)" ]; then
    return 0
  fi
  echo "Fetching the source lists of Debian $suite into $dir"
  if ! apt_for "$suite" update -qq >"$dir/update.log" 2>&1; then
    if [ -z "$(find "$dir/lists" -maxdepth 1 -name '*_Sources*' -print -quit)" ]; then
      echo "error: apt-get update for Debian $suite failed; see $dir/update.log:" >&2
      tail -n 20 "$dir/update.log" >&2
      exit 1
    fi
    echo "warning: apt-get update for Debian $suite failed; using the lists fetched before" >&2
  fi
}

# The Debian version (without epoch) apt-get source would fetch from a release.
source_version() {
  local suite=$1 package=$2 uris
  uris=$(apt_for "$suite" source --print-uris -qq --only-source "$package" 2>/dev/null) || true
  sed -n "s/^'[^']*' ${package}_\(.*\)\.dsc .*/\1/p" <<<"$uris" | head -n 1
}

# Unpacks a source package (Debian's patches applied) under src/ and prints its directory.
fetch() {
  local suite=$1 package=$2 version=$3 dir="$cache/src/$2_$3"
  if [ ! -f "$dir/.unpacked" ]; then
    rm -rf "$dir"
    mkdir -p "$dir"
    (cd "$dir" && logged "$dir.log" apt_for "$suite" source -q --only-source "$package")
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

# Fetches the pinned libsdl3 source package from the pool (once; the sums are checked at each
# use), unpacks it with Debian's patches into a fresh directory, applies ours from patches/sdl3/
# in their order and prints the directory.
fetch_sdl() {
  local downloads="$cache/src/libsdl3_$sdl_version" parent="$cache/build/$target-sdl3-source" entry
  local file sum sandbox=()
  [ "$(id -u)" -ne 0 ] || sandbox=(-o "APT::Sandbox::User=root")
  mkdir -p "$downloads"
  for entry in "${sdl_files[@]}"; do
    read -r file sum <<<"$entry"
    if [ ! -f "$downloads/$file" ]; then
      logged "$downloads/$file.log" /usr/lib/apt/apt-helper "${sandbox[@]}" download-file \
        "$mirror/$sdl_pool/$file" "$downloads/$file.$$"
      mv "$downloads/$file.$$" "$downloads/$file"
    fi
    if ! sha256sum --quiet --check - <<<"$sum  $downloads/$file" >/dev/null 2>&1; then
      echo "error: $downloads/$file does not have the pinned SHA-256 sum $sum; remove it to fetch it again" >&2
      exit 1
    fi
  done
  # dpkg-source copies the tarballs next to the directory it unpacks into.
  local dir="$parent/libsdl3"
  rm -rf "$parent"
  mkdir -p "$parent"
  logged "$logs/sdl3-unpack.log" dpkg-source -x "$downloads/${sdl_files[0]%% *}" "$dir"
  for patch in "${sdl_patches[@]}"; do
    logged "$logs/sdl3-patch-${patch##*/}.log" patch -d "$dir" -p1 --forward --batch -i "$patch"
  done
  echo "$dir"
}

# Configures, builds and installs one CMake project into the prefix.
build() {
  local name=$1 source=$2
  shift 2
  local dir="$cache/build/$target-$name" toolchain_option=()
  [ -z "$toolchain" ] || toolchain_option=(-DCMAKE_TOOLCHAIN_FILE="$root/cmake/toolchains/$toolchain")
  rm -rf "$dir"
  echo "Building $name for $target (log: $logs/$name-*.log)"
  logged "$logs/$name-configure.log" cmake -S "$source" -B "$dir" "${generator[@]}" \
    "${toolchain_option[@]}" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" "$@"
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
  desktop) tools=(cmake dpkg-source patch cc pkg-config wayland-scanner) ;;
  windows) tools=(cmake dpkg-source patch x86_64-w64-mingw32-gcc-win32 x86_64-w64-mingw32-g++-win32 nasm) ;;
  web) tools=(cmake dpkg-source emcc node) ;;
  fuzz) tools=(cmake dpkg-source clang) ;;
esac
for tool in "${tools[@]}"; do
  if ! command -v "$tool" >/dev/null; then
    echo "error: building for $target needs $tool (scripts/install-deps.sh $target installs it)" >&2
    exit 1
  fi
done
[ -r /usr/share/keyrings/debian-archive-keyring.gpg ] || {
  echo "error: fetching Debian's sources needs its keys (the debian-archive-keyring package)" >&2
  exit 1
}

# Which libraries this target builds, and from which release.
# shellcheck disable=SC1091
host_suite=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
case "$target" in
  desktop) libraries=(sdl3) ;;
  windows) libraries=(sdl3 jpeg) ;;
  web) libraries=(jpeg) ;;
  fuzz) libraries=(jpeg) ;;
esac
name=$target
for library in "${libraries[@]}"; do
  case "$library" in
    sdl3)
      shopt -s nullglob
      sdl_patches=("$root"/patches/sdl3/[0-9][0-9][0-9][0-9]-*.patch)
      shopt -u nullglob
      name+="-sdl3-$sdl_version"
      if [ "${#sdl_patches[@]}" -gt 0 ]; then
        name+="-p$(cat "${sdl_patches[@]}" | sha256sum | cut -c 1-8)"
      fi
      ;;
    jpeg)
      [ -n "$host_suite" ] || {
        echo "error: cannot tell the Debian release from /etc/os-release" >&2
        exit 1
      }
      prepare_apt "$host_suite"
      jpeg_version=$(source_version "$host_suite" libjpeg-turbo)
      [ -n "$jpeg_version" ] || {
        echo "error: Debian $host_suite's lists name no source of libjpeg-turbo" >&2
        exit 1
      }
      name+="-jpeg-$jpeg_version"
      ;;
  esac
done
name+="-r$recipe"
prefix="$cache/$name"
logs="$cache/logs/$name"

# What a GDI or shared-memory framebuffer program uses of SDL: video (with the message box),
# events and timers. Each subsystem left out saves build time and leaves out its libraries.
# The joystick subsystem stays, with only its virtual driver (which needs the HIDAPI option, not
# its devices): SDL 3.2.10's SDL_joystick.c names that driver even when the subsystem or the
# driver is off, and a static library without it does not link.
sdl_common=(-DSDL_SHARED=OFF -DSDL_STATIC=ON -DSDL_TEST_LIBRARY=OFF -DSDL_TESTS=OFF
  -DSDL_EXAMPLES=OFF -DSDL_INSTALL_DOCS=OFF -DSDL_AUDIO=OFF -DSDL_CAMERA=OFF -DSDL_HAPTIC=OFF
  -DSDL_JOYSTICK=ON -DSDL_HIDAPI=ON -DSDL_HIDAPI_JOYSTICK=OFF -DSDL_HIDAPI_LIBUSB=OFF
  -DSDL_VIRTUAL_JOYSTICK=ON -DSDL_SENSOR=OFF -DSDL_POWER=OFF -DSDL_DIALOG=OFF -DSDL_GPU=OFF
  -DSDL_RENDER_GPU=OFF -DSDL_VULKAN=OFF -DSDL_RENDER_VULKAN=OFF)

if [ ! -f "$prefix/.complete" ]; then
  rm -rf "$prefix" "$logs"
  mkdir -p "$logs"
  export MASKED_SPRITE_BUILDING_DEPS=1

  case "$target" in
    desktop)
      # SDL would load X11, Wayland, libdecor and xkbcommon with dlopen, hidden from
      # dpkg-shlibdeps; linked directly, the package's dependencies name them. The renderer stays
      # (software and OpenGL, whose libraries SDL still loads only when a window draws with it):
      # the Wayland presenter falls back to it where a compositor offers no shared memory. XTest,
      # which SDL 3.4 uses only to warp the pointer, stays out, so that whether its headers are
      # installed changes neither the build nor the package's dependencies.
      # Hardened as Debian builds its packages, since it is linked into ours.
      sdl_options=("${sdl_common[@]}" -DCMAKE_POSITION_INDEPENDENT_CODE=ON -DSDL_DEPS_SHARED=OFF
        "-DCMAKE_C_FLAGS=-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security"
        -DSDL_X11_SHARED=OFF -DSDL_WAYLAND_SHARED=OFF -DSDL_WAYLAND_LIBDECOR_SHARED=OFF
        -DSDL_X11_XTEST=OFF -DSDL_X11=ON -DSDL_WAYLAND=ON -DSDL_WAYLAND_LIBDECOR=ON -DSDL_KMSDRM=OFF -DSDL_RPI=OFF
        -DSDL_ROCKCHIP=OFF -DSDL_VIVANTE=OFF -DSDL_OPENVR=OFF -DSDL_DBUS=OFF -DSDL_IBUS=OFF
        -DSDL_LIBURING=OFF -DSDL_LIBUDEV=OFF -DSDL_RPATH=OFF)
      ;;
    windows)
      # Debian's +ds source leaves out the compiled Direct3D shaders, so the GPU and Direct3D
      # renderers stay out; the program draws through the window's GDI framebuffer. Without
      # DirectX at all: SDL would open DXGI for its renderers and to read each display's HDR
      # properties (dxgi1_6.h, which SDL's configure looks for whatever SDL_DIRECTX says, so
      # its answer is given here), and under Wine DXGI loads wined3d, OpenGL and Mesa: 120 MiB
      # resident instead of 31. SDL3 has no main library to build.
      sdl_options=("${sdl_common[@]}" -DSDL_DIRECTX=OFF -DHAVE_DXGI1_6_H=0 -DSDL_RENDER_D3D=OFF
        -DSDL_RENDER_D3D11=OFF -DSDL_RENDER_D3D12=OFF -DSDL_OPENGLES=OFF)
      jpeg_options=(-DWITH_SIMD=ON -DREQUIRE_SIMD=ON)
      ;;
    web)
      # No SIMD: the wasm build has none of the x86 or Arm code paths. TurboJPEG leaves its
      # errors with longjmp; built for the program's WebAssembly exceptions, its setjmp and
      # longjmp are WebAssembly's too (the program links with the same, cmake/WebSite.cmake):
      # otherwise they take Emscripten's JavaScript path, whose emscripten_longjmp a program
      # with WebAssembly exceptions has no more from Emscripten 3.1.69 (Debian 13) on.
      jpeg_options=(-DWITH_SIMD=OFF "-DCMAKE_C_FLAGS=-fwasm-exceptions -sSUPPORT_LONGJMP=wasm")
      ;;
    fuzz)
      # libFuzzer steers by the coverage of the decoder's own code, and AddressSanitizer sees
      # only memory that instrumented code touches, so the decoder is all C (no SIMD assembly)
      # and built with the fuzzer's coverage and AddressSanitizer. Only the picture fuzzer
      # links it (tests/fuzz/CMakeLists.txt).
      jpeg_options=(-DWITH_SIMD=OFF -DCMAKE_C_COMPILER=clang
        "-DCMAKE_C_FLAGS=-g -fsanitize=fuzzer-no-link,address -fno-omit-frame-pointer")
      ;;
  esac
  # Both put their libraries straight into lib/; libjpeg-turbo takes its default from its own
  # variable and would resolve CMAKE_INSTALL_LIBDIR=lib against the current directory.
  for library in "${libraries[@]}"; do
    case "$library" in
      sdl3)
        source_dir=$(fetch_sdl)
        build sdl3 "$source_dir" -DCMAKE_INSTALL_LIBDIR=lib "${sdl_options[@]}"
        rm -rf "${source_dir%/*}"
        ;;
      jpeg)
        source_dir=$(fetch "$host_suite" libjpeg-turbo "$jpeg_version")
        build jpeg "$source_dir" -DCMAKE_INSTALL_DEFAULT_LIBDIR=lib -DENABLE_SHARED=OFF -DENABLE_STATIC=ON \
          -DWITH_TURBOJPEG=ON -DWITH_JAVA=OFF "${jpeg_options[@]}"
        ;;
    esac
  done
  touch "$prefix/.complete"
fi

ln -sfn "$name" "$cache/$target"
# Builds of other versions or recipes for this target are not used any more.
for stale in "$cache/$target"-* "$cache/logs/$target"-*; do
  if [ -e "$stale" ] && [ "${stale##*/}" != "$name" ]; then rm -rf "$stale"; fi
done
echo "$prefix"
