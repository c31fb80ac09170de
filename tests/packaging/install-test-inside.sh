#!/bin/bash
# The install test's steps inside the throw-away root (install-test.sh starts
# it with chroot): install, run Corvane as the service user and as a desktop
# user of the group, remove, purge, and compare.
set -euo pipefail
export PATH=/usr/sbin:/usr/bin:/sbin:/bin LC_ALL=C.UTF-8
cd /deb-test

root=/var/lib/corvane
suite="$root/Orvalen Marine/ohyx"

fail() {
  echo "install-test: $*" >&2
  exit 1
}

step() {
  echo "install-test: $*"
}

# Every file of the root that a package could leave behind. Not /home: what
# Corvane keeps in a desktop user's home is the user's, which no purge takes.
listing() {
  find / -xdev \( -path /proc -o -path /dev -o -path /sys -o -path /run -o -path /deb-test -o -path /home \
    -o -path /var/lib/dpkg -o -path /var/log -o -path /var/cache/debconf -o -path /var/cache/ldconfig \) -prune \
    -o -printf '%p %u:%g %m\n' | sort
}

# The group's data root as the package and corvane-make-suite-folder leave
# it: everything the group's, read- and writable by it, closed to others,
# folders set-group-id.
expect_shared_root() {
  local stray
  stray=$(find "$root" \( ! -group corvane -o ! -perm -g=rw -o -perm /o=rwx \
    -o \( -type d ! -perm -g+xs \) \) -printf '%p %u:%g %m\n')
  [ -z "$stray" ] || fail "$1: not shared with the group corvane: $stray"
}

# Runs corvane-session as USER (ARGS after it) until Corvane is running, then
# ends it with SIGTERM; its output is in run-USER.txt.
run_corvane() {
  local user=$1 runtime=$2
  shift 2
  local out="/deb-test/run-$user.txt" pid status
  : >"$out"
  env -i PATH="$PATH" LC_ALL=C.UTF-8 HOME="$(getent passwd "$user" | cut -d: -f6)" USER="$user" LOGNAME="$user" \
    QT_QPA_PLATFORM=offscreen XDG_RUNTIME_DIR="$runtime" \
    setpriv --reuid="$user" --regid="$(id -g "$user")" --init-groups \
    sh -c 'cd /etc/corvane && exec corvane-session "$@"' corvane-session "$@" >"$out" 2>&1 &
  pid=$!
  # Corvane's last start-up line, or its end; the bound only keeps a hung
  # start from hanging the test.
  for _ in $(seq 1200); do
    grep -q 'CorvaneGUI running' "$out" && break
    kill -0 "$pid" 2>/dev/null || break
    sleep 0.1
  done
  grep -q 'CorvaneGUI running' "$out" || { cat "$out" >&2; fail "$user: Corvane did not start"; }
  kill -TERM "$pid"
  status=0
  wait "$pid" || status=$?
  [ "$status" -eq 0 ] || { cat "$out" >&2; fail "$user: Corvane ended with $status after SIGTERM"; }
  # The suite programs it started end with it or are ended here, by their
  # ids (this is the test's own process namespace), so that the next run
  # gets the suite's ports.
  for child in $(ps -u "$user" -o pid=); do kill -TERM "$child" 2>/dev/null || true; done
  for child in $(ps -u "$user" -o pid=); do timeout 30 tail --pid="$child" -f /dev/null || true; done
  if grep -n -i -e 'readonly database' -e 'permission denied' -e 'cannot open' "$out"; then
    fail "$user: Corvane could not write its files"
  fi
  grep -q 'CCU spawned OK.' "$out" || { cat "$out" >&2; fail "$user: the CCU was not started"; }
}

# Who sits at the workstation: an ordinary user, not yet in any group of
# Corvane's.
useradd --create-home --shell /bin/bash surveyor
listing >before.txt
getent passwd >passwd-before.txt
getent group >group-before.txt

step "installing"
dpkg -i corvane_*.deb corvane-sim_*.deb >install.txt 2>&1 || { cat install.txt >&2; fail "dpkg -i failed"; }

