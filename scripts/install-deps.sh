#!/usr/bin/env bash
# Installs the Debian 12 packages that building, running and testing need.
# Only packages that are missing are installed; apt-get runs as root, or through sudo.
set -euo pipefail

packages=(
  build-essential cmake pkg-config clang libclang-rt-14-dev
  qt6-base-dev qt6-charts-dev qt6-svg-dev libqt6opengl6-dev libqt6svg6 qt6-qpa-plugins
  libgl-dev libxkbcommon-dev
  libsqlite3-dev sqlite3 libcurl4-openssl-dev
  # The archive on a PostgreSQL server: libpq to build; the server and psql for the tests
  # (which start their own) and the benchmark.
  libpq-dev postgresql postgresql-client
  libgtest-dev libgmock-dev libbenchmark-dev
  fonts-dejavu-core fonts-dejavu-extra
  dpkg-dev desktop-file-utils appstream shared-mime-info lintian
  time
  # The tests' own HTTP servers (SatNOGS DB and InfluxDB stand-ins) and pseudo-terminals.
  python3
  # The live link's tests run against Dire Wolf and InfluxDB 1.x; they are skipped where
  # these cannot be installed.
  direwolf influxdb curl
)

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed'; then
    missing+=("$p")
  fi
done
[ ${#missing[@]} -eq 0 ] && exit 0

as_root=()
[ "$(id -u)" -eq 0 ] || as_root=(sudo)
export DEBIAN_FRONTEND=noninteractive
"${as_root[@]}" apt-get update -q
"${as_root[@]}" apt-get install -y -q --no-install-recommends "${missing[@]}"
