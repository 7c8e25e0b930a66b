#!/usr/bin/env bash
# Runs qav1-archive pull and share against a SatNOGS DB stand-in of the tests' own on a free
# loopback port (tests/support/satnogs_db_standin.py): pages with Link headers, one
# throttled answer, the token, an interrupted pull that resumes; shares that fail twice and
# then go through, a second run, a restarted server, a dry run, other stations' frames.
#   qav1_network_test.sh QAV1_ARCHIVE QAV1_MAKE_CAPTURE PYTHON3 STANDIN
set -uo pipefail
archive=$1
make_capture=$2
python=$3
standin=$4
. "$(dirname "$0")/../support/test_preamble.sh"
servers=()
# The servers are waited for, so that none outlives the test.
at_exit 'for pid in "${servers[@]}"; do kill "$pid" 2>/dev/null; wait "$pid" 2>/dev/null; done'
unset SATNOGS_DB_TOKEN

# wait_for FILE: until the file is there (at most a minute).
wait_for() {
  local tries
  for ((tries = 0; tries < 600; tries++)); do [ -e "$1" ] && return 0; sleep 0.1; done
  fail "$1 never appeared"
  return 1
}

# start_server NAME OPTIONS...: the stand-in, logging to NAME.log; its address in $url.
start_server() {
  local name=$1; shift
  rm -f "$name.port"
  "$python" "$standin" --frames frames.json --log "$name.log" --port-file "$name.port" "$@" &
  servers+=($!)
  server=$!
  wait_for "$name.port" || exit 1
  url="http://127.0.0.1:$(cat "$name.port")"
}

stop_server() { kill "$server"; wait "$server" 2>/dev/null; }

# log_query LOG PYTHON-EXPRESSION: evaluates the expression over the log's entries (r).
log_query() { "$python" -c "import json,sys; r=[json.loads(l) for l in open(sys.argv[1])]; print($2)" "$1"; }

# Five beacon frames, from the first address byte on.
"$make_capture" beacons.kss 5 11 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
"$archive" import scratch.sqlite beacons.kss >/dev/null || exit 1
mapfile -t beacon < <(sqlite3 scratch.sqlite "SELECT substr(hex(frame), 3) FROM frames ORDER BY id")
[ "${#beacon[@]}" -eq 5 ] || { echo "expected 5 beacons, got ${#beacon[@]}" >&2; exit 1; }

# What the stand-in holds: the four beacons of satellite 99999, the first heard twice (the
# second time by a station that calls itself MYCALL, as this station will), one frame
# that is no beacon, and a frame of another satellite.
cat >frames.json <<JSON
[
 {"norad_cat_id": 99999, "frame": "${beacon[0]}", "timestamp": "2024-03-01T10:00:00.125Z", "observer": "OBS-A", "station_id": 7, "observation_id": 1001},
 {"norad_cat_id": 99999, "frame": "${beacon[0]}", "timestamp": "2024-03-01T10:00:01Z", "observer": "MYCALL"},
 {"norad_cat_id": 99999, "frame": "${beacon[1]}", "timestamp": "2024-03-01T10:01:00.250Z", "observer": "OBS-B"},
 {"norad_cat_id": 99999, "frame": "A0B0C0D0", "timestamp": "2024-03-01T10:01:30Z", "observer": "OBS-A"},
 {"norad_cat_id": 99999, "frame": "${beacon[2]}", "timestamp": "2024-03-01T10:02:00.500Z", "observer": "OBS-A"},
 {"norad_cat_id": 99999, "frame": "${beacon[3]}", "timestamp": "2024-03-01T10:03:00.750Z", "observer": "OBS-B"},
 {"norad_cat_id": 11111, "frame": "${beacon[3]}", "timestamp": "2024-03-01T10:04:00Z", "observer": "OBS-C"}
]
JSON
printf 'standin-token\n' >token
chmod 600 token

# The stations and times each pull must leave in the archive, oldest first.
expected_receptions="OBS-A|2024-03-01T10:00:00.125Z
MYCALL|2024-03-01T10:00:01.000Z
OBS-B|2024-03-01T10:01:00.250Z
OBS-A|2024-03-01T10:02:00.500Z
OBS-B|2024-03-01T10:03:00.750Z"
receptions() { sqlite3 "$1" "SELECT station, received_utc FROM receptions_utc ORDER BY received"; }

