#!/bin/sh
# Runs a command in network and process namespaces of its own, loopback up:
#   netns-run.sh COMMAND [ARGS...]
# so that tests which start the real program on its fixed ports run side by
# side without clashing, and its process scans see only the test's processes.
# The exit code is the command's. Killing this script's process kills every
# process in the namespace. Needs root (CI runs as root).
set -eu

# ip and unshare may live in sbin, which a test runner's PATH can lack; the
# command's own PATH is left as it was given.
tool() {
    command -v "$1" 2>/dev/null || for dir in /usr/sbin /sbin /usr/bin /bin; do
        if [ -x "$dir/$1" ]; then echo "$dir/$1"; return 0; fi
    done
}

if [ "${1:-}" = "--inside-netns" ]; then
    shift
    if ! "$(tool ip)" link set lo up; then
        echo "netns-run.sh: cannot bring loopback up" >&2
        exit 125
    fi
    exec "$@"
fi

if [ $# -eq 0 ]; then
    echo "usage: netns-run.sh COMMAND [ARGS...]" >&2
    exit 2
fi

exec "$(tool unshare)" --net --pid --fork --mount-proc --kill-child -- "$0" --inside-netns "$@"
