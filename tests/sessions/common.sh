# Sourced by record.sh and replay.sh, inside the session's own network and
# process namespaces: the fresh workstation a session is recorded on and
# replayed on, the same both times. Needs root (the checkout) and bin (the
# built programs).
#
# A session NAME.pcapng may have beside it:
#   NAME.sh    its story (record.sh) and what the workstation needs besides
#              a fresh data root, as shell functions:
#                session_setup     before Corvane starts, when recording and
#                                  when replaying (settings, helpers)
#                session_started   when recording and when replaying, once
#                                  Corvane runs and before the first datagram
#                session_story     record.sh only: the peers' part, after
#                                  Corvane runs; sentence 24 follows it
#                session_recorded  record.sh only, after Corvane ended: writes
#                                  what session_check compares with
#                session_check     replay.sh only, after Corvane ended: 0 when
#                                  what the helpers saw is as recorded (the
#                                  replayed Corvane's own capture is
#                                  $work/replay.pcapng)
#   NAME.mask  the replay's mask table for it (corvane-sim replay --mask),
#              when the built-in one does not fit.

# The session's folder: data root, per-user settings, drive C: and the
# helpers' output. Helpers started with start_helper end with it.
session_prepare() {
  work=$(mktemp -d)
  helpers=()
  corvane=
  trap session_cleanup EXIT
  bash "$root/scripts/make-suite-folder.sh" "$work/root" >/dev/null
  # shellcheck disable=SC1091
  . "$work/root/env"
  # Nothing of the machine's user or disks: the per-user settings (remote
  # operation) and drive C: (survey folders) are the session's own.
  export XDG_CONFIG_HOME="$work/config"
  export CORVANE_DRIVE_MAP="C=$work/drive-c,fixed"
  mkdir -p "$XDG_CONFIG_HOME" "$work/drive-c"
  sim="$bin/corvane-sim"
}

# Two of Corvane's timers run from its start or from the first unit list,
# not from anything a replay sends: the operator GUI's status report every
# 10 s (GUIREPORT) and the ping status held back for 10 s after the start
# (DELAYPINGING). Coarse timers fire up to half a second either way, so what
# they send falls between the story's datagrams at other places each run.
# A session calls this in session_setup to have neither: no report within
# the hour, no delay.
without_start_timers() {
  export GUIREPORT=3600 DELAYPINGING=0
}

# Corvane's start-up alerts (the suite processes it could not start) go out
# just after it runs; a session that compares alerts lets them go before its
# first datagram, both when recording and when replaying.
after_start_alerts() {
  sleep 1
}

session_cleanup() {
  if [ -n "$corvane" ]; then
    kill "$corvane" 2>/dev/null && wait "$corvane" 2>/dev/null
  fi
  local pid
  for pid in "${helpers[@]}"; do kill "$pid" 2>/dev/null || true; done
  wait 2>/dev/null || true
  rm -rf "$work"
}

# start_helper OUT ERR COMMAND...: runs a helper for the session's life.
start_helper() {
  local out=$1 err=$2
  shift 2
  "$@" >"$out" 2>"$err" &
  helpers+=($!)
}

# wait_for FILE TEXT [SECONDS]: until the text is in the file (60 s at most).
wait_for() {
  local _
  for _ in $(seq $((${3:-60} * 10))); do
    grep -qF -- "$2" "$1" 2>/dev/null && return 0
    sleep 0.1
  done
  echo "sessions: no \"$2\" in $1" >&2
  cat "$1" >&2
  return 1
}

# The session's own part, when it has one.
# session_load FILE.pcapng: $session is FILE without .pcapng, where the
# session's other files are (record.sh points it at its output afterwards).
session_load() {
  unset -f session_setup session_started session_story session_recorded session_check
  session=${1%.pcapng}
  # shellcheck disable=SC1090
  [ ! -f "$session.sh" ] || . "$session.sh"
}

session_has() { declare -F "$1" >/dev/null; }