# --- A whole pull: three pages of two, newest first, the second throttled once (429 with
# Retry-After: 1), the token sent with every request.
start_server whole --throttle-page 2 --retry-after 1
expect_status 0 "$archive" pull whole.sqlite --norad 99999 --db-url "$url" --token-file token
[ "$(cat out)" = "whole.sqlite: 3 pages, 6 frames, 5 beacons, 4 new beacons, 5 new receptions" ] \
  || fail "whole pull summary: $(cat out)"
grep -qxF "qav1-archive: SatNOGS DB asks to wait (HTTP 429): asking again in 1 s" err || fail "no throttle note: $(cat err)"
[ "$(log_query whole.log "[(e['query'].get('page', '1'), e['status']) for e in r]")" = \
  "[('1', 200), ('2', 429), ('2', 200), ('3', 200)]" ] || fail "whole pull requests: $(cat whole.log)"
[ "$(log_query whole.log "all(e['token_right'] for e in r)")" = True ] || fail "a request without the token"
[ "$(log_query whole.log "r[0]['query']")" = "{'satellite': '99999', 'format': 'json'}" ] \
  || fail "first request: $(log_query whole.log "r[0]['query']")"
[ "$(receptions whole.sqlite)" = "$expected_receptions" ] || fail "whole pull receptions: $(receptions whole.sqlite)"
[ "$(sqlite3 whole.sqlite "SELECT count(*) FROM frames")" = 4 ] || fail "not four beacons"
[ "$(sqlite3 whole.sqlite "SELECT count(*) FROM frames WHERE hex(frame) LIKE '00A0B0C0D0%'")" = 0 ] \
  || fail "the frame that is no beacon was stored"
[ "$(sqlite3 whole.sqlite "SELECT station_id, observation_id FROM satnogs_receptions JOIN receptions_utc ON reception = id WHERE received_utc = '2024-03-01T10:00:00.125Z'")" = "7|1001" ] \
  || fail "station and observation ids not kept"
grep -qa standin-token whole.sqlite out err && fail "the token was stored or printed"
stop_server

# --- The token: needed, never sent to a file others may read, never in the clear elsewhere.
start_server refused
expect_status 1 "$archive" pull refused.sqlite --norad 99999 --db-url "$url"
grep -qxF "qav1-archive: refused.sqlite: pull ended: SatNOGS DB answered HTTP 401 Unauthorized: the request needs a valid API token (--token-file, or the environment variable SATNOGS_DB_TOKEN); the 0 pages pulled before are kept" err \
  || fail "401 not worded: $(cat err)"
chmod 644 token
expect_status 1 "$archive" pull refused.sqlite --norad 99999 --db-url "$url" --token-file token
grep -qxF "qav1-archive: nothing pulled: token: permissions 0644 are too open: a token file must be readable by its owner only (chmod 600)" err \
  || fail "open token file: $(cat err)"
chmod 600 token
[ "$(log_query refused.log "len(r)")" = 1 ] || fail "a request went out with a token file others may read"
SATNOGS_DB_TOKEN=standin-token expect_status 1 "$archive" pull refused.sqlite --norad 99999 --db-url http://192.0.2.1:9
grep -qF "the token would be sent unencrypted to 192.0.2.1: use an https:// address" err || fail "token in the clear: $(cat err)"
stop_server
expect_status 1 "$archive" pull refused.sqlite --norad 99999 --db-url "$url" --token-file token
grep -qF "pull ended: cannot reach SatNOGS DB: Connection refused" err || fail "no server: $(cat err)"

