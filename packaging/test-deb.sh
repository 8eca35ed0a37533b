#!/usr/bin/env bash
# Builds the Debian package and tries it in a fresh root of the Debian release it is built on
# (its dependencies are read from this machine's libraries, so only that release meets them): apt installs it with its
# dependencies from the archive, the program opens its window with the right first frame, the
# validators accept the package and its metadata, and remove and purge leave nothing behind.
#
# Usage: packaging/test-deb.sh   (as root; installs the deb group of scripts/install-deps.sh first)
# The pristine root (the release's codename from /etc/os-release) is made once with debootstrap
# and kept as a tarball in ${XDG_CACHE_HOME:-$HOME/.cache}/masked-sprite (scripts/debian-root.sh),
# with the downloaded .debs beside it; every run unpacks a fresh copy into a temporary directory
# and removes it again.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
build_dir=$source_dir/build-deb
# shellcheck source=scripts/debian-root.sh
source "$source_dir/scripts/debian-root.sh"
# shellcheck disable=SC1091 # the machine's own
release=$(. /etc/os-release && echo "${VERSION_CODENAME:-}")
[ -n "$release" ] || { echo "error: /etc/os-release names no VERSION_CODENAME" >&2; exit 2; }
title=Form1
frame_seconds=20
exit_seconds=10
started=$SECONDS

passed=0
failed=0
xvfb_pid=
program_pid=