entry=$(getent passwd corvane) || fail "no user corvane"
uid=$(echo "$entry" | cut -d: -f3)
[ "$uid" -lt 1000 ] || fail "corvane is not a system user: $entry"
[ "$(echo "$entry" | cut -d: -f6)" = "$root" ] || fail "corvane's home is not $root: $entry"
[ "$(stat -c '%U:%G %a' "$root")" = "corvane:corvane 2770" ] || fail "$root is $(stat -c '%U:%G %a' "$root")"
[ -f "$suite/ohyx.db" ] || fail "the package made no database"
expect_shared_root "after the installation"
[ -L /etc/systemd/system/multi-user.target.wants/corvane.service ] || fail "the service is not enabled"
systemctl --quiet is-enabled corvane.service || fail "systemctl does not see the service enabled"
[ -z "$(find /tmp -mindepth 1)" ] || fail "the installation left files in /tmp: $(find /tmp -mindepth 1)"

step "a user outside the group is told so, and nothing starts"
status=0
out=$(setpriv --reuid=surveyor --regid="$(id -g surveyor)" --init-groups env -i PATH="$PATH" corvane-session 2>&1) \
  || status=$?
[ "$status" -eq 1 ] && [ "$(printf '%s\n' "$out" | wc -l)" -eq 1 ] \
  && printf '%s' "$out" | grep -q "closed to surveyor" || fail "outside the group: exit $status, said: $out"

adduser --quiet surveyor corvane

step "at login, the enabled service is the workstation's executive"
status=0
# Bounded: a Corvane started here by mistake would otherwise run on.
out=$(setpriv --reuid=surveyor --regid="$(id -g surveyor)" --init-groups env -i PATH="$PATH" QT_QPA_PLATFORM=offscreen \
  timeout 120 corvane-session --at-login 2>&1) || status=$?
[ "$status" -eq 0 ] && printf '%s' "$out" | grep -q "service" || fail "at login with the service: exit $status, said: $out"
[ ! -e "$root/temp/Corvane.log" ] || fail "at login with the service, Corvane started all the same"

step "the data root made afresh, with the simulator as the suite"
corvane-make-suite-folder --install-sim /usr/bin/corvane-sim "$root" >make.txt 2>&1 || { cat make.txt >&2; fail "corvane-make-suite-folder failed"; }
grep -q "now belongs to group corvane" make.txt || { cat make.txt >&2; fail "corvane-make-suite-folder did not say what it did"; }
expect_shared_root "after corvane-make-suite-folder"

step "Corvane as the service runs it"
mkdir -m 0700 /run/corvane && chown corvane:corvane /run/corvane
run_corvane corvane /run/corvane -noconsole
[ -f "$suite/SurveyInfo.ini" ] || fail "the service wrote no SurveyInfo.ini"
[ "$(grep -c 'Start CORVANEGUI' "$root/temp/Corvane.log")" -eq 1 ] || fail "the service's log is missing"
expect_shared_root "after the service's run"

step "Corvane as a desktop user of the group starts it at login"
systemctl --quiet disable corvane.service
desk_runtime=/run/user/$(id -u surveyor)
mkdir -p -m 0700 "$desk_runtime" && chown surveyor: "$desk_runtime"
run_corvane surveyor "$desk_runtime" --at-login
[ "$(grep -c 'Start CORVANEGUI' "$root/temp/Corvane.log")" -eq 2 ] || fail "the desktop user's run is not in the shared log"
expect_shared_root "after the desktop user's run"

step "removing and purging"
dpkg -r corvane-sim corvane >remove.txt 2>&1 || { cat remove.txt >&2; fail "dpkg -r failed"; }
[ -d "$root" ] || fail "removing (not purging) took the data root"
dpkg -P corvane-sim corvane >purge.txt 2>&1 || { cat purge.txt >&2; fail "dpkg -P failed"; }

listing >after.txt
getent passwd >passwd-after.txt
getent group >group-after.txt
diff -u before.txt after.txt || fail "the purge left the files above"
diff -u passwd-before.txt passwd-after.txt || fail "the purge left the users above"
diff -u group-before.txt group-after.txt || fail "the purge left the groups above"
step "installed, run, removed and purged without leftovers"