# --- An interrupted pull keeps its whole pages; the next one pulls the rest, each beacon
# once, and a frame uploaded late (received before the newest) on the way; a pull after a
# whole one goes on from its newest frame, unless --since says.
start_server cut --hold-page 2 --held-file held
SATNOGS_DB_TOKEN=standin-token "$archive" pull cut.sqlite --norad 99999 --db-url "$url" >out 2>err &
pulling=$!
wait_for held
# SIGTERM: a command started in the background of a script ignores SIGINT.
kill -TERM $pulling
wait $pulling
status=$?
[ $status -eq 1 ] || fail "interrupted pull exited $status: $(cat err)"
grep -qxF "qav1-archive: cut.sqlite: pull interrupted; the 1 pages pulled before are kept" err || fail "interrupt: $(cat err)"
[ "$(cat out)" = "cut.sqlite: 1 pages, 2 frames, 2 beacons, 2 new beacons, 2 new receptions" ] || fail "cut summary: $(cat out)"
[ "$(receptions cut.sqlite)" = "$(tail -n 2 <<<"$expected_receptions")" ] || fail "cut pull kept: $(receptions cut.sqlite)"
"$python" -c "
import json; f = json.load(open('frames.json'))
f.append({'norad_cat_id': 99999, 'frame': '${beacon[4]}', 'timestamp': '2024-03-01T10:02:30Z', 'observer': 'OBS-C'})
json.dump(f, open('frames.json', 'w'))"
SATNOGS_DB_TOKEN=standin-token expect_status 0 "$archive" pull cut.sqlite --norad 99999 --db-url "$url"
[ "$(cat out)" = "cut.sqlite: 4 pages, 7 frames, 6 beacons, 3 new beacons, 4 new receptions" ] || fail "resumed: $(cat out)"
[ "$(receptions cut.sqlite)" = "$(sed '4a OBS-C|2024-03-01T10:02:30.000Z' <<<"$expected_receptions")" ] \
  || fail "resumed receptions: $(receptions cut.sqlite)"
[ "$(sqlite3 cut.sqlite "SELECT count(*) FROM frames")" = 5 ] || fail "resumed: not five beacons"
[ "$(log_query cut.log "r[-4]['query'].get('start')")" = None ] || fail "the pull after a cut one started late"
SATNOGS_DB_TOKEN=standin-token expect_status 0 "$archive" pull cut.sqlite --norad 99999 --db-url "$url"
[ "$(log_query cut.log "r[-1]['query'].get('start')")" = 2024-03-01T10:03:00.750Z ] \
  || fail "the next pull does not go on from the newest frame: $(tail -n 1 cut.log)"
[ "$(cat out)" = "cut.sqlite: 1 pages, 1 frames, 1 beacons, 0 new beacons, 0 new receptions" ] || fail "went on: $(cat out)"
SATNOGS_DB_TOKEN=standin-token expect_status 0 "$archive" pull cut.sqlite --norad 99999 --db-url "$url" \
  --since 2024-03-01T10:02 --until 2024-03-01T10:02:59
[ "$(log_query cut.log "(r[-1]['query']['start'], r[-1]['query']['end'])")" = \
  "('2024-03-01T10:02:00.000Z', '2024-03-01T10:02:59.999Z')" ] || fail "--since, --until: $(tail -n 1 cut.log)"
[ "$(cat out)" = "cut.sqlite: 1 pages, 2 frames, 2 beacons, 0 new beacons, 0 new receptions" ] || fail "since: $(cat out)"
stop_server

# --- Sharing: this station's own receptions with a time, never another station's, never
# pulled ones (a SatNOGS observer that is called MYCALL too), never one without a time.
cp cut.sqlite share.sqlite
printf '2024-03-02 08:01:00|%s\n2024-03-02 08:00:00|%s\n' "${beacon[1]}" "${beacon[0]}" >own1.txt
printf '2024-03-02 08:02:00|%s\n' "${beacon[2]}" >other.txt
printf '2024-03-02 08:03:00|%s\n' "${beacon[3]}" >nobody.txt
printf '2024-03-02 08:05:00|%s\n' "${beacon[2]}" >own2.txt
expect_status 0 "$archive" import --station MYCALL share.sqlite own1.txt beacons.kss
expect_status 0 "$archive" import --station OTHER share.sqlite other.txt
expect_status 0 "$archive" import share.sqlite nobody.txt
share() { "$archive" share share.sqlite --norad 99999 --sids-url "$url/api/telemetry/" --callsign MYCALL --lat 52.52 --lon -13.405 "$@"; }

