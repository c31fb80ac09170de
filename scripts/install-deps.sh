#!/usr/bin/env bash
# Installs every Debian package Corvane needs to build, test and run.
# Non-interactive and idempotent: when everything is there it only checks.
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config ccache lld
  clang libclang-rt-14-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  qtbase5-dev libqt5sql5-sqlite
  libace-dev
  liblog4cplus-dev
  unixodbc-dev unixodbc odbcinst libsqliteodbc
  libsqlite3-dev sqlite3
  libboost-dev libboost-system-dev
  xvfb xauth
  trayer xdotool x11-utils
  iproute2 util-linux procps
  tshark socat gnuplot-nox python3
  chromium chromium-driver
  dpkg-dev debhelper lintian mmdebstrap
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done

if [ ${#missing[@]} -eq 0 ]; then
  exit 0
fi

echo "install-deps: installing ${missing[*]}"
sudo_cmd=()
if [ "$(id -u)" -ne 0 ]; then
  sudo_cmd=(sudo)
fi
export DEBIAN_FRONTEND=noninteractive
"${sudo_cmd[@]}" apt-get update -qq
"${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends "${missing[@]}"