cleanup() {
  set +e
  [ -n "$program_pid" ] && kill "$program_pid" 2>/dev/null && wait "$program_pid" 2>/dev/null
  [ -n "$xvfb_pid" ] && kill "$xvfb_pid" 2>/dev/null && wait "$xvfb_pid" 2>/dev/null
  root_cleanup
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# Runs one named check with its output in a log, which is shown when the check fails. The
# check's function runs in this shell, so that it can start processes and mount things for
# the later checks; bash ignores `set -e` there, so each step says itself when it fails.
check() {
  local name=$1
  shift
  local log=$work/check.log start=$SECONDS
  if "$@" >"$log" 2>&1; then
    passed=$((passed + 1))
    echo "PASS $name ($((SECONDS - start)) s)"
  else
    failed=$((failed + 1))
    echo "FAIL $name ($((SECONDS - start)) s)"
    sed 's/^/    /' "$log" | tail -n 40
  fi
}

summary() {
  echo "package test: $((SECONDS - started)) s"
  echo "$passed passed, $failed failed"
  [ "$failed" -eq 0 ]
}

# A check that later ones need: when it fails, the rest are not tried.
require() {
  local before=$failed
  check "$@"
  if [ "$failed" -ne "$before" ]; then
    summary
    exit 1
  fi
}

build_package() {
  if cmake --list-presets=workflow 2>/dev/null | grep -q '"deb"'; then
    cmake --workflow --preset deb || return 1
  else
    # The same as the deb workflow preset, for trees whose CMakePresets.json lacks it.
    cmake -S "$source_dir" -B "$build_dir" -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX=/usr \
      -DMASKED_SPRITE_TESTS=OFF -DMASKED_SPRITE_BENCH=OFF \
      "-DCMAKE_CXX_FLAGS=-fstack-protector-strong -D_FORTIFY_SOURCE=2 -Wformat -Werror=format-security" \
      "-DCMAKE_EXE_LINKER_FLAGS=-Wl,-z,relro,-z,now" || return 1
    cmake --build "$build_dir" -j "$(nproc)" || return 1
    (cd "$build_dir" && cpack -G DEB) || return 1
  fi
  ls "$build_dir"/masked-sprite_*_*.deb
}

make_pristine_root() { pristine=$(pristine_root "$release"); }

prepare_root() {
  unpack_root "$pristine" || return 1
  apt_in_root update
}

# Every path in the root but the pseudo file systems, /tmp and apt's and dpkg's own state.
list_root() {
  (cd "$root" && find . -xdev \( -path ./proc -o -path ./sys -o -path ./dev -o -path ./run \
    -o -path ./tmp -o -path ./var/lib/apt -o -path ./var/lib/dpkg -o -path ./var/cache/apt \
    -o -path ./var/cache/debconf -o -path ./var/cache/ldconfig -o -path ./var/log \
    -o -path ./etc/ld.so.cache \) -prune -o -print) | sort
}

# shellcheck disable=SC2016 # dpkg-query's own field syntax
status_of() { in_root dpkg-query -W -f='${Package} ${Status}\n' "$@" 2>&1 || true; }
not_installed() {
  status_of "$@"
  ! status_of "$@" | grep -q "ok installed"
}

install_package() {
  cp "$deb" "$root/tmp/" || return 1
  apt_in_root install --no-install-recommends "/tmp/$(basename "$deb")" || return 1
  status_of masked-sprite | grep "install ok installed"
}

on_path() { [ "$(in_root sh -c 'command -v masked-sprite')" = /usr/bin/masked-sprite ]; }

# The installed program answers --version with the package's own version.
answers_version() {
  local said version
  said=$(in_root masked-sprite --version) || return 1
  version=$(dpkg-deb -f "$deb" Version)
  echo "$said"
  [ "$said" = "masked-sprite $version" ]
}

start_xvfb() {
  local fd_file=$work/display i
  Xvfb -displayfd 3 -screen 0 1024x768x24 -nolisten tcp 3>"$fd_file" >"$work/xvfb.log" 2>&1 &
  xvfb_pid=$!
  for ((i = 0; i < 100; i++)); do
    [ -s "$fd_file" ] && break
    sleep 0.1
  done
  display=$(tr -d '\n' <"$fd_file")
  [ -n "$display" ] || { cat "$work/xvfb.log"; return 1; }
  # The program in the root reaches the server through its socket.
  mkdir -p "$root/tmp/.X11-unix" && touch "$root/tmp/.X11-unix/X$display" || return 1
  mount --bind "/tmp/.X11-unix/X$display" "$root/tmp/.X11-unix/X$display" || return 1
  mounts+=("$root/tmp/.X11-unix/X$display")
  echo "Xvfb on :$display"
}

first_frame() {
  in_root DISPLAY=":$display" masked-sprite 2>"$work/program.err" &
  program_pid=$!
  DISPLAY=":$display" python3 "$source_dir/packaging/check-window.py" frame "$title" \
    "$source_dir/docs/screenshot.png" "$frame_seconds"
}

closes_with_status_0() {
  local i status=0
  DISPLAY=":$display" python3 "$source_dir/packaging/check-window.py" close "$title" || return 1
  for ((i = 0; i < exit_seconds * 10; i++)); do
    kill -0 "$program_pid" 2>/dev/null || break
    sleep 0.1
  done
  wait "$program_pid" || status=$?
  program_pid=
  echo "exit status $status; stderr:"
  cat "$work/program.err"
  [ "$status" -eq 0 ] && [ ! -s "$work/program.err" ]
}

# Without a display the program must stop with status 1 and one line saying why.
fails_without_display() {
  local status=0
  in_root masked-sprite 2>"$work/program.err" || status=$?
  echo "exit status $status; stderr:"
  cat "$work/program.err"
  [ "$status" -eq 1 ] && [ "$(wc -l <"$work/program.err")" -eq 1 ] &&
    grep -q '^masked-sprite: ' "$work/program.err"
}

# The validators must have nothing to say, not even a hint.
silent() {
  local output status=0
  output=$("$@" 2>&1) || status=$?
  echo "$output"
  [ "$status" -eq 0 ] && [ -z "$output" ]
}
# The desktop entry, named after the app id as its icons and metadata are.
validate_desktop_entry() {
  local entries=("$root"/usr/share/applications/*.desktop)
  if [ "${#entries[@]}" -ne 1 ] || [ ! -f "${entries[0]}" ]; then
    echo "expected one desktop entry: ${entries[*]}"
    return 1
  fi
  echo "${entries[0]#"$root"}"
  silent desktop-file-validate "${entries[0]}"
}
# appstreamcli ends with one line saying it succeeded; anything before that is a finding. The
# project has no home page yet, and AppStream 1.0 warns of its absence: that one finding is
# expected where the build was given none (MASKED_SPRITE_HOMEPAGE_URL).
validate_metainfo() {
  local metainfo=("$root"/usr/share/metainfo/*.metainfo.xml) output findings
  output=$(appstreamcli validate --pedantic --no-net "${metainfo[@]}" 2>&1) || true
  echo "$output"
  grep -qE 'Validation (was successful|failed)' <<<"$output" || return 1
  findings=$(grep -E '^[EWIP]: ' <<<"$output" || true)
  if ! grep -q '<url type="homepage">' "${metainfo[@]}"; then
    findings=$(grep -v ': url-homepage-missing$' <<<"$findings" || true)
  fi
  [ -z "$findings" ]
}
# lintian relays AppStream's findings; on Debian 13 that is 1.0's warning of the missing home
# page, expected as above where the package names none (the metainfo's own check makes sure it
# is the only one).
run_lintian() {
  local output findings
  output=$(lintian --allow-root --display-info --pedantic "$deb" 2>&1) || { echo "$output"; return 1; }
  echo "$output"
  findings=$output
  if ! dpkg-deb --fsys-tarfile "$deb" | tar -xOf - --wildcards '*.metainfo.xml' |
    grep -q '<url type="homepage">'; then
    findings=$(grep -v '^W: masked-sprite: appstream-metadata-validation-failed ' <<<"$findings" || true)
  fi
  [ -z "$findings" ]
}

# The package's own files, listed before it goes, must all be gone after it, except the
# directories that other packages still use.
package_files_gone() {
  local path left=0
  while IFS= read -r path; do
    [ "$path" = /. ] && continue
    [ -e "$root$path" ] || continue
    if [ -d "$root$path" ] && ! [ -L "$root$path" ] && grep -qxF ".$path" "$work/before.list"; then
      continue
    fi
    if [ -d "$root$path" ] && in_root dpkg-query -S "$path" >/dev/null 2>&1; then continue; fi
    echo "left behind: $path"
    left=1
  done <"$work/package.list"
  return "$left"
}

removed() {
  apt_in_root remove masked-sprite || return 1
  status_of masked-sprite
  ! status_of masked-sprite | grep -q "ok installed" || return 1
  package_files_gone
}

# The package goes back in and out with a purge this time. After it, whatever is new in the
# root since before the first install belongs to the dependencies, which stay installed.
purged() {
  install_package || return 1
  apt_in_root purge masked-sprite || return 1
  if in_root dpkg-query -W masked-sprite >/dev/null 2>&1; then
    echo "dpkg still knows masked-sprite"
    return 1
  fi
  package_files_gone || return 1
  list_root >"$work/after.list" || return 1
  # Packages name their libraries under /lib, which is /usr/lib in a merged /usr; the start
  # links in /etc/rc?.d are made by the dependencies' maintainer scripts (x11-common's).
  cat "$root"/var/lib/dpkg/info/*.list | sed -E 's|^|.|; p; s#^\./(bin|sbin|lib[^/]*)/#./usr/\1/#' |
    sort -u >"$work/owned.list"
  comm -13 "$work/before.list" "$work/after.list" | comm -23 - "$work/owned.list" |
    grep -Ev '^\./etc/rc[0-6S]\.d/' >"$work/stray.list"
  if [ -s "$work/stray.list" ]; then
    echo "files in the root that no installed package owns:"
    cat "$work/stray.list"
    return 1
  fi
  echo "$(comm -13 "$work/before.list" "$work/after.list" | wc -l) new paths, all the dependencies' own"
}

# The package's maintainer is whoever builds it (cmake/Packaging.cmake); a run that names no one
# signs the package it tests, and throws away, as the test, at a reserved domain that can never
# be mistaken for an address.
if [ -z "${DEBEMAIL:-}" ]; then
  export DEBFULLNAME="masked-sprite package test" DEBEMAIL=package-test@masked-sprite.invalid
fi

new_work deb
use_archives_of "$release"
"$source_dir/scripts/install-deps.sh" deb

require "the package builds" build_package
debs=("$build_dir"/masked-sprite_*_*.deb)
deb=${debs[0]}
check "lintian --pedantic has nothing to say" run_lintian
require "a pristine $release root is at hand" make_pristine_root
require "a fresh copy of it is ready" prepare_root
list_root >"$work/before.list"
# The libraries the package depends on that a minimal root lacks (SDL3 on Debian 13, libdecor
# where SDL3 is linked in, TurboJPEG), whichever versions the release has.
mapfile -t libraries < <(dpkg-deb -f "$deb" Depends | tr ',' '\n' |
  sed -nE 's/^ *(libsdl[^ ]*|libdecor[^ ]*|libturbojpeg[^ ]*).*/\1/p')
check "${libraries[*]:-SDL and TurboJPEG} are not in the pristine root" not_installed \
  "${libraries[@]:-libturbojpeg0}"
require "apt-get installs the package with its dependencies" install_package
in_root dpkg-query -L masked-sprite >"$work/package.list"
check "masked-sprite is on the PATH" on_path
check "masked-sprite --version names the package's version" answers_version
check "desktop-file-validate has nothing to say of the desktop entry" validate_desktop_entry
check "appstreamcli validate --pedantic has nothing to say of the metainfo" validate_metainfo
require "Xvfb is running" start_xvfb
check "the window's first frame is docs/screenshot.png" first_frame
check "closing the window ends the program with status 0" closes_with_status_0
check "without a display it exits with status 1 and one line" fails_without_display
check "apt-get remove removes every file of the package" removed
check "apt-get purge leaves nothing of the package behind" purged
summary
