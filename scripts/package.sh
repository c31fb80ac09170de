#!/usr/bin/env bash
# Builds the Debian packages corvane and corvane-sim from debian/ with
# dpkg-buildpackage, into build/deb/, and checks them with lintian (no error,
# no warning). With --test it then installs, runs, removes and purges them on
# a throw-away Debian root (tests/packaging/install-test.sh).
#   scripts/package.sh [--test]
# The build runs on a copy of the tracked (and new, not ignored) files in
# build/deb/corvane, so the tree stays clean and the .debs do not land beside it;
# it shares the ordinary build's ccache. Each stage's time is printed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

test=0
for arg in "$@"; do
  case "$arg" in
    --test) test=1 ;;
    *) echo "package.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

out="$root/build/deb"
src="$out/corvane"
stage_start=$SECONDS
stage() {
  echo "package.sh: $1 took $((SECONDS - stage_start)) s"
  stage_start=$SECONDS
}

mkdir -p "$out"
rm -rf "$src" "$out"/*.deb "$out"/*.ddeb "$out"/*.buildinfo "$out"/*.changes
mkdir -p "$src"
(cd "$root" && git ls-files -z --cached --others --exclude-standard \
  | while IFS= read -r -d '' f; do [ -e "$f" ] && printf '%s\0' "$f"; done \
  | tar --null -T - -cf -) | tar -xf - -C "$src"

if command -v ccache >/dev/null 2>&1; then
  # debhelper gives the build a HOME of its own: name the cache folder the
  # ordinary build uses, and match its settings (scripts/build.sh).
  CCACHE_DIR=${CCACHE_DIR:-$(ccache -k cache_dir)}
  export CCACHE_DIR
  export CCACHE_NOHASHDIR=1
  export CCACHE_BASEDIR="$src"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi
(cd "$src" && DEB_BUILD_OPTIONS="parallel=$(nproc) nocheck" dpkg-buildpackage -b -uc -us) >"$out/build.log" 2>&1 \
  || { tail -n 40 "$out/build.log" >&2; echo "package.sh: dpkg-buildpackage failed; see $out/build.log" >&2; exit 1; }
stage "building the packages"

debs=("$out"/corvane_*.deb "$out"/corvane-sim_*.deb)
for deb in "${debs[@]}"; do
  [ -f "$deb" ] || { echo "package.sh: $deb was not made" >&2; exit 1; }
done
lintian --fail-on error,warning --display-info "${debs[@]}"
stage "lintian"
printf 'package.sh: %s\n' "${debs[@]}"

if [ "$test" = 1 ]; then
  bash "$root/tests/packaging/install-test.sh" "$out"
  stage "install test"
fi