start_server shares --fail-posts 2
expect_status 0 share --dry-run
form() { echo "noradID=99999&source=MYCALL&timestamp=2024-03-02T08%3A0$1%3A00.000Z&frame=$2&locator=longLat&longitude=13.4050W&latitude=52.5200N"; }
[ "$(cat out)" = "POST $url/api/telemetry/ $(form 0 "${beacon[0]}")
POST $url/api/telemetry/ $(form 1 "${beacon[1]}")
share.sqlite: 2 receptions of MYCALL would be sent, none sent, 5 left out: no reception time" ] \
  || fail "dry run: $(cat out)"
[ -e shares.log ] && fail "the dry run sent: $(cat shares.log)"
expect_status 0 share
[ "$(cat out)" = "share.sqlite: 2 receptions of MYCALL sent to $url/api/telemetry/, 5 left out: no reception time" ] \
  || fail "share summary: $(cat out)"
grep -qF "not accepted (the server answered HTTP 503 Service Unavailable): trying again in" err || fail "no retry note: $(cat err)"
[ "$(log_query shares.log "[e['status'] for e in r]")" = "[503, 503, 201, 201]" ] || fail "posts: $(cat shares.log)"
[ "$(log_query shares.log "r[2]['content_type']")" = application/x-www-form-urlencoded ] || fail "not a form"
[ "$(log_query shares.log "sorted(r[2]['form'])")" = \
  "['frame', 'latitude', 'locator', 'longitude', 'noradID', 'source', 'timestamp']" ] || fail "form fields: $(sed -n 3p shares.log)"
expect_status 0 share
[ "$(cat out)" = "share.sqlite: 0 receptions of MYCALL sent to $url/api/telemetry/, 5 left out: no reception time" ] \
  || fail "second share: $(cat out)"
stop_server

port=$(cat shares.port)
start_server restarted --port "$port"
expect_status 0 "$archive" import --station MYCALL share.sqlite own2.txt
expect_status 0 share
[ "$(cat out)" = "share.sqlite: 1 receptions of MYCALL sent to $url/api/telemetry/, 5 left out: no reception time" ] \
  || fail "share after the restart: $(cat out)"
stop_server
# Each accepted once, across both servers, with its own time.
[ "$(cat shares.log restarted.log | "$python" -c "
import json, sys, collections
sent = collections.Counter()
for line in sys.stdin:
    e = json.loads(line)
    if e['status'] == 201: sent[(e['form']['frame'], e['form']['timestamp'], e['form']['source'])] += 1
print(sorted((frame == '${beacon[2]}' and 'b2' or frame == '${beacon[0]}' and 'b0' or frame == '${beacon[1]}' and 'b1' or 'other', time, source, n) for (frame, time, source), n in sent.items()))
")" = "[('b0', '2024-03-02T08:00:00.000Z', 'MYCALL', 1), ('b1', '2024-03-02T08:01:00.000Z', 'MYCALL', 1), ('b2', '2024-03-02T08:05:00.000Z', 'MYCALL', 1)]" ] \
  || fail "not each reception once: $(cat shares.log restarted.log)"

# A server that never accepts: the share ends with the reason and notes nothing.
start_server down --fail-posts 1000 --port "$port"
printf '2024-03-02 08:09:00|%s\n' "${beacon[3]}" >own3.txt
expect_status 0 "$archive" import --station MYCALL share.sqlite own3.txt
expect_status 1 share
grep -qxF "qav1-archive: share.sqlite: share ended: the server answered HTTP 503 Service Unavailable (5 tries); 1 receptions not sent yet" err \
  || fail "down: $(cat err)"
[ "$(log_query down.log "len(r)")" = 5 ] || fail "not five tries: $(cat down.log)"
stop_server
start_server up --port "$port"
expect_status 0 share
[ "$(cat out)" = "share.sqlite: 1 receptions of MYCALL sent to $url/api/telemetry/, 5 left out: no reception time" ] \
  || fail "the reception the server never took was not sent again: $(cat out)"
[ "$(log_query up.log "[(e['form']['timestamp'], e['status']) for e in r]")" = "[('2024-03-02T08:09:00.000Z', 201)]" ] \
  || fail "share after the server came back: $(cat up.log)"
stop_server

finish "all pull and share checks passed"
