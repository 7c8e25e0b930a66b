#!/usr/bin/env bash
# Runs qav1-decode --connect --share between a KISS TCP server and a SatNOGS DB stand-in,
# both started here on free loopback ports: a server that fails twice and then accepts
# (each beacon accepted once, in order, with its reception time), a server that is down
# (the reading goes on, the summary says what was left out), a frame the server refuses,
# and nothing sent without --share.
#   qav1_live_share_test.sh QAV1_DECODE QAV1_ARCHIVE QAV1_MAKE_CAPTURE QAV1_KISS_SERVER PYTHON3 STANDIN
set -uo pipefail
decode=$1
archive=$2
make_capture=$3
kiss_server=$4
python=$5
standin=$6
work=$(mktemp -d)
pids=()
cleanup() {
  local pid
  for pid in "${pids[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done
  rm -rf "$work"
}
trap cleanup EXIT
cd "$work"
export LC_ALL=C.UTF-8
failures=0

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# wait_until COMMAND...: polls the condition for at most 60 s.
wait_until() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -ge 600 ] && { fail "gave up waiting for: $*"; return 1; }
    sleep 0.1
  done
}
lines_are() { [ -f "$1" ] && [ "$(wc -l <"$1")" -eq "$2" ]; }
running() { kill -0 "$1" 2>/dev/null; }

# start_server NAME OPTIONS...: the stand-in, logging to NAME.log; its address in $url.
start_server() {
  local name=$1; shift
  "$python" "$standin" --frames frames.json --log "$name.log" --port-file "$name.port" "$@" &
  pids+=($!)
  server=$!
  wait_until test -s "$name.port" || exit 1
  url="http://127.0.0.1:$(cat "$name.port")"
}
stop_server() { kill "$server"; wait "$server" 2>/dev/null; }

# serve NAME HOW: the KISS server sends pass.kss whole, then closes (close) or holds (hold)
# the connection; its port in $kiss.
serve() {
  "$kiss_server" "$1.port" 1501 "pass.kss:0:end:$2" &
  pids+=($!)
  wait_until test -s "$1.port" || exit 1
  kiss=$(cat "$1.port")
}

# log_query LOG PYTHON-EXPRESSION: over the log's entries (r) and the beacons (b).
log_query() {
  "$python" -c "import json,sys; r=[json.loads(l) for l in open(sys.argv[1])]; b=sys.argv[2].split(); print($2)" \
    "$1" "${beacon[*]}"
}

share_options() { echo --share --norad 99999 --callsign MYCALL --lat 52.52 --lon -13.405 --sids-url "$url/api/telemetry/"; }

