#!/usr/bin/env bash
# Makes DIR the data root of one survey workstation:
#   DIR/Orvalen Marine/ohyx/ohyx.db                       fresh system database from data/db
#   DIR/Orvalen Marine/ohyx/log4cplus_configureCorvane.ini
#   DIR/Orvalen Marine/ohyx/SurveyInfo.ini, .../proj4/     with --group, when missing: the default survey
#                                                         settings and projections
#   DIR/odbc/odbcinst.ini, DIR/odbc/odbc.ini              driver "SQLite3", data source OHYXDB
#   DIR/temp                                              the TEMP folder
#   DIR/env                                               shell lines that point a process at all this
#
# Usage: scripts/make-suite-folder.sh [--install-path FOLDER] [--install-sim PROGRAM] [--group GROUP] DIR
#   --install-path  folder of the suite's programs (CCU.exe, SSV.exe, HDDS.exe,
#                   OHYXhtml_server.exe ...): the token INSTALL_PATH and the
#                   program paths in the database point there. Default DIR/bin.
#   --install-sim   copies PROGRAM (the suite simulator, build/bin/corvane-sim)
#                   into that folder under the suite's program names, so that
#                   the executive starts the simulator as its CCU, web server,
#                   sound-speed process, HDDS and grid engine. Copies, not
#                   symlinks: the simulator and the process scans go by the
#                   name of the file a process runs from.
#   --group         gives DIR and everything in it to GROUP, readable and
#                   writable by the group and closed to others, with
#                   set-group-id folders so that new files join the group
#                   too: a data root shared by the members of GROUP (and the
#                   service user of that name). They run Corvane with umask
#                   0007, as corvane-session does.
# Running it again on the same DIR gives a fresh database and rewrites the
# other files; anything else in DIR is left alone.
# Environment: CORVANE_SQLITE_ODBC_DRIVER names the driver library when it is
# not where Debian's libsqliteodbc puts it.
set -euo pipefail

die() {
  echo "make-suite-folder: $*" >&2
  exit 1
}

usage="usage: make-suite-folder.sh [--install-path FOLDER] [--install-sim PROGRAM] [--group GROUP] DIR"
install_path=
install_sim=
group=
target=
while [ $# -gt 0 ]; do
  case "$1" in
    --install-path)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$usage"
      install_path=$2
      shift 2
      ;;
    --install-path=*)
      install_path=${1#--install-path=}
      [ -n "$install_path" ] || die "$usage"
      shift
      ;;
    --install-sim)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$usage"
      install_sim=$2
      shift 2
      ;;
    --install-sim=*)
      install_sim=${1#--install-sim=}
      [ -n "$install_sim" ] || die "$usage"
      shift
      ;;
    --group)
      [ $# -ge 2 ] && [ -n "$2" ] || die "$usage"
      group=$2
      shift 2
      ;;
    --group=*)
      group=${1#--group=}
      [ -n "$group" ] || die "$usage"
      shift
      ;;
    -*) die "$usage" ;;
    *)
      [ -z "$target" ] && [ -n "$1" ] || die "$usage"
      target=$1
      shift
      ;;
  esac
done
[ -n "$target" ] || die "$usage"

root=$(cd "$(dirname "${BASH_SOURCE[0]}")/.." && pwd)
data="$root/data"
# Loaded in this order: tables and views first, then the rows that fill them.
sql_files=(schema.sql demo.sql messages.sql)

command -v sqlite3 >/dev/null 2>&1 || die "sqlite3 is missing (scripts/install-deps.sh installs it)"
for f in "${sql_files[@]}"; do
  [ -f "$data/db/$f" ] || die "missing $data/db/$f"
done
[ -f "$data/log4cplus_configureCorvane.ini" ] || die "missing $data/log4cplus_configureCorvane.ini"
[ -f "$data/survey/SurveyInfo.ini" ] && [ -d "$data/survey/proj4" ] || die "missing $data/survey"
if [ -n "$group" ]; then
  getent group -- "$group" >/dev/null 2>&1 || die "--group: there is no group $group"
