#!/usr/bin/env bash
# Installs the Debian packages one use of the project needs, when they are missing, and says which.
# Usage: scripts/install-deps.sh run|test|sanitize|fuzz|bench|deb|desktop|windows|web
#   (one group per CMake preset)
set -euo pipefail

# The program: its build tools, SDL3 and libjpeg-turbo's TurboJPEG, and libdecor's plugin, which
# draws the window's title bar on Wayland compositors that leave that to their clients; the
# xdg-shell protocol (wayland-protocols) and wayland-scanner (libwayland-dev), through which the
# Wayland window system asks the compositor how much room a window has; zlib, which compresses
# the PNG files that make-assets and the tests write.
run=(cmake g++ make pkg-config libturbojpeg0-dev libdecor-0-plugin-1-cairo libwayland-dev
  wayland-protocols zlib1g-dev)
# SDL3 is Debian's where Debian has 3.4 or later, after Debian 13. Debian 12 has none and Debian 13
# has 3.2: there scripts/build-deps.sh desktop builds it from a pinned Debian source, static, with
# what the desktop group below installs. The release decides, not apt's lists, which a fresh
# machine has not fetched yet.
sdl3_from_debian() {
  local version="" codename=""
  if [ -r /etc/os-release ]; then
    version=$(. /etc/os-release && echo "${VERSION_ID:-}")
    codename=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
  fi
  # Debian 14 and later, and testing and unstable (a codename but no version).
  if [[ "$version" =~ ^[0-9]+ ]]; then [ "${BASH_REMATCH[0]}" -ge 14 ]; return; fi
  [ -n "$codename" ] && [ "$codename" != bookworm ] && [ "$codename" != trixie ]
}
# Unit tests (GoogleTest) and end-to-end tests: Xlib and XTest headers, Xvfb to run the
# program on, and the X11 utilities (xdpyinfo, xprop) the harness checks its servers with.
tests=(libgtest-dev libx11-dev libxtst-dev xvfb x11-utils)
# The displays the end-to-end tests also run the program on: a weston compositor nested in
# Xvfb for native Wayland (wayland-info checks it takes clients: weston 14 no longer ships
# weston-info), and a small window manager for the small-screen cases.
displays=(weston wayland-utils openbox)
# Wayland desktops nested in Xvfb too: sway and kwin at several scales, cage with its defaults,
# wtype's virtual keyboard; xrandr to turn RandR outputs off; zenity, which SDL's error box
# uses where a GNOME desktop has it, so that the suite runs as it would there.
displays+=(sway cage wtype kwin-wayland x11-xserver-utils zenity icewm)
# The memcheck test runs the program under valgrind; the sanitizer build skips it, and g++'s
# sanitizer runtimes come with g++ itself.
memcheck=(valgrind)
# libFuzzer and the sanitizer runtimes for clang, and LLVM's symbolizer for readable reports:
# the release's default LLVM (14 on Debian 12, 19 on Debian 13), through its unversioned names;
# dpkg-dev and the archive's keys for libjpeg-turbo's source, which scripts/build-deps.sh fuzz
# builds with the fuzzer's instrumentation.
fuzz=(clang libclang-rt-dev llvm dpkg-dev debian-archive-keyring)
# Google Benchmark, and the probe's Xlib and XTest headers and Xvfb.
bench=(libbenchmark-dev libx11-dev libxtst-dev xvfb)
# The Debian package: dpkg-shlibdeps works out its dependencies, from the libraries that file(1)
# finds among what is packed; its test installs it in a fresh root of this release (debootstrap,
# the archive's keys, wget for the mirror's Release date), checks it with lintian and the
# desktop-entry and AppStream validators, and reads its first frame with python3 and Xlib.
# scripts/test-debian.sh needs the same fresh roots.
deb=(dpkg-dev file debootstrap debian-archive-keyring wget lintian desktop-file-utils appstream
  xvfb python3 libx11-6)
