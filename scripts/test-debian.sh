#!/usr/bin/env bash
# Runs ./test.sh, as a newcomer would, in a fresh root of a Debian release: the committed tree
# (git archive of HEAD) in a minbase root with nothing installed, where test.sh installs what
# it needs, builds and runs every test, its Xvfb and weston servers included. Other scripts of
# the tree (scripts/test-web.sh) can be named to run instead, one after the other in the same
# root; the status is the first failure's.
#
# Usage: scripts/test-debian.sh [RELEASE [SCRIPT...]]   (as root; RELEASE is a codename,
#        trixie by default; SCRIPT a path in the tree, ./test.sh by default)
# Installs what it needs on this machine first (scripts/install-deps.sh deb: debootstrap, ...).
# Cached in ${XDG_CACHE_HOME:-$HOME/.cache}/masked-sprite, keyed by the date of the mirror's
# Release file: the pristine root, the root with the test group's packages installed (keyed
# by scripts/install-deps.sh too, since it names them) and the downloaded .debs. A run with
# all of them cached only unpacks a root, builds and tests.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
release=${1:-trixie}
shift || true
scripts=("$@")
[ ${#scripts[@]} -gt 0 ] || scripts=(./test.sh)
started=$SECONDS
# shellcheck source=scripts/debian-root.sh
source "$source_dir/scripts/debian-root.sh"
trap root_cleanup EXIT
trap 'exit 130' INT TERM
new_work "test-$release"
scripts/install-deps.sh deb

step() { echo "== $release: $* ($((SECONDS - started)) s)"; }

# The tree as committed, so that nothing of this checkout's builds or caches goes in.
copy_tree() {
  rm -rf "$root/src" && mkdir -p "$root/src" &&
    git -C "$source_dir" archive --format=tar HEAD | tar -C "$root/src" -x
}

run_in_root() {
  in_root CMAKE_BUILD_PARALLEL_LEVEL="${CMAKE_BUILD_PARALLEL_LEVEL:-$(nproc)}" \
    CTEST_PARALLEL_LEVEL="${CTEST_PARALLEL_LEVEL:-$(nproc)}" sh -c "cd /src && $1"
}

step "the pristine root"
pristine=$(pristine_root "$release")
deps_key=$(sha256sum scripts/install-deps.sh | cut -c1-12)
stamp=$(basename "$pristine" .tar)
stamp=${stamp#"$release"-minbase-}
ready=$(cached_name "$cache_dir/$release-test" "$stamp" "-$deps_key.tar")
[ -n "$ready" ] || ready=$cache_dir/$release-test-$stamp-$deps_key.tar

if [ ! -f "$ready" ]; then
  step "the test group's packages, installed once into a copy of it"
  unpack_root "$pristine"
  copy_tree
  apt_in_root update
  run_in_root "scripts/install-deps.sh test"
  root_unmount
  rm -rf "$root/src" "$root/var/lib/apt/lists"/*_dists_* "$root/tmp"/*
  tar --numeric-owner -C "$root" -cf "$ready.partial" . && mv "$ready.partial" "$ready"
  rm -rf --one-file-system "$root"
fi

step "a fresh copy of the root with the test group"
unpack_root "$ready"
copy_tree
status=0
for script in "${scripts[@]}"; do
  step "$script"
  script_status=0
  run_in_root "$script" || script_status=$?
  step "$script: status $script_status"
  [ "$status" -ne 0 ] || status=$script_status
done
step "done, status $status"
exit "$status"
