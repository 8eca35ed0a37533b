#!/usr/bin/env bash
# Runs ./test.sh, as a newcomer would, in a fresh root of a Debian release: the committed tree
# (git archive of HEAD) in a minbase root with nothing installed, where test.sh installs what
# it needs, builds and runs every test, its Xvfb and weston servers included. Other scripts of
# the tree (scripts/test-web.sh) can be named to run instead, one after the other in the same
# root; the status is the first failure's.
#
# Usage: scripts/test-debian.sh [--pristine | --prepare [--build]] [RELEASE [SCRIPT...]]   (as
#        root; RELEASE is a codename, trixie by default; SCRIPT a path in the tree, ./test.sh
#        by default)
#   --pristine only makes the pristine root of the release and caches it; runs nothing
#   --prepare  makes the root those scripts will start from and leaves it for the next run
#              with the same arguments, which takes it instead of a fresh copy; runs nothing
#   --build    with --prepare, also runs each script with --build-only in it: they install and
#              build what they need, and the next run only tests
# Installs what it needs on this machine first (scripts/install-deps.sh deb: debootstrap, ...).
# Cached in ${XDG_CACHE_HOME:-$HOME/.cache}/masked-sprite, keyed by the date of the mirror's
# Release file: the pristine root, the root with the package groups the scripts install for
# themselves (each `scripts/install-deps.sh GROUP` line of theirs) already installed, keyed by
# scripts/install-deps.sh and those groups, and the downloaded .debs. A run with all of them
# cached only unpacks a root, builds and tests. With CI set the root with the packages is not
# kept as a tarball: CI's caches start empty and are thrown away.
set -euo pipefail
cd "$(dirname "$0")/.."
source_dir=$PWD
prepare=false
build_ahead=false
pristine_only=false
if [ "${1:-}" = --pristine ]; then
  pristine_only=true
  shift
elif [ "${1:-}" = --prepare ]; then
  prepare=true
  shift
  if [ "${1:-}" = --build ]; then
    build_ahead=true
    shift
  fi
fi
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
use_archives_of "$release"
scripts/install-deps.sh deb

# The package groups the scripts install for themselves, in their order, each once.
groups=()
for script in "${scripts[@]}"; do
  [ -f "$script" ] || { echo "error: $script is not a file of the tree" >&2; exit 2; }
  while read -r group; do
    [[ " ${groups[*]} " == *" $group "* ]] || groups+=("$group")
  done < <(sed -n 's|^scripts/install-deps\.sh \([a-z]*\)$|\1|p' "$script")
done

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

# Installs the groups into the unpacked pristine root.
install_groups() {
  step "the packages of ${groups[*]:-no group}, installed once into a copy of it"
  unpack_root "$pristine"
  copy_tree
  apt_in_root update
  for group in "${groups[@]}"; do run_in_root "scripts/install-deps.sh $group"; done
}

step "the pristine root"
pristine=$(pristine_root "$release")
if $pristine_only; then
  step "cached: $pristine"
  exit 0
fi
deps_key=$({ sha256sum scripts/install-deps.sh && echo "${groups[*]}"; } | sha256sum | cut -c1-12)
stamp=$(basename "$pristine" .tar)
stamp=${stamp#"$release"-minbase-}
kind=$(IFS=-; echo "${groups[*]:-bare}")
ready=$(cached_name "$cache_dir/$release-$kind" "$stamp" "-$deps_key.tar")
[ -n "$ready" ] || ready=$cache_dir/$release-$kind-$stamp-$deps_key.tar
# A root left by --prepare for this run: the same packages, the same commit, the same scripts.
prepared=$cache_dir/prepared-$release-$kind
prepared_for="$stamp $deps_key $(git rev-parse HEAD) ${scripts[*]}"

if $prepare; then
  rm -rf --one-file-system "$prepared"
  if [ -f "$ready" ]; then
    unpack_root "$ready"
    copy_tree
  else
    install_groups
  fi
  if $build_ahead; then
    for script in "${scripts[@]}"; do
      step "$script --build-only"
      run_in_root "$script --build-only"
    done
  fi
  root_unmount
  mkdir -p "$prepared"
  mv "$root" "$prepared/root"
  echo "$prepared_for" >"$prepared/for"
  step "prepared: $prepared"
  exit 0
fi

if [ -f "$prepared/for" ] && [ "$(cat "$prepared/for")" = "$prepared_for" ]; then
  step "the root prepared for this run"
  mv "$prepared/root" "$root"
  rm -rf --one-file-system "$prepared"
  mkdir -p "$archives/partial"
  mount_root
else
  rm -rf --one-file-system "$prepared"
  if [ ! -f "$ready" ]; then
    install_groups
    if [ -z "${CI:-}" ]; then
      root_unmount
      rm -rf "$root/src" "$root/var/lib/apt/lists"/*_dists_* "$root/tmp"/*
      tar --numeric-owner -C "$root" -cf "$ready.partial" . && mv "$ready.partial" "$ready"
      rm -rf --one-file-system "$root"
    fi
  fi
  if [ -f "$ready" ]; then
    step "a fresh copy of the root with ${groups[*]:-no group}"
    unpack_root "$ready"
  fi
  copy_tree
fi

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
