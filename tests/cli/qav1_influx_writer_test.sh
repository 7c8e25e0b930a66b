#!/usr/bin/env bash
# qav1-decode --influx-url (and qav1-archive export --influx-url) against Debian's influxd,
# started here on a scratch folder and free ports, and against a small server of the
# test's own that limits the body and asks for a token. Skipped (status 77) where influxd
# or curl is not installed.
#   qav1_influx_writer_test.sh QAV1_DECODE QAV1_ARCHIVE QAV1_MAKE_CAPTURE QAV1_KISS_SERVER
set -uo pipefail
here=$(cd "$(dirname "$0")" && pwd)
decode=$1
archive=$2
make_capture=$3
kiss_server=$4
for tool in influxd curl python3; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian packages influxdb, curl and python3; scripts/install-deps.sh installs them)"
    exit 77
  fi
done
. "$(dirname "$0")/../support/test_preamble.sh"
server_pid=
at_exit 'stop_influxd; [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null'
unset INFLUX_TOKEN

. "$here/influxd_scratch.sh"
start_influxd

query() { curl -fsG "$api/query" --data-urlencode "db=$1" --data-urlencode "q=$2"; }
create() { curl -fs -o /dev/null -XPOST "$api/query" --data-urlencode "q=CREATE DATABASE $1" || fail "CREATE DATABASE $1"; }
# The first row's values of a query's answer, comma-separated, without its time; empty
# when there is none.
values() {
  query "$1" "$2" | python3 -c '
import json, sys
series = json.load(sys.stdin)["results"][0].get("series")
print(",".join(repr(v) for v in series[0]["values"][0][1:]) if series else "")'
}
# The count, PTB clock sum, reset count sum and a value entry's sum of a database, as
# InfluxDB has them and as the JSON Lines of the same capture have them.
sums_in() { values "$1" 'SELECT count(ptb_rtc_time), sum(ptb_rtc_time), sum(resetcount), sum(uhf_3_3v_current) FROM qav1'; }
sums_of() {
  python3 -c '
import json, sys
rows = [json.loads(line) for line in open(sys.argv[1])]
print(",".join(repr(v) for v in (len(rows), sum(r["ptb_rtc_time"] for r in rows), sum(r["resetcount"] for r in rows),
                                  sum(r["uhf_3_3v_current"] for r in rows))))' "$1"
}
# The same sums, equal where whole and within 1e-9 (relative) for the value's sum, whose
# order of adding differs.
same_sums() {
  python3 -c '
import sys
a, b = [[float(v) for v in s.split(",")] for s in sys.argv[1:3]]
sys.exit(0 if a[:3] == b[:3] and abs(a[3] - b[3]) <= 1e-9 * max(1.0, abs(b[3])) else 1)' "$1" "$2"
}
# wait_until SECONDS COMMAND...: true once the command succeeds, polled.
wait_until() {
  local seconds=$1
  shift
  for _ in $(seq $((seconds * 10))); do
    "$@" && return 0
    sleep 0.1
  done
  return 1
}
# The lines of a queue not yet sent: those after the byte its first line names.
queued_lines() {
  python3 -c '
import sys
try:
    data = open(sys.argv[1], "rb").read()
    print(data[int(data[52:72]):].count(b"\n"))
except (OSError, ValueError):
    print(-1)' "$1"
}
received_lines_are() { [ "$(wc -l <received.lp)" = "$1" ]; }
queue_holds() { [ "$(queued_lines "$1")" = "$2" ]; }
count_above_zero() { local c; c=$(values "$1" 'SELECT count(ptb_rtc_time) FROM qav1'); [ -n "$c" ] && [ "$c" != 0 ]; }
closed_port=$("$kiss_server" --free-port)
# An empty queue: its first line only, which says it is sent up to its own end.
prefix='# qav1 points waiting for InfluxDB; sent up to byte '
empty_queue=$(printf '%s%020d' "$prefix" $((${#prefix} + 21)))

# 1. 100,000 beacons through --influx-url, with influxd stopped for 10 s once the first
# points are in and started again: every point arrives, none twice (the count and the sums
# are those of the JSON Lines), and the summary counts the retries.
"$make_capture" big.kss 100000 3 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
"$decode" -q --format jsonl -o big.jsonl big.kss || fail "JSON Lines of big.kss"
create big
"$decode" --influx-url "$api/write?db=big" big.kss >big.out 2>big.err &
decode_pid=$!
if wait_until 300 count_above_zero big; then
  stop_influxd
  sleep 10  # the outage itself
  start_influxd
else
  fail "no point of big.kss arrived: $(cat big.err)"
fi
wait "$decode_pid"
status=$?
[ "$status" = 0 ] || fail "big.kss: exit status $status: $(cat big.err)"
expected=$(sums_of big.jsonl)
got=$(sums_in big)
same_sums "$got" "$expected" || fail "big.kss: InfluxDB holds $got, the JSON Lines $expected"
grep -qE 'export written to http://127\.0\.0\.1:[0-9]+/write\?db=big \(100000 points written, [1-9][0-9]* retried, 0 refused\)$' big.out \
  || fail "big.kss summary: $(cat big.out)"
grep -qF 'does not take points now' big.err || fail "big.kss: the outage was not said: $(cat big.err)"
grep -qF 'takes points again' big.err || fail "big.kss: the end of the outage was not said: $(cat big.err)"
[ "$(cat big.influx-queue)" = "$empty_queue" ] \
  || fail "big.kss: the queue is not empty: $(head -c 200 big.influx-queue)"
echo "outage: $(cat big.out)"

# 2. The command killed while it sends, and started again on the same capture: every
# point arrives, none twice; the points the killed run left in its queue are sent first.
"$make_capture" mid.kss 20000 5 >/dev/null
"$decode" -q --format jsonl -o mid.jsonl mid.kss
create restart
"$decode" -q --influx-url "$api/write?db=restart" mid.kss 2>mid1.err &
decode_pid=$!
wait_until 300 count_above_zero restart || fail "no point of mid.kss arrived: $(cat mid1.err)"
kill -KILL "$decode_pid"
wait "$decode_pid" 2>/dev/null
left=$(queued_lines mid.influx-queue)
[ "$left" -gt 0 ] || fail "the killed run left no point in its queue"
"$decode" --influx-url "$api/write?db=restart" mid.kss >mid2.out 2>mid2.err || fail "run after the kill: $(cat mid2.err)"
grep -qF "$left points left by an earlier run in mid.influx-queue are sent first" mid2.err \
  || fail "run after the kill ($left left): $(cat mid2.err)"
expected=$(sums_of mid.jsonl)
got=$(sums_in restart)
same_sums "$got" "$expected" || fail "after the kill: InfluxDB holds $got, the JSON Lines $expected"

# 3. Points queued while InfluxDB cannot be reached survive a command killed: the next run,
# on a capture without beacons, sends them.
"$make_capture" queued.kss 300 7 >/dev/null
"$decode" -q --format jsonl -o queued.jsonl queued.kss
"$decode" -q --influx-url "http://127.0.0.1:$closed_port/write?db=queued" --influx-queue q.queue queued.kss 2>queued1.err &
decode_pid=$!
wait_until 60 queue_holds q.queue 300 || fail "the queue did not get the 300 points: $(cat queued1.err)"
kill -KILL "$decode_pid"
wait "$decode_pid" 2>/dev/null
grep -qF "Couldn't connect to server); they wait in q.queue" queued1.err || fail "unreachable InfluxDB: $(cat queued1.err)"
create queued
: >empty.kss
"$decode" -q --influx-url "$api/write?db=queued" --influx-queue q.queue empty.kss 2>queued2.err || fail "sending the queue: $(cat queued2.err)"
expected=$(sums_of queued.jsonl)
got=$(sums_in queued)
same_sums "$got" "$expected" || fail "from the queue: InfluxDB holds $got, the JSON Lines $expected"

# 4. A database that keeps 30 days: a pass stamped as it is heard (timestamp frames of
# now, as gr-satellites writes them) is kept; the same beacons without stamps, at their
# satellite clock of 2010, are refused in InfluxDB's words and counted. Heard by two
# stations, the pass is two points a beacon, one per station.
"$make_capture" pass.kss 30 11 >/dev/null
python3 - pass.kss live.kss <<'PY'
import sys, time
data = open(sys.argv[1], "rb").read()
frames = [f for f in data.split(b"\xc0") if f]
now = int(time.time() * 1000) - 3600000
out = bytearray()
for k, frame in enumerate(f for f in frames if f[:1] == b"\x00" and len(f) > 200):
    stamp = (now + 30000 * k).to_bytes(8, "big").replace(b"\xdb", b"\xdb\xdd").replace(b"\xc0", b"\xdb\xdc")
    out += b"\xc0\x09" + stamp + b"\xc0" + b"\xc0" + frame + b"\xc0"
open(sys.argv[2], "wb").write(out)
PY
create "recent WITH DURATION 30d"
"$decode" --influx-url "$api/write?db=recent" --station ST1 live.kss >live.out 2>live.err || fail "live pass: $(cat live.err)"
"$decode" -q --influx-url "$api/write?db=recent" --station ST2 live.kss 2>>live.err || fail "live pass, ST2: $(cat live.err)"
grep -qF '(30 points written, 0 retried, 0 refused)' live.out || fail "live pass summary: $(cat live.out)"
got=$(values recent 'SELECT count(ptb_rtc_time) FROM qav1')
[ "$got" = 60 ] || fail "two stations' passes: $got points, not 60"
got=$(values recent 'SELECT count(distinct(ptb_rtc_time)) FROM qav1')
[ "$got" = 30 ] || fail "two stations' passes: $got beacons, not 30"
got=$(values recent "SELECT count(ptb_rtc_time) FROM qav1 WHERE station = 'ST2'")
[ "$got" = 30 ] || fail "station ST2: $got points, not 30"
"$decode" --influx-url "$api/write?db=recent" pass.kss >old.out 2>old.err
status=$?
[ "$status" = 1 ] || fail "the pass of 2010: exit status $status"
grep -qF 'points beyond retention policy dropped=30' old.err || fail "the pass of 2010: $(cat old.err)"
grep -qF '(0 points written, 0 retried, 30 refused)' old.out || fail "the pass of 2010, summary: $(cat old.out)"

# 5. Beacons sharing the reset count and the second of the satellite clock (a clock that
# stood still) are two points, written twice. The frames: type 00, "QAV-1" and "CQ", slots
# 16..28 zero, the clock 2010-01-01T13:23:12Z (0x4B3DF740), the PTB clock 100 or 200 and
# the reset count 7, little-endian, and zeros to slot 252.
beacon() {
  printf '\300\000\242\202\254\100\100\100\142\206\242\100\100\100\100\140'
  head -c 13 /dev/zero
  printf '\100\367\075\113'"$1"'\0\0\0\007\0\0\0'
  head -c 212 /dev/zero
  printf '\300'
}
{ beacon '\144'; beacon '\310'; } >still.kss
create still
for attempt in 1 2; do
  "$decode" -q --influx-url "$api/write?db=still" still.kss || fail "still.kss, write $attempt"
done
got=$(values still 'SELECT count(ptb_rtc_time), sum(ptb_rtc_time) FROM qav1 WHERE time >= 1262352192s AND time < 1262352193s')
[ "$got" = "2,300" ] || fail "two beacons at one second: $got, not 2,300"

# 6. A 400 that names a line (a damaged line in the queue): that line is refused in
# InfluxDB's words, the others are stored.
{
  printf '%s%020d\n' "$prefix" $((${#prefix} + 21))
  "$decode" -q --format influx -o - still.kss | head -1
  echo 'qav1,reset=7 damaged'
  "$decode" -q --format influx -o - still.kss | tail -1
} >damaged.queue
cp damaged.queue damaged2.queue
create damaged
"$decode" --influx-url "$api/write?db=damaged" --influx-queue damaged.queue empty.kss >damaged.out 2>damaged.err
status=$?
[ "$status" = 1 ] || fail "damaged line: exit status $status"
grep -qF "unable to parse 'qav1,reset=7 damaged'" damaged.err || fail "damaged line not named: $(cat damaged.err)"
grep -qF '(2 points written, 0 retried, 1 refused)' damaged.out || fail "damaged line summary: $(cat damaged.out)"
got=$(values damaged 'SELECT count(ptb_rtc_time) FROM qav1')
[ "$got" = 2 ] || fail "around the damaged line: $got points, not 2"

# 7. A full queue: InfluxDB cannot be reached and the queue holds 1 MiB; the points beyond
# are said and counted, those queued wait.
"$make_capture" full.kss 1000 13 >/dev/null
"$decode" --influx-url "http://127.0.0.1:$closed_port/write?db=x" --influx-queue-limit 1 --influx-wait 0.5 \
  full.kss >full.out 2>full.err
status=$?
[ "$status" = 1 ] || fail "full queue: exit status $status"
grep -qF 'full.influx-queue'"'"' is full' full.err || grep -qF 'full.influx-queue is full' full.err || fail "full queue not said: $(cat full.err)"
waiting=$(queued_lines full.influx-queue)
grep -qE "\(0 points written, [0-9]+ retried, 0 refused, $waiting waiting in full\.influx-queue, $((1000 - waiting)) not queued\)" full.out \
  || fail "full queue summary ($waiting waiting): $(cat full.out)"

# 8. An archive exported with --influx-url: every beacon a point.
"$archive" import pass.sqlite pass.kss >/dev/null || fail "import into the archive"
create archived
"$archive" export pass.sqlite --influx-url "$api/write?db=archived" >archived.out 2>archived.err || fail "archive export: $(cat archived.err)"
got=$(values archived 'SELECT count(ptb_rtc_time) FROM qav1')
[ "$got" = 30 ] || fail "archive export: $got points, not 30: $(cat archived.out)"

# 9. A body limit of 1,000,000 bytes and a token (the test's own server, as InfluxDB 2.x
# is asked): the batches are split, every point arrives once; the token comes from a file
# only its owner may read, or from the environment, and is never shown.
stop_influxd
python3 "$here/influx_test_server.py" port received.lp --limit 1000000 --token s3cret-token --unparsable damaged &
server_pid=$!
wait_until 30 test -s port || fail "the test server did not start"
url="http://127.0.0.1:$(cat port)/api/v2/write?org=o&bucket=b"
"$make_capture" split.kss 3000 17 >/dev/null
printf 's3cret-token\n' >token
chmod 600 token
"$decode" --influx-url "$url" --influx-token-file token split.kss >split.out 2>split.err || fail "413: $(cat split.err)"
"$decode" -q --format influx -o - split.kss | sort >expected.lp
sort received.lp | cmp -s - expected.lp || fail "413: $(wc -l <received.lp) lines received, not those of the export"
grep -qF '(3000 points written, 0 retried, 0 refused)' split.out || fail "413 summary: $(cat split.out)"
chmod 644 token
"$decode" --influx-url "$url" --influx-token-file token split.kss >token.out 2>token.err
status=$?
[ "$status" = 2 ] || fail "a token file others may read: exit status $status"
grep -qF 'other users may read or change it (mode 0644)' token.err || fail "token file refusal: $(cat token.err)"
: >received.lp
INFLUX_TOKEN=s3cret-token "$decode" -q --influx-url "$url" still.kss 2>env.err || fail "token from the environment: $(cat env.err)"
[ "$(wc -l <received.lp)" = 2 ] || fail "token from the environment: $(wc -l <received.lp) lines received"
"$decode" --influx-url "$url" --influx-wait 0.5 still.kss >bad.out 2>bad.err
grep -qF 'refuses the writes: HTTP 401: authorization failed' bad.err || fail "without a token: $(cat bad.err)"
# A line InfluxDB 2.x cannot parse refuses the whole body: the line named is refused, the
# others are sent again and stored.
: >received.lp
INFLUX_TOKEN=s3cret-token "$decode" --influx-url "$url" --influx-queue damaged2.queue empty.kss >damaged2.out 2>damaged2.err
grep -qF "unable to parse 'qav1,reset=7 damaged': invalid field format" damaged2.err || fail "2.x damaged line: $(cat damaged2.err)"
grep -qF '(2 points written, 0 retried, 1 refused)' damaged2.out || fail "2.x damaged line summary: $(cat damaged2.out)"
"$decode" -q --format influx -o - still.kss | cmp -s - received.lp || fail "2.x damaged line: received $(cat received.lp)"
# A live link and a followed capture send their points as they come: within the second,
# not only at the end.
: >received.lp
"$kiss_server" kiss.port 1 live.kss:0:end:hold &
kiss_pid=$!
wait_until 30 test -s kiss.port || fail "the KISS server did not start"
INFLUX_TOKEN=s3cret-token "$decode" -q --connect "127.0.0.1:$(cat kiss.port)" --influx-url "$url" \
  --influx-queue live.queue --station ST1 --idle-exit 30 2>connect.err &
connect_pid=$!
wait_until 60 received_lines_are 30 || fail "live link: $(wc -l <received.lp) points came while it lasted: $(cat connect.err)"
kill -TERM "$connect_pid" 2>/dev/null || fail "live link: the points came only at its end"
wait "$connect_pid" || fail "live link: exit status $?: $(cat connect.err)"
kill "$kiss_pid" 2>/dev/null
wait "$kiss_pid" 2>/dev/null
"$decode" -q --format influx --station ST1 -o - live.kss | cmp -s - received.lp || fail "live link: the points received are not the export's"
: >received.lp
head -c 4000 pass.kss >grow.kss
INFLUX_TOKEN=s3cret-token "$decode" -q -f --idle-exit 30 --influx-url "$url" grow.kss 2>follow.err &
follow_pid=$!
wait_until 60 test -s received.lp || fail "followed capture: no point came while it was followed: $(cat follow.err)"
tail -c +4001 pass.kss >>grow.kss
wait_until 60 received_lines_are 30 || fail "followed capture: $(wc -l <received.lp) points: $(cat follow.err)"
kill -TERM "$follow_pid" 2>/dev/null || fail "followed capture: the points came only at its end"
wait "$follow_pid" || fail "followed capture: exit status $?: $(cat follow.err)"
"$decode" -q --format influx -o - pass.kss | cmp -s - received.lp || fail "followed capture: the points received are not the export's"

if grep -q 's3cret' split.out split.err token.out token.err env.err bad.out bad.err; then fail "the token was shown"; fi

finish "all InfluxDB writer checks passed"
