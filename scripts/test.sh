#!/usr/bin/env bash
# The verdict on Corvane: installs what is missing, builds, runs every test.
# The tests run twice: on the ordinary build, case by case (then the chaos
# soak runs for three minutes while the Debian packages are built, checked and
# tried on a throw-away root and the sanitizer build is made); then on the
# sanitizer build, each test program whole with its cases shuffled, followed
# by a short run of every fuzz target (set CORVANE_SKIP_SANITIZE=1 to skip
# both while iterating).
# Each stage's time is printed at its end.
set -euo pipefail
root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)

stage_start=$SECONDS
stage() {
  echo "test.sh: $1 took $((SECONDS - stage_start)) s (total $SECONDS s)"
  stage_start=$SECONDS
}

"$root/scripts/install-deps.sh"
stage "installing dependencies"

# Most tests wait on child processes and sockets rather than compute.
jobs=$(( $(nproc) * 2 ))

"$root/scripts/build.sh"
stage "ordinary build"
ctest --test-dir "$root/build" --output-on-failure --parallel "$jobs" --timeout 300
stage "ordinary tests"

# Three minutes of the chaos soak: every kind of fault once under load, on the
# ordinary build, on a fixed seed so that CI sees one schedule (another seed:
# CORVANE_CHAOS_SEED); the work folder is kept for a failure's logs.
# The soak mostly waits on its schedule: the packages and the sanitizer build
# are made meanwhile at the lowest priority, so that the soak's processes get
# the processor whenever they want it and its load stays what it says.
rm -rf "$root/build/chaos"
CORVANE_CHAOS_SECONDS=${CORVANE_CHAOS_SECONDS:-180} CORVANE_CHAOS_SEED=${CORVANE_CHAOS_SEED:-1} \
  CORVANE_CHAOS_NO_BUILD=1 \
  CORVANE_CHAOS_OUT="$root/build/chaos" "$root/scripts/chaos.sh" >"$root/build/chaos.log" 2>&1 &
chaos_pid=$!
# Whatever fails meanwhile, the soak does not outlive this script.
trap 'kill "$chaos_pid" 2>/dev/null || true' EXIT

# The Debian packages: built with debhelper, lintian-clean, installed, run and
# purged on a throw-away Debian root (kept in build/deb/roots between runs).
nice -n 19 "$root/scripts/package.sh" --test
stage "Debian packages (beside the soak)"

sanitize=0
[ "${CORVANE_SKIP_SANITIZE:-0}" = 1 ] || sanitize=1
if [ "$sanitize" = 1 ]; then
  nice -n 19 "$root/scripts/build.sh" --sanitize
  stage "sanitizer build (beside the soak)"
fi
chaos_rc=0
wait "$chaos_pid" || chaos_rc=$?
trap - EXIT
cat "$root/build/chaos.log"
[ "$chaos_rc" = 0 ] || { echo "test.sh: the chaos soak failed ($chaos_rc)" >&2; exit "$chaos_rc"; }
stage "the rest of the chaos soak"

if [ "$sanitize" = 1 ]; then
  ASAN_OPTIONS="detect_leaks=1:abort_on_error=1" \
  LSAN_OPTIONS="suppressions=$root/tests/support/lsan.supp" \
  UBSAN_OPTIONS="print_stacktrace=1:halt_on_error=1" \
    ctest --test-dir "$root/build-sanitize" --output-on-failure --parallel "$jobs" --timeout 600
  stage "sanitizer tests"

  # The fuzz targets of the same build, each for a short budget on its seeds.
  # Alone: an input's time limit is wall-clock time, which a target starved
  # beside the tests exceeds on inputs it handles in a fraction of it.
  "$root/scripts/fuzz.sh"
  stage "fuzzing"
fi
