#!/usr/bin/env bash
# Installs the Debian packages of DEBDIR (corvane and corvane-sim, made by
# scripts/package.sh) on a throw-away Debian root, as an administrator would,
# and runs Corvane there once as the service user and once as a desktop user
# of the group corvane; then removes and purges them and compares the root's
# files, users and groups with what they were before. Needs root: the root is
# entered with chroot, in mount, network and process namespaces of its own,
# so the machine running the test is left as it was.
#   tests/packaging/install-test.sh DEBDIR
# The Debian root (mmdebstrap, minbase, with what the packages depend on)
# is kept in DEBDIR/roots/KEY, KEY naming the suite, the mirror and the
# package list, so that only a changed list makes it again.
# Environment: CORVANE_DEBIAN_MIRROR (default http://deb.debian.org/debian).
set -euo pipefail

fail() {
  echo "install-test: $*" >&2
  exit 1
}

[ $# -eq 1 ] && [ -d "$1" ] || fail "usage: install-test.sh DEBDIR"
debdir=$(cd "$1" && pwd)
here=$(cd "$(dirname "${BASH_SOURCE[0]}")" && pwd)
[ "$(id -u)" -eq 0 ] || fail "needs root (mmdebstrap, chroot, namespaces)"
for tool in mmdebstrap unshare chroot ip; do
  command -v "$tool" >/dev/null 2>&1 || fail "$tool is missing (scripts/install-deps.sh installs it)"
done

debs=()
for name in corvane corvane-sim; do
  found=("$debdir/${name}"_*.deb)
  [ ${#found[@]} -eq 1 ] && [ -f "${found[0]}" ] || fail "expected one ${name}_*.deb in $debdir"
  debs+=("${found[0]}")
done

suite=bookworm
mirror=${CORVANE_DEBIAN_MIRROR:-http://deb.debian.org/debian}
# What the packages depend on (each first alternative), and what the test
# itself runs in the root: systemctl and ps.
packages=$(
  {
    for deb in "${debs[@]}"; do dpkg-deb -f "$deb" Depends | tr ',' '\n'; done
    printf '%s\n' systemd procps
  } | sed -e 's/|.*//' -e 's/(.*)//' -e 's/[[:space:]]//g' | grep -v -e '^$' -e '^corvane' | sort -u
)
key=$(printf '%s\n' "$suite" "$mirror" $packages | sha256sum | cut -c1-16)
roots="$debdir/roots"
cache="$roots/$key"

if [ ! -f "$cache/.complete" ]; then
  echo "install-test: making the Debian root $cache"
  started=$SECONDS
  # Roots of other package lists are out of date.
  rm -rf "$roots"
  mkdir -p "$roots"
  # mmdebstrap rather than debootstrap: apt fetches in parallel and unpacks
  # in one go (measured on a loaded 2-core machine: 132 s against 853 s).
  mmdebstrap --variant=minbase --include="$(echo $packages | tr ' ' ',')" \
    "$suite" "$cache.new" "$mirror" >"$roots/mmdebstrap.log" 2>&1 \
    || { tail -n 20 "$roots/mmdebstrap.log" >&2; fail "mmdebstrap failed; see $roots/mmdebstrap.log"; }
  touch "$cache.new/.complete"
  mv "$cache.new" "$cache"
  echo "install-test: the Debian root took $((SECONDS - started)) s"
fi

work="$debdir/install-root"
rm -rf "$work"
cp -a "$cache" "$work"
mkdir "$work/deb-test"
cp "${debs[@]}" "$here/install-test-inside.sh" "$work/deb-test/"

# A private /run and /dev, the root's own /proc, and no network but its own
# loopback: Corvane binds the suite's fixed ports.
status=0
unshare --mount --net --pid --fork --propagation private bash -c '
  set -e
  ip link set lo up
  mount -t proc proc "$1/proc"
  mount --rbind /dev "$1/dev"
  mount -t tmpfs -o mode=0755 tmpfs "$1/run"
  exec chroot "$1" /bin/bash /deb-test/install-test-inside.sh
' install-test "$work" || status=$?
if [ "$status" -ne 0 ]; then
  fail "failed (exit $status); the root is kept in $work"
fi
rm -rf "$work"
echo "install-test: passed"
