#!/usr/bin/env bash
# scripts/build.sh on a tiny project whose first configure fails half-way
# (leaving a cache but no build files): once the cause is gone, the next run
# configures again and builds instead of failing on the missing build file.
set -euo pipefail
source_dir=${1:?usage: build-script-recovers.sh SOURCE_DIR}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

mkdir -p "$work/scripts"
cp "$source_dir/scripts/build.sh" "$work/scripts/build.sh"
cat >"$work/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.18)
project(Recovers NONE)
if(NOT EXISTS "${CMAKE_SOURCE_DIR}/ready")
  message(FATAL_ERROR "not ready yet")
endif()
add_custom_target(built ALL COMMAND ${CMAKE_COMMAND} -E touch "${CMAKE_BINARY_DIR}/built")
CMAKE

if bash "$work/scripts/build.sh" >"$work/first.log" 2>&1; then
  echo "FAIL: the first build should have failed"; cat "$work/first.log"; exit 1
fi
[ -f "$work/build/CMakeCache.txt" ] || { echo "FAIL: the failed configure left no cache to recover from"; exit 1; }

touch "$work/ready"
if ! bash "$work/scripts/build.sh" >"$work/second.log" 2>&1; then
  echo "FAIL: the build after the cause was gone failed:"; cat "$work/second.log"; exit 1
fi
[ -f "$work/build/built" ] || { echo "FAIL: nothing was built"; exit 1; }
echo "build.sh recovered from a half-failed configure"
