#!/usr/bin/env bash
# Configures and builds Corvane. Programs land in build/bin/.
#   scripts/build.sh              ordinary build into build/
#   scripts/build.sh --sanitize   address and undefined-behaviour sanitizers, into build-sanitize/
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

dir="$root/build"
flags=()
for arg in "$@"; do
  case "$arg" in
    --sanitize) dir="$root/build-sanitize"; flags+=(-DCORVANE_SANITIZE=ON) ;;
    *) echo "build.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
if [ ! -f "$dir/CMakeCache.txt" ]; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "${flags[@]}"
fi
cmake --build "$dir" --parallel "$(nproc)"
