#!/usr/bin/env bash
# Peak resident memory of qav1-decode, end to end (capture read, each record's line written
# as soon as it is decoded, export next to the capture), on generated captures of 1,000,
# 100,000 and 1,000,000 beacon frames, on a 1 GiB mixed capture (about 60% of its bytes in
# beacon frames with random telemetry) and on two 1 GiB captures that hold no beacon frame
# at all: one without any FEND (a single skip through the whole file) and one of FENDs
# only (one empty frame every two bytes). Neither the records nor the capture are kept:
# peak memory must stay the same whatever the capture's size.
#
#   bench/memory/peak_rss.sh [BUILD_DIR]
#
# BUILD_DIR (default build-release) is configured as a Release build and qav1-decode and
# qav1-make-capture are built there when missing. The captures are made in a scratch folder
# under ${TMPDIR:-/tmp} (about 2.3 GB at the peak) and deleted afterwards.
set -euo pipefail
cd "$(dirname "$0")/../.."
build=${1:-build-release}

if [ ! -x /usr/bin/time ]; then
  echo "peak_rss.sh: /usr/bin/time is missing; scripts/install-deps.sh installs it" >&2
  exit 1
fi
if [ ! -x "$build/cli/qav1-decode" ] || [ ! -x "$build/tests/support/qav1-make-capture" ]; then
  cmake -S . -B "$build" -DCMAKE_BUILD_TYPE=Release -DQAV1_BUILD_BENCHMARKS=OFF >/dev/null
  cmake --build "$build" -j2 --target qav1-decode qav1-make-capture >/dev/null
fi
decode=$(realpath "$build/cli/qav1-decode")
make_capture=$(realpath "$build/tests/support/qav1-make-capture")

work=$(mktemp -d "${TMPDIR:-/tmp}/qav1-peak-rss.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8

# measure NAME: runs qav1-decode on $work/NAME.kss and prints one row of the table.
measure() {
  local name=$1 capture="$work/$1.kss"
  local size summary
  size=$(stat -c %s "$capture")
  /usr/bin/time -f '%M %e' -o "$work/time.txt" "$decode" "$capture" >"$work/summary.txt"
  summary=$(sed "s|$work/||g" "$work/summary.txt")
  read -r peak_kib seconds <"$work/time.txt"
  local records
  records=$(sed -n 's/.* \([0-9]*\) beacon frames decoded.*/\1/p' "$work/summary.txt")
  printf '%-14s %11s %10s %12s %9s  %s\n' "$name" "$((size / 1048576)) MiB" "$records" \
    "$((peak_kib / 1024)) MiB" "${seconds}s" "$summary"
  rm -f "$capture" "$work/$name.csv"
}

printf '%-14s %11s %10s %12s %9s  %s\n' capture size records "peak RSS" wall summary
for beacons in 1000 100000 1000000; do
  "$make_capture" "$work/beacons-$beacons.kss" "$beacons" 1 >/dev/null
  measure "beacons-$beacons"
done

"$make_capture" --mixed "$work/mixed-1g.kss" 1024 1 >/dev/null
measure mixed-1g

# 1 GiB of one byte: 0x11 gives no FEND anywhere, 0xC0 nothing but FENDs.
head -c 1073741824 /dev/zero | tr '\000' '\021' >"$work/no-fend-1g.kss"
measure no-fend-1g
head -c 1073741824 /dev/zero | tr '\000' '\300' >"$work/only-fend-1g.kss"
measure only-fend-1g
