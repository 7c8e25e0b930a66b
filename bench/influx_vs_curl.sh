#!/usr/bin/env bash
# Measures qav1-decode --influx-url feeding 100,000 beacons into a local influxd (Debian's
# 1.x, started here on a scratch folder and free ports) beside the least a writer must do:
# the same points, made beforehand, posted by curl in batches of 5,000 lines. The runs
# alternate (writer, curl, writer, curl, ...) so that both see the same load, each into a
# database of its own made just before. InfluxDB's ingestion is the floor here.
#   bench/influx_vs_curl.sh BUILD_DIR [WORK_DIR]
# Environment: ROUNDS (default 3), BEACONS (default 100000).
# Prints each run's wall time, the median of each side and their ratio.
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
rounds=${ROUNDS:-3}
beacons=${BEACONS:-100000}
decode=$build/cli/qav1-decode
make_capture=$build/tests/support/qav1-make-capture
kiss_server=$build/tests/support/qav1-kiss-server
here=$(cd "$(dirname "$0")" && pwd)
export LC_ALL=C.UTF-8

. "$here/../tests/cli/influxd_scratch.sh"
trap 'stop_influxd' EXIT
start_influxd

capture=$work/bench.kss
"$make_capture" "$capture" "$beacons" 3 >/dev/null
"$decode" -q --format influx -o "$work/bench.lp" "$capture"
rm -rf "$work/batches" && mkdir "$work/batches"
split -l 5000 -d -a 4 "$work/bench.lp" "$work/batches/b"

run() { curl -fs -o /dev/null -XPOST "$api/query" --data-urlencode "q=$1"; }

# seconds COMMAND...: the wall time of one run, in seconds.
seconds() {
  local start=$EPOCHREALTIME
  "$@" >/dev/null
  awk -v a="$start" -v b="$EPOCHREALTIME" 'BEGIN { printf "%.3f\n", b - a }'
}

post_batches() {
  local batch
  for batch in "$work"/batches/b*; do
    curl -fs -o /dev/null -XPOST "$api/write?db=$1" --data-binary "@$batch"
  done
}

: >"$work/writer.times"
: >"$work/curl.times"
for round in $(seq "$rounds"); do
  run "CREATE DATABASE w$round"
  run "CREATE DATABASE c$round"
  rm -f "$work/bench.influx-queue"
  w=$(seconds "$decode" -q --influx-url "$api/write?db=w$round" "$capture")
  c=$(seconds post_batches "c$round")
  echo "round $round: writer $w s, curl $c s"
  echo "$w" >>"$work/writer.times"
  echo "$c" >>"$work/curl.times"
  run "DROP DATABASE w$round"
  run "DROP DATABASE c$round"
done
# The median of the numbers in FILE; of an even count, the mean of the middle two.
median() { sort -n "$1" | awk '{ v[NR] = $1 } END { printf "%.3f\n", (v[int((NR + 1) / 2)] + v[int(NR / 2) + 1]) / 2 }'; }
mw=$(median "$work/writer.times")
mc=$(median "$work/curl.times")
echo "median: writer $mw s, curl $mc s, ratio $(awk -v a="$mw" -v b="$mc" 'BEGIN { printf "%.2f", a / b }')"
