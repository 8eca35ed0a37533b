# shellcheck shell=bash
# Fresh Debian roots for the scripts that try the project on a clean machine (sourced, not run):
# a pristine root made once with debootstrap and kept as a tarball, unpacked into a temporary
# folder for each run, with the pseudo file systems mounted and removed again at the end.
#
# The sourcing script sets `work` (its temporary folder, from new_work) and `root` (the root's
# folder inside it), calls root_cleanup from its EXIT trap and may add its own mounts to `mounts`.
# Downloaded .debs are kept between runs in $cache_dir/apt-archives/<release>: a folder of each
# release's own, so that roots of two releases can install at the same time (apt locks the folder).

cache_dir=${XDG_CACHE_HOME:-$HOME/.cache}/masked-sprite
archives=
# shellcheck source=scripts/apt-mirror.sh
source "$(dirname "${BASH_SOURCE[0]}")/apt-mirror.sh"
# The machine's own Debian mirror; DEBIAN_MIRROR names another.
mirror=${DEBIAN_MIRROR:-$(apt_mirror)}
work=
root=
mounts=()

# Unmounts what was mounted, last first, and removes the work folder (with CI set, in the
# background).
root_cleanup() {
  set +e
  root_unmount
  # Never delete through a mount that is still there: it could reach the host's files.
  if [ -n "$work" ] && [ -d "$work" ]; then
    if findmnt -rn -o TARGET | grep -q "^$work"; then
      echo "error: $work still has mounts; left in place" >&2
    elif [ -n "${CI:-}" ]; then
      # CI's machine is thrown away after the run, and a root's files take up to a minute to
      # remove on two cores: the next stage does not wait for them. The removal has the idle
      # priorities and a session of its own, as CI's work made ahead has (.ci/run).
      # shellcheck disable=SC2016 # $1 is the inner shell's
      setsid chrt --idle 0 ionice -c 3 sh -c \
        'echo 19 >/proc/self/autogroup 2>/dev/null; exec rm -rf --one-file-system "$1"' \
        sh "$work" </dev/null >/dev/null 2>&1 &
    else
      rm -rf --one-file-system "$work"
    fi
  fi
}

root_unmount() {
  local i
  for ((i = ${#mounts[@]} - 1; i >= 0; i--)); do
    umount "${mounts[i]}" 2>/dev/null || umount -l "${mounts[i]}"
  done
  mounts=()
}

new_work() {
  [ "$(id -u)" -eq 0 ] || { echo "error: $0 needs root (debootstrap, chroot, mount)" >&2; exit 2; }
  [ -n "$mirror" ] || {
    echo "error: the apt sources name no Debian archive; set DEBIAN_MIRROR" >&2
    exit 2
  }
  work=$(mktemp -d "${TMPDIR:-/tmp}/masked-sprite-$1.XXXXXX")
  root=$work/root
}

# The .debs of `release` are kept in a folder of its own; call before unpack_root.
use_archives_of() {
  archives=$cache_dir/apt-archives/$1
  # The flat folder earlier versions of this script shared between releases.
  rm -f "$cache_dir/apt-archives"/*.deb "$cache_dir/apt-archives/lock"
  rm -rf "$cache_dir/apt-archives/partial"
}

# The certificate authorities this machine adds for node (a proxy's own, which npm in the root
# must trust as well), copied in by mount_root.
extra_ca=/etc/ssl/certs/masked-sprite-host-extra.pem
in_root() {
  local ca=()
  [ ! -f "$root$extra_ca" ] || ca=(NODE_EXTRA_CA_CERTS="$extra_ca")
  chroot "$root" /usr/bin/env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root \
    LANG=C.UTF-8 DEBIAN_FRONTEND=noninteractive "${ca[@]}" "$@"
}
apt_in_root() { in_root apt-get -y -q -o APT::Sandbox::User=root "$@"; }

bind() {
  mkdir -p "$2" && mount --bind "$1" "$2" && mounts+=("$2")
}

# The mirror's Release file of `release` changes when the release does (a point release), so
# its date keys what is cached of the release. Prints it as YYYYMMDDTHHMM, or nothing offline.
release_stamp() {
  local date
  date=$(wget -qO- "$mirror/dists/$1/Release" 2>/dev/null | sed -n 's/^Date: //p' | head -n 1)
  [ -n "$date" ] && date -u -d "$date" +%Y%m%dT%H%M
}

# The newest cached file matching `prefix`*`suffix` when `stamp` is empty (offline), else
# prefix-stamp-suffix; the older ones of the same prefix are removed.
cached_name() {
  local prefix=$1 stamp=$2 suffix=$3 file
  if [ -z "$stamp" ]; then
    # shellcheck disable=SC2012 # names of our own making
    ls -t "$prefix"-*"$suffix" 2>/dev/null | head -n 1
    return 0
  fi
  for file in "$prefix"-*"$suffix"; do
    [ -e "$file" ] && [ "$file" != "$prefix-$stamp$suffix" ] && rm -f "$file"
  done
  echo "$prefix-$stamp$suffix"
}

# The pristine minbase root of `release` as a tarball in the cache, made when it is missing.
# Prints the tarball's path.
pristine_root() {
  local release=$1 tarball fresh=$work/pristine
  mkdir -p "$cache_dir" || return 1
  # The unkeyed name of earlier versions of this script.
  rm -f "$cache_dir/$release-minbase.tar"
  tarball=$(cached_name "$cache_dir/$release-minbase" "$(release_stamp "$release")" .tar)
  [ -n "$tarball" ] || tarball=$cache_dir/$release-minbase-offline.tar
  if [ ! -f "$tarball" ]; then
    debootstrap --variant=minbase "$release" "$fresh" "$mirror" >&2 || return 1
    tar --numeric-owner -C "$fresh" -cf "$tarball.partial" . || return 1
    mv "$tarball.partial" "$tarball" || return 1
    rm -rf --one-file-system "$fresh"
  fi
  echo "$tarball"
}

# Unpacks `tarball` into $root and mounts what programs in it expect (/proc, /sys, /dev with
# its pts and shm, the cached .debs), with the host's name servers and the certificate
# authorities it gives node (NODE_EXTRA_CA_CERTS), if any.
unpack_root() {
  [ -n "$archives" ] || { echo "error: unpack_root before use_archives_of" >&2; return 1; }
  mkdir -p "$root" "$archives/partial" || return 1
  tar --numeric-owner -C "$root" -xpf "$1" || return 1
  # The root is thrown away at the end: dpkg need not wait for every file it writes to reach the
  # disk, which makes an install several times slower while other work writes too.
  echo force-unsafe-io >"$root/etc/dpkg/dpkg.cfg.d/masked-sprite-unsafe-io" || return 1
  mount_root
}

mount_root() {
  cp /etc/resolv.conf "$root/etc/resolv.conf" || return 1
  if [ -n "${NODE_EXTRA_CA_CERTS:-}" ] && [ -r "$NODE_EXTRA_CA_CERTS" ]; then
    mkdir -p "$root/etc/ssl/certs" && cp "$NODE_EXTRA_CA_CERTS" "$root$extra_ca" || return 1
  fi
  mount -t proc proc "$root/proc" || return 1
  mounts+=("$root/proc")
  bind /sys "$root/sys" || return 1
  bind /dev "$root/dev" || return 1
  bind /dev/pts "$root/dev/pts" || return 1
  bind /dev/shm "$root/dev/shm" || return 1
  bind "$archives" "$root/var/cache/apt/archives"
}
