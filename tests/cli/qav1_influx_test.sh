#!/usr/bin/env bash
# qav1-decode --format influx into InfluxDB 1.x (Debian's influxdb package), started here on
# a scratch folder and free ports: a pass written twice is one point per beacon; beacons at
# the same second of the satellite clock, of one reset or two, are one point each; random
# telemetry never changes a field's type. Skipped (status 77) where influxd is not installed.
#   qav1_influx_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE QAV1_KISS_SERVER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
decode=$1
make_capture=$2
kiss_server=$3
for tool in influxd curl; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages influxdb and curl; scripts/install-deps.sh installs them)"
    exit 77
  fi
done
. "$(dirname "$0")/../support/test_preamble.sh"
at_exit stop_influxd

. "$here/influxd_scratch.sh"
start_influxd

# query DATABASE STATEMENT: the JSON answer.
query() { curl -fsG "$api/query" --data-urlencode "db=$1" --data-urlencode "q=$2"; }
# write DATABASE: line protocol from standard input; the HTTP status.
write() { curl -s -o write.answer -w '%{http_code}' -XPOST "$api/write?db=$1" --data-binary @-; }

# Random telemetry has satellite times from 1901 to 2038: shards of 160 years keep it in one
# or two, where a week's shards would be thousands.
for database in pass identity "mixed WITH SHARD DURATION 8400w"; do
  curl -fs -o /dev/null -XPOST "$api/query" --data-urlencode "q=CREATE DATABASE $database" || fail "CREATE DATABASE $database"
done

# 1. A pass of 30 beacons, written twice: 30 points. The generator gives beacon k (from 0)
# the PTB clock 412800 + 30 k and the reset count 7: the PTB clocks add up to
# 30 × 412800 + 30 × (0 + 1 + ... + 29) = 12384000 + 13050 = 12397050.
"$make_capture" pass.kss 30 11 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
for attempt in 1 2; do
  status=$("$decode" -q --format influx -o - pass.kss | write pass)
  [ "$status" = 204 ] || fail "write $attempt of the pass: HTTP $status $(cat write.answer)"
done
answer=$(query pass 'SELECT count(ptb_rtc_time), sum(ptb_rtc_time), sum(resetcount) FROM qav1')
echo "$answer" | grep -qF '"values":[["1970-01-01T00:00:00Z",30,12397050,210]]' || fail "pass written twice: $answer"
answer=$(query pass 'SHOW SERIES')
echo "$answer" | grep -qF '"values":[["qav1,reset=7"]]' || fail "series of the pass: $answer"

# 2. Beacons at the same second of the satellite clock, 2010-01-01T13:23:12Z
# (1262352192 = 0x4B3DF740): one with reset count 7 and PTB clock 100, one with 8 and 200,
# and one more with 7 and 400 (a clock that stood still): three points, written twice. The
# frames: type 00, "QAV-1" and "CQ", slots 16..28 zero, the three clocks little-endian at
# 29, 33 and 37, and zeros to slot 252.
# beacon PTB RESET: the clocks' four bytes each, as printf escapes.
beacon() {
  printf '\300\000\242\202\254\100\100\100\142\206\242\100\100\100\100\140'
  head -c 13 /dev/zero
  printf '\100\367\075\113'"$1$2"
  head -c 212 /dev/zero
  printf '\300'
}
# 400 = 0x190: the PTB clock's bytes are 90 01 00 00.
{ beacon '\144\0\0\0' '\007\0\0\0'; beacon '\310\0\0\0' '\010\0\0\0'; beacon '\220\001\0\0' '\007\0\0\0'; } >resets.kss
for attempt in 1 2; do
  status=$("$decode" -q --format influx -o - resets.kss | write identity)
  [ "$status" = 204 ] || fail "write $attempt of the beacons: HTTP $status $(cat write.answer)"
done
answer=$(query identity 'SELECT count(ptb_rtc_time), sum(ptb_rtc_time) FROM qav1 WHERE time >= 1262352192s AND time < 1262352193s')
echo "$answer" | grep -qF '"values":[["2010-01-01T13:23:12Z",3,700]]' || fail "three beacons at one second: $answer"
answer=$(query identity 'SELECT count(ptb_rtc_time) FROM qav1 WHERE reset = '"'7'"'')
echo "$answer" | grep -qF ',2]]' || fail "two beacons of reset 7 at one second: $answer"

# 3. Beacons with random telemetry after the pass, in one database: InfluxDB refuses a
# write whose field changes type, so every one of them is accepted, and the count is the
# generator's.
mixed_beacons=$("$make_capture" --mixed mixed.kss 1 5 | sed -n 's/.* bytes, \([0-9]*\) beacon frames.*/\1/p')
status=$("$decode" -q --format influx -o - pass.kss | write mixed)
[ "$status" = 204 ] || fail "write of the pass: HTTP $status $(cat write.answer)"
status=$("$decode" -q --format influx -o - mixed.kss | write mixed)
[ "$status" = 204 ] || fail "write of random telemetry: HTTP $status $(cat write.answer)"
answer=$(query mixed 'SELECT count(resetcount) FROM qav1')
echo "$answer" | grep -qF "\"values\":[[\"1970-01-01T00:00:00Z\",$((30 + mixed_beacons))]]" \
  || fail "count after random telemetry ($mixed_beacons beacons): $answer"

# 4. The README's recipe of batches through curl -f: every point of the pass is written, and
# a write that fails makes the pipeline fail.
curl -fs -o /dev/null -XPOST "$api/query" --data-urlencode "q=CREATE DATABASE recipe" || fail "CREATE DATABASE recipe"
"$decode" -q --format influx -o - pass.kss | split -l 5000 --filter \
  "curl -fsS --data-binary @- '$api/write?db=recipe&precision=ns'" || fail "the recipe's pipeline failed"
answer=$(query recipe 'SELECT count(ptb_rtc_time) FROM qav1')
echo "$answer" | grep -qF '"values":[["1970-01-01T00:00:00Z",30]]' || fail "the recipe's points: $answer"
if "$decode" -q --format influx -o - pass.kss | split -l 5000 --filter \
  "curl -fsS --data-binary @- '$api/write?db=nosuchdatabase&precision=ns'" 2>/dev/null; then
  fail "the recipe's pipeline succeeded without a database"
fi

finish "all InfluxDB checks passed"