"$make_capture" pass.kss 5 11 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
"$archive" import scratch.sqlite pass.kss >/dev/null || exit 1
# The five beacons in the order of the capture, from the first address byte on.
mapfile -t beacon < <("$python" -c "
import sqlite3, sys
for (frame,) in sqlite3.connect(sys.argv[1]).execute('SELECT frame FROM frames ORDER BY id'): print(frame[1:].hex().upper())
" scratch.sqlite)
[ "${#beacon[@]}" -eq 5 ] || { echo "expected 5 beacons, got ${#beacon[@]}" >&2; exit 1; }
echo '[]' >frames.json

# 1. The server fails twice, then accepts: each beacon once, in order, with the time it came.
start_server flaky --fail-posts 2
serve first close
before=$(date +%s%3N)
# shellcheck disable=SC2046
"$decode" --connect "127.0.0.1:$kiss" --once $(share_options) -o live.csv >out 2>err
status=$?
after=$(date +%s%3N)
[ $status -eq 0 ] || fail "share run exited $status: $(cat err)"
[ "$(log_query flaky.log "[e['status'] for e in r]")" = "[503, 503, 201, 201, 201, 201, 201]" ] \
  || fail "posts: $(cat flaky.log)"
[ "$(log_query flaky.log "[e['form']['frame'] for e in r if e['status'] == 201] == b")" = True ] \
  || fail "not each beacon once, in order: $(cat flaky.log)"
[ "$(log_query flaky.log "sorted({(e['form']['source'], e['form']['noradID'], e['form']['latitude'], e['form']['longitude']) for e in r})")" \
  = "[('MYCALL', '99999', '52.5200N', '13.4050W')]" ] || fail "station: $(cat flaky.log)"
# Each time is UTC with milliseconds, between the start and the end of the run.
[ "$(log_query flaky.log "all(__import__('re').fullmatch(r'\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d\.\d{3}Z', e['form']['timestamp'])
  and $before <= int(__import__('datetime').datetime.strptime(e['form']['timestamp'], '%Y-%m-%dT%H:%M:%S.%fZ')
      .replace(tzinfo=__import__('datetime').timezone.utc).timestamp() * 1000 + 0.5) <= $after for e in r)")" = True ] \
  || fail "reception times not within the run ($before..$after): $(cat flaky.log)"
grep -qxF "shared with $url/api/telemetry/: 5 beacons sent" out || fail "share summary: $(cat out)"
grep -qF "qav1-decode: SatNOGS share: not accepted (the server answered HTTP 503 Service Unavailable): trying again in" err \
  || fail "no retry note: $(cat err)"
grep -qxF "qav1-decode: SatNOGS share: the server takes frames again" err || fail "no note of the server back: $(cat err)"

# 2. Without --share nothing is sent, and the share's options ask for it.
serve plain close
"$decode" --connect "127.0.0.1:$kiss" --once -o plain.csv >out 2>err || fail "plain run: $(cat err)"
lines_are plain.csv 6 || fail "plain run export: $(wc -l <plain.csv) lines"
[ "$(wc -l <flaky.log)" -eq 7 ] || fail "a run without --share sent: $(tail -n +8 flaky.log)"
"$decode" --connect "127.0.0.1:$kiss" --once --sids-url "$url/api/telemetry/" -o never.csv >out 2>err
[ $? -eq 2 ] || fail "--sids-url without --share was taken"
grep -qF "option --sids-url is meant for --share" err || fail "usage: $(cat err)"
port=$(cat flaky.port)
stop_server

# 3. The server is down: the reading goes on (the export gets every line while the share
# waits), and the end says what was not sent and why.
serve held hold
url="http://127.0.0.1:$port"
# shellcheck disable=SC2046
"$decode" --connect "127.0.0.1:$kiss" $(share_options) --share-wait 0.5 -o down.csv >out 2>err &
link=$!
pids+=($link)
wait_until lines_are down.csv 6
running $link || fail "the link ended by itself: $(cat err)"
kill -TERM $link
wait $link
status=$?
[ $status -eq 1 ] || fail "a share that sent nothing exited $status"
grep -qxF "shared with $url/api/telemetry/: 0 beacons sent, 5 left out (5 not accepted by the end); last: cannot reach the server: Connection refused" out \
  || fail "down summary: $(cat out)"
[ "$(grep -c "SatNOGS share: not accepted" err)" -eq 1 ] || fail "a server that stays down told more than once: $(cat err)"

# 4. A frame the server refuses for itself is left out after its tries; the others go on.
start_server refusing --refuse-frame "${beacon[1]}"
serve third close
# shellcheck disable=SC2046
"$decode" --connect "127.0.0.1:$kiss" --once $(share_options) -o refused.csv >out 2>err
[ $? -eq 1 ] || fail "a refused frame did not make the status 1"
[ "$(log_query refusing.log "[(b.index(e['form']['frame']), e['status']) for e in r]")" = \
  "[(0, 201), (1, 400), (1, 400), (1, 400), (1, 400), (1, 400), (2, 201), (3, 201), (4, 201)]" ] \
  || fail "refused posts: $(cat refusing.log)"
grep -qxF "shared with $url/api/telemetry/: 4 beacons sent, 1 left out (1 refused by the server); last: the server answered HTTP 400 Bad Request" out \
  || fail "refused summary: $(cat out)"
grep -qF "is left out: the server answered HTTP 400 Bad Request (5 tries)" err || fail "refusal not told: $(cat err)"
stop_server

[ $failures -eq 0 ] || { echo "$failures failures" >&2; exit 1; }
echo "all passed"