fi
if [ -n "$install_sim" ]; then
  [ -f "$install_sim" ] && [ -x "$install_sim" ] || die "--install-sim: $install_sim is not an executable file"
fi

find_driver() {
  if [ -n "${CORVANE_SQLITE_ODBC_DRIVER:-}" ]; then
    printf '%s\n' "$CORVANE_SQLITE_ODBC_DRIVER"
    return
  fi
  local lib
  if command -v dpkg >/dev/null 2>&1; then
    lib=$(dpkg -L libsqliteodbc 2>/dev/null | grep '/libsqlite3odbc\.so$' | head -n 1 || true)
    if [ -n "$lib" ] && [ -f "$lib" ]; then
      printf '%s\n' "$lib"
      return
    fi
  fi
  for lib in /usr/lib/*/odbc/libsqlite3odbc.so /usr/lib/odbc/libsqlite3odbc.so /usr/local/lib/libsqlite3odbc.so; do
    if [ -f "$lib" ]; then
      printf '%s\n' "$lib"
      return
    fi
  done
}
driver=$(find_driver)
[ -n "$driver" ] && [ -f "$driver" ] \
  || die "the SQLite 3 ODBC driver (libsqlite3odbc.so of package libsqliteodbc) is missing"

mkdir -p -- "$target" || die "cannot make $target"
dir=$(cd -- "$target" && pwd -P) || die "cannot enter $target"

# The ini parser of unixODBC and the database path both end at a line end.
case "$dir" in
  *$'\n'* | *$'\r'*) die "a line break in the folder name cannot go into odbc.ini" ;;
esac

if [ -z "$install_path" ]; then
  install_path="$dir/bin"
  mkdir -p -- "$install_path" || die "cannot make $install_path"
fi
case "$install_path" in
  /*) ;;
  *) install_path="$(pwd -P)/$install_path" ;;
esac
while [ "${#install_path}" -gt 1 ] && [ "${install_path%/}" != "$install_path" ]; do
  install_path=${install_path%/}
done
case "$install_path" in
  *$'\n'* | *$'\r'*) die "a line break in the install path cannot go into the database" ;;
esac

suite="$dir/Orvalen Marine/ohyx"
odbc="$dir/odbc"
temp="$dir/temp"
db="$suite/ohyx.db"
mkdir -p -- "$suite" "$odbc" "$temp" || die "cannot make the folders under $dir"

# Build aside, then rename over the old file, so a failed build leaves no half
# database behind and a reader never sees one.
fresh="$suite/.ohyx.db.new.$$"
trap 'rm -f -- "$fresh"' EXIT
rm -f -- "$fresh"
for f in "${sql_files[@]}"; do
  sqlite3 -batch -bail "$fresh" <"$data/db/$f" >/dev/null || die "loading $data/db/$f failed"
done
# The demo rows name the programs under /opt/orvalen/ohyx/bin. The path goes
# into a literal, so its quotes are doubled.
demo_bin=/opt/orvalen/ohyx/bin
literal="'${install_path//\'/\'\'}'"
sqlite3 -batch -bail "$fresh" >/dev/null <<EOF || die "setting the install path failed"
BEGIN TRANSACTION;
UPDATE varchar_values SET value = $literal
 WHERE id = (SELECT value_id FROM token_value WHERE token = 'INSTALL_PATH');
UPDATE ssv_parameters SET ssv_path = $literal || substr(ssv_path, length('$demo_bin') + 1)
 WHERE substr(ssv_path, 1, length('$demo_bin') + 1) = '$demo_bin/';
UPDATE dds_parameters SET dds_path = $literal || substr(dds_path, length('$demo_bin') + 1)
 WHERE substr(dds_path, 1, length('$demo_bin') + 1) = '$demo_bin/';
UPDATE hdds_parameters SET hdds_path = $literal || substr(hdds_path, length('$demo_bin') + 1)
 WHERE substr(hdds_path, 1, length('$demo_bin') + 1) = '$demo_bin/';
COMMIT;
EOF
rm -f -- "$db-journal" "$db-wal" "$db-shm"
mv -f -- "$fresh" "$db" || die "cannot put the database at $db"
trap - EXIT

cp -f -- "$data/log4cplus_configureCorvane.ini" "$suite/log4cplus_configureCorvane.ini" \
  || die "cannot copy the log4cplus configuration"

cat >"$odbc/odbcinst.ini" <<EOF || die "cannot write $odbc/odbcinst.ini"
[SQLite3]
Description = SQLite 3 ODBC driver
Driver = $driver
Setup = $driver
EOF

# Timeout: other suite processes hold write transactions on the file for a
# while; wait for them as the direct handle does rather than fail at once.
# NoCreat: a missing database must be an error, never a fresh empty file.
cat >"$odbc/odbc.ini" <<EOF || die "cannot write $odbc/odbc.ini"
[OHYXDB]
Description = Corvane system database
Driver = SQLite3
Database = $db
Timeout = 10000
NoCreat = 1
EOF

# Single quotes keep blanks and every other character; a quote inside is
# closed, escaped and reopened.
quote() {
  local s=$1
  printf "'%s'" "${s//\'/\'\\\'\'}"
}

{
  echo "# Environment of a Corvane process on this data root. Source it: . $(quote "$dir/env")"
  echo "export ProgramData=$(quote "$dir")"
  echo "export ODBCSYSINI=$(quote "$odbc")"
  echo "export ODBCINI=$(quote "$odbc/odbc.ini")"
  echo "export TEMP=$(quote "$temp")"
} >"$dir/env" || die "cannot write $dir/env"

# The names the executive starts (the CCU's from the demo row of
# ccu_parameters); the simulator picks its part from them. Each copy goes in
# aside and is renamed over the old one, so a copy that still runs is never
# overwritten in place.
if [ -n "$install_sim" ]; then
  mkdir -p -- "$install_path" || die "cannot make $install_path"
  for name in CCU.exe OHYXhtml_server.exe SSV.exe HDDS.exe DudaDarodu.exe; do
    aside="$install_path/.$name.new.$$"
    cp -f -- "$install_sim" "$aside" && chmod 755 -- "$aside" && mv -f -- "$aside" "$install_path/$name" \
      || { rm -f -- "$aside"; die "cannot install $install_sim as $install_path/$name"; }
  done
  echo "make-suite-folder: the simulator installed in $install_path"
fi

# Last, so that it covers every file made above, the simulator's copies in
# DIR/bin included.
if [ -n "$group" ]; then
  # The defaults Corvane would otherwise copy from its own resources at its
  # first start, private to whoever ran it: made here, they are the group's
  # like every other file. An earlier run's settings stay.
  if [ ! -e "$suite/SurveyInfo.ini" ]; then
    cp -- "$data/survey/SurveyInfo.ini" "$suite/SurveyInfo.ini" || die "cannot copy the default survey settings"
  fi
  if [ ! -e "$suite/proj4" ]; then
    mkdir -- "$suite/proj4" && cp -- "$data/survey/proj4/"* "$suite/proj4/" \
      || die "cannot copy the default projection set-ups"
  fi
  chgrp -R -- "$group" "$dir" || die "cannot give $dir to group $group"
  chmod -R g+rwX,o-rwx -- "$dir" || die "cannot open $dir to group $group"
  find "$dir" -type d -exec chmod g+s -- {} + || die "cannot make the folders of $dir set-group-id"
  echo "make-suite-folder: $dir now belongs to group $group: readable and writable by its members, closed to others;" \
    "its folders are set-group-id, so that new files join the group (run Corvane with umask 0007, as corvane-session does)"
fi

echo "make-suite-folder: $dir ready (database $db)"
