#!/usr/bin/env bash
# The verdict on Corvane: installs what is missing, builds, runs every test.
# The tests run twice: on the ordinary build, then on the sanitizer build
# (set CORVANE_SKIP_SANITIZE=1 to skip the second run while iterating).
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

"$root/scripts/install-deps.sh"

jobs=$(( $(nproc) * 2 ))

"$root/scripts/build.sh"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" --timeout 300

if [ "${CORVANE_SKIP_SANITIZE:-0}" != 1 ]; then
  "$root/scripts/build.sh" --sanitize
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs" --timeout 600
fi
