#!/usr/bin/env bash
# Configures and builds Corvane. Programs land in build/bin/.
#   scripts/build.sh              ordinary build into build/ (the system compiler)
#   scripts/build.sh --sanitize   address and undefined-behaviour sanitizers, into
#                                 build-sanitize/; with clang when it is installed,
#                                 and then the fuzz targets of fuzz/ as well
# ccache is the compiler launcher and lld the linker when they are installed.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

dir="$root/build"
flags=()
sanitize=0
for arg in "$@"; do
  case "$arg" in
    --sanitize) sanitize=1 ;;
    *) echo "build.sh: unknown argument $arg" >&2; exit 2 ;;
  esac
done

if [ "$sanitize" = 1 ]; then
  dir="$root/build-sanitize"
  flags+=(-DCORVANE_SANITIZE=ON)
  # clang gives the sanitizer build libFuzzer too, so the fuzz targets need no
  # build of their own.
  if command -v clang >/dev/null 2>&1 && command -v clang++ >/dev/null 2>&1; then
    flags+=(-DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++)
  fi
fi

# lld links a test program in a third of the time the default linker takes,
# and a build links some sixty programs.
if command -v ld.lld >/dev/null 2>&1; then
  flags+=(-DCMAKE_EXE_LINKER_FLAGS=-fuse-ld=lld -DCMAKE_SHARED_LINKER_FLAGS=-fuse-ld=lld
    -DCMAKE_MODULE_LINKER_FLAGS=-fuse-ld=lld)
fi

generator=()
if command -v ninja >/dev/null 2>&1; then
  generator=(-G Ninja)
fi
if command -v ccache >/dev/null 2>&1; then
  flags+=(-DCMAKE_C_COMPILER_LAUNCHER=ccache -DCMAKE_CXX_COMPILER_LAUNCHER=ccache)
  # One cache for every build folder of this tree, precompiled headers included.
  export CCACHE_NOHASHDIR=1
  export CCACHE_BASEDIR="$root"
  export CCACHE_SLOPPINESS="${CCACHE_SLOPPINESS:-pch_defines,time_macros,include_file_mtime,include_file_ctime}"
fi

# A folder configured for another compiler cannot be switched in place.
want=$(printf '%s\n' "${flags[@]}" | sed -n 's/^-DCMAKE_CXX_COMPILER=//p')
if [ -f "$dir/CMakeCache.txt" ]; then
  have=$(sed -n 's/^CMAKE_CXX_COMPILER:[A-Z]*=//p' "$dir/CMakeCache.txt")
  if [ -n "$want" ] && [ "$(basename "$have")" != "$want" ]; then
    echo "build.sh: $dir was configured with $have; configuring it afresh for $want"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
fi
# A configure step that failed half-way leaves a cache but no build files;
# configure again rather than fail on the missing build.ninja every time. A
# cache made for another generator cannot be reused either.
if [ -f "$dir/CMakeCache.txt" ]; then
  have_generator=$(sed -n 's/^CMAKE_GENERATOR:INTERNAL=//p' "$dir/CMakeCache.txt")
  want_generator="Unix Makefiles"
  [ ${#generator[@]} -gt 0 ] && want_generator=Ninja
  if [ "$have_generator" != "$want_generator" ]; then
    echo "build.sh: $dir was configured for $have_generator; configuring it afresh for $want_generator"
    rm -rf "$dir/CMakeCache.txt" "$dir/CMakeFiles"
  fi
fi
if [ ! -f "$dir/CMakeCache.txt" ] || { [ ! -f "$dir/build.ninja" ] && [ ! -f "$dir/Makefile" ]; }; then
  cmake -S "$root" -B "$dir" "${generator[@]}" "${flags[@]}"
fi
cmake --build "$dir" --parallel "$(nproc)"
