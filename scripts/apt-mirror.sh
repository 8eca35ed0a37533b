# shellcheck shell=bash
# The Debian mirrors the machine's own apt sources name (sourced, not run), so that the scripts
# fetch from the archive this machine already uses rather than one written into them.
#
# apt_mirror prints the main archive's URI, apt_security_mirror the security archive's; each
# prints nothing when the sources name none. One-line and deb822 entries are both read.

# The URIs of every deb and deb-src entry in the machine's apt sources, one a line, in order.
apt_source_uris() {
  local files=() file
  [ ! -f /etc/apt/sources.list ] || files+=(/etc/apt/sources.list)
  for file in /etc/apt/sources.list.d/*.list /etc/apt/sources.list.d/*.sources; do
    [ ! -f "$file" ] || files+=("$file")
  done
  [ "${#files[@]}" -gt 0 ] || return 0
  awk '
    /^[ \t]*#/ { next }
    $1 == "deb" || $1 == "deb-src" { line = $0; sub(/\[[^]]*\]/, "", line); split(line, f); print f[2] }
    tolower($1) == "uris:" { for (i = 2; i <= NF; i++) print $i }
  ' "${files[@]}"
}

# The first URI whose path ends in `archive` (a snapshot's date may follow it), without a
# trailing slash.
apt_archive_uri() {
  apt_source_uris | awk -v archive="$1" '
    $0 ~ ("/" archive "(/[0-9]+T[0-9]+Z)?/?$") { sub(/\/$/, ""); print; exit }
  '
}

apt_mirror() { apt_archive_uri debian; }

# The security archive the sources name; else the one beside the main archive, which is where
# Debian's mirrors and snapshots keep it.
apt_security_mirror() {
  local uri
  uri=$(apt_archive_uri debian-security)
  if [ -z "$uri" ]; then
    uri=$(apt_mirror)
    [ -z "$uri" ] || uri=$(sed -E 's#/debian(/[0-9]+T[0-9]+Z)?$#/debian-security\1#' <<<"$uri")
  fi
  [ -z "$uri" ] || echo "$uri"
}