# The browser build and its tests: Emscripten (it brings clang, lld and binaryen) and node to
# run it, dpkg-dev for apt-get source of libjpeg-turbo (scripts/build-deps.sh web), pkg-config
# to find it, Debian's Chromium and Firefox ESR for the tests, which puppeteer-core
# from npm drives (tests/web/package.json), WebKitGTK's WebDriver (its MiniBrowser comes with
# the library) and Xvfb for it, since MiniBrowser has no headless mode, driven by
# selenium-webdriver from npm, and python3 to serve the site (scripts/serve-web.sh).
web=(cmake make pkg-config dpkg-dev emscripten nodejs chromium firefox-esr webkit2gtk-driver xvfb
  python3)
# A Node.js from elsewhere (NodeSource) brings an npm of its own, which Debian's would conflict with.
command -v npm >/dev/null || web+=(npm)
# Static SDL3 for Linux, built by scripts/build-deps.sh desktop from a pinned Debian source where
# the release has no libsdl3-dev of 3.4 or later (Debian 12 and 13): the headers of the X11 and
# Wayland libraries it links, EGL and OpenGL for its renderer, wayland-scanner (libwayland-dev),
# dpkg-dev to unpack the source and apply the patches, and the archive's keys (for libjpeg-turbo's
# source, which the Windows build fetches with apt-get source).
desktop=(cmake g++ make pkg-config ninja-build dpkg-dev debian-archive-keyring libx11-dev
  libxext-dev libxrandr-dev libxcursor-dev libxi-dev libxfixes-dev libxss-dev libwayland-dev
  libxkbcommon-dev libdecor-0-dev libegl-dev libgl-dev libgles-dev)
if sdl3_from_debian; then
  run+=(libsdl3-dev)
else
  run+=("${desktop[@]}")
fi
# The Windows build: MinGW-w64's C++ compiler with the win32 thread model (no pthread DLL) and
# its binutils, nasm for TurboJPEG's SIMD code, and dpkg-dev for apt-get source, which
# scripts/build-deps.sh windows builds SDL3 and libjpeg-turbo from; ninja makes those builds
# faster when it is there; NSIS makes the installer. Its tests are built for Linux (the run and
# tests groups) and run the program under 64-bit Wine on Xvfb with openbox.
windows=(g++-mingw-w64-x86-64-win32 binutils-mingw-w64-x86-64 nasm dpkg-dev pkg-config cmake
  ninja-build nsis wine wine64 openbox)

case "${1:-}" in
  run) wanted=("${run[@]}") ;;
  test) wanted=("${run[@]}" "${tests[@]}" "${displays[@]}" "${memcheck[@]}") ;;
  sanitize) wanted=("${run[@]}" "${tests[@]}" "${displays[@]}") ;;
  fuzz) wanted=("${run[@]}" "${fuzz[@]}") ;;
  bench) wanted=("${run[@]}" "${bench[@]}") ;;
  deb) wanted=("${run[@]}" "${deb[@]}") ;;
  desktop) wanted=("${desktop[@]}") ;;
  windows) wanted=("${run[@]}" "${tests[@]}" "${windows[@]}") ;;
  web) wanted=("${web[@]}") ;;
  *) echo "usage: $0 run|test|sanitize|fuzz|bench|deb|desktop|windows|web" >&2; exit 2 ;;
esac

missing=()
for package in "${wanted[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$package" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$package")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

echo "Installing the Debian packages this needs: ${missing[*]}"
sudo=()
if [ "$(id -u)" -ne 0 ]; then
  if ! command -v sudo >/dev/null; then
    echo "error: installing packages needs root or sudo; install them by hand: ${missing[*]}" >&2
    exit 1
  fi
  sudo=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
# Other installs may hold dpkg's lock for a while; wait for it rather than fail. apt-get update
# does not wait for the lists' lock, so two runs of this script (CI installs one group while
# another is installed) take turns on a lock of their own.
lock=(-o DPkg::Lock::Timeout=600)
exec 9>"${TMPDIR:-/tmp}/masked-sprite-install-deps.lock"
flock -w 900 9 || { echo "error: another scripts/install-deps.sh held its lock for 15 minutes" >&2; exit 1; }
"${sudo[@]}" apt-get "${lock[@]}" update -qq
"${sudo[@]}" apt-get "${lock[@]}" install -y -qq --no-install-recommends "${missing[@]}"
