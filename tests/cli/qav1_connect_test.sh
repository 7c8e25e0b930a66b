#!/usr/bin/env bash
# Runs qav1-decode --connect against a KISS TCP server started here (qav1-kiss-server):
# a link dropped in the middle of a frame and made again, whose export equals a plain run
# on the recording; every format to a file and to standard output; a TNC that cannot be
# reached; a recording or an export that cannot be written; an output that is slow.
#   qav1_connect_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE QAV1_KISS_SERVER
set -uo pipefail
set -m  # background jobs keep SIGINT, as a job started from a terminal does
decode=$1
make_capture=$2
kiss_server=$3
. "$(dirname "$0")/../support/test_preamble.sh"
size_is() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -eq "$2" ]; }
has() { grep -qF "$2" "$1" 2>/dev/null; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# serve NAME SEED CONNECTION...: starts the server; its port is then in NAME.port.
serve() {
  local name=$1
  shift
  rm -f "$name.port"
  "$kiss_server" "$name.port" "$@" &
  pids+=($!)
  wait_until test -s "$name.port"
}

# offsets_of_fend FILE: the offset of every FEND in FILE, one a line.
offsets_of_fend() { od -An -tx1 -v "$1" | tr -s ' \n' '\n' | grep -v '^$' | awk '$1 == "c0" { print NR - 1 }'; }
byte_at() { od -An -tx1 -j "$2" -N 1 "$1" | tr -d ' \n'; }

"$make_capture" pass.kss 30 11 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
size=$(stat -c %s pass.kss)

# 1. A drop in the middle of the first beacon frame; the TNC's stream goes on meanwhile,
# and the second connection begins with the frame after it, as a TNC serves whole frames.
# The first frame runs from the FEND at offset 0 to the next FEND; the third FEND opens the
# second frame. The drop comes after 100 bytes: inside the frame, not after a FESC.
mapfile -t fends < <(offsets_of_fend pass.kss | head -3)
[ "${fends[0]}" -eq 0 ] && [ "${fends[2]}" -eq $((fends[1] + 1)) ] || fail "the capture's first frames: ${fends[*]}"
[ "$(byte_at pass.kss 99)" != db ] || fail "the drop would follow a FESC"
resume=${fends[2]}
serve first 1501 "pass.kss:0:100:close" "pass.kss:$resume:end:hold"
port=$(cat first.port)
"$decode" --connect "127.0.0.1:$port" --record rec.kss --no-stamp -o live.csv >summary 2>err &
link=$!
pids+=($link)
# The recording (--no-stamp: the bytes received alone): the 100 bytes, the FEND that
# closes the frame they began, then the rest.
{ head -c 100 pass.kss; printf '\300'; tail -c +$((resume + 1)) pass.kss; } >expected.kss
wait_until size_is rec.kss "$(stat -c %s expected.kss)"
kill -TERM "$link"
wait "$link"; status=$?
[ "$status" -eq 0 ] || fail "--connect ended by SIGTERM exited $status; stderr: $(cat err)"
cmp -s rec.kss expected.kss || fail "the recording is not the bytes served with the closing FEND"
"$decode" -o again.csv rec.kss >again-summary || fail "a plain run on the recording failed"
cmp -s live.csv again.csv || fail "the export differs from a plain run on the recording"
# 30 beacon frames made, the first cut off: a header and 29 lines.
[ "$(wc -l <live.csv)" -eq 30 ] || fail "live.csv has $(wc -l <live.csv) lines, expected 30"
has summary "127.0.0.1:$port: $((100 + size - resume)) bytes received, " || fail "summary: $(cat summary)"
has summary ", 29 beacon frames decoded, 1 reconnection, 1 frame cut off by a drop, export written to live.csv, recording written to rec.kss" \
  || fail "summary: $(cat summary)"
has err "qav1-decode: connecting to 127.0.0.1:$port" || fail "no word of connecting: $(cat err)"
has err "qav1-decode: connected to 127.0.0.1:$port" || fail "no word of the connection: $(cat err)"
has err "qav1-decode: the link to 127.0.0.1:$port dropped: the TNC closed the connection; the frame it cut off was dropped; reconnecting in 1 s" \
  || fail "no word of the drop: $(cat err)"

# 2. Each format on standard output, the summary on standard error, ended by --idle-exit
# once the TNC has sent nothing for a while: the lines of a plain run on the recording,
# which keeps the time each beacon arrived, and without those times the lines of a plain
# run on the capture. And the same lines with --follow on the capture.
without_times() { sed -e 's/^{"received":"[^"]*",/{"received":null,/' -e 's/,received="[^"]*"//' "$1"; }
for format in csv jsonl influx; do
  serve "$format" 7 "pass.kss:0:end:hold"
  timeout 60 "$decode" --connect "127.0.0.1:$(cat "$format.port")" --idle-exit 1 --format "$format" \
    --record "live.$format.kss" -o - >"live.$format" 2>err
  status=$?
  [ "$status" -eq 0 ] || fail "--format $format --idle-exit exited $status; stderr: $(cat err)"
  "$decode" --format "$format" -o "plain.$format" pass.kss >/dev/null || fail "plain --format $format failed"
  "$decode" --format "$format" -o "again.$format" "live.$format.kss" >/dev/null || fail "--format $format on the recording failed"
  cmp -s "live.$format" "again.$format" || fail "--connect --format $format differs from a plain run on the recording"
  # A point's time is its reception time, which only the recording keeps.
  if [ "$format" != influx ]; then
    without_times "live.$format" | cmp -s - "plain.$format" || fail "--connect --format $format differs from a plain run"
  fi
  timeout 60 "$decode" -f --idle-exit 0.5 --format "$format" -o "followed.$format" pass.kss >/dev/null 2>err \
    || fail "--follow --format $format: $(cat err)"
  cmp -s "followed.$format" "plain.$format" || fail "--follow --format $format differs from a plain run"
done
[ "$(wc -l <plain.influx)" -eq 30 ] || fail "plain.influx has $(wc -l <plain.influx) lines, expected 30"
head -c 12 plain.influx | grep -qxF "qav1,reset=7" || fail "line protocol begins: $(head -c 40 plain.influx)"
"$decode" --format influx pass.kss >/dev/null && [ -f pass.lp ] || fail "no derived .lp export"
cmp -s pass.lp plain.influx || fail "the derived .lp export differs"

# 3. A TNC that cannot be reached: --once ends with the system's words and status 1;
# without it the command keeps trying, and a signal ends it cleanly.
refused=$("$kiss_server" --free-port)
timeout 60 "$decode" --connect "127.0.0.1:$refused" --once -o once.csv >summary 2>err
status=$?
[ "$status" -eq 1 ] || fail "--once against nothing exited $status"
has err "qav1-decode: cannot connect to 127.0.0.1:$refused: Connection refused" || fail "refused: $(cat err)"
"$decode" --connect "127.0.0.1:$refused" -o keeps.csv >summary 2>err &
link=$!
pids+=($link)
wait_until has err "trying again in 1 s"
kill -INT "$link"
wait "$link"; status=$?
[ "$status" -eq 0 ] || fail "a link still trying, ended by SIGINT, exited $status"
has err "cannot connect to 127.0.0.1:$refused: Connection refused; trying again in 1 s" || fail "retries: $(cat err)"
# An attempt a second, told once while the reason stays the same: 3.5 s without a byte
# (--idle-exit) make four attempts and one line.
timeout 60 "$decode" --connect "127.0.0.1:$refused" --idle-exit 3.5 -o quiet.csv >summary 2>err
[ "$(grep -c "Connection refused; trying again in 1 s" err)" -eq 1 ] || fail "repeated failures told again: $(cat err)"
has summary "127.0.0.1:$refused: 0 bytes received, 0 frames read, 0 beacon frames decoded, 0 reconnections" \
  || fail "summary of a link never made: $(cat summary)"

# 4. A recording that cannot be written ends the link with the system's words; the export
# keeps what was written. An export that cannot be written ends it too (JSON Lines: the
# first line's write fails, with the first beacon), and the recording keeps the bytes that
# came.
serve full 3 "pass.kss:0:end:hold"
timeout 60 "$decode" --connect "127.0.0.1:$(cat full.port)" --record /dev/full -o full.csv >summary 2>err
status=$?
[ "$status" -eq 1 ] || fail "--record /dev/full exited $status"
has err "qav1-decode: recording not complete: /dev/full: No space left on device" || fail "full recording: $(cat err)"
head -c 22 full.csv | grep -qxF "FCPU_Time;Error Status" || fail "the export lost its header"
serve fullexport 3 "pass.kss:0:end:hold"
timeout 60 "$decode" --connect "127.0.0.1:$(cat fullexport.port)" --record kept.kss --no-stamp --format jsonl -o /dev/full \
  >summary 2>err
status=$?
[ "$status" -eq 1 ] || fail "-o /dev/full exited $status"
has err "export not complete: /dev/full: No space left on device" || fail "full export: $(cat err)"
[ "$(stat -c %s kept.kss)" -ge "${fends[1]}" ] || fail "the recording lost the first frame's bytes"
cmp -s kept.kss pass.kss -n "$(stat -c %s kept.kss)" || fail "the recording is not the bytes served"

# 5. A slow output: standard output goes to a reader that waits 2 s before it reads. Every
# byte served is recorded all the same, and every line reaches the reader.
serve slow 5 "pass.kss:0:end:hold"
("$decode" --connect "127.0.0.1:$(cat slow.port)" --record slow.kss --no-stamp --format jsonl -o - 2>err &
 echo $! >slow.pid
 wait $!
 echo $? >slow.status) | (sleep 2; cat >slow.jsonl) &
pids+=($!)
wait_until size_is slow.kss "$size"
lines_of() { [ "$(wc -l <"$1")" -eq "$2" ]; }
wait_until lines_of slow.jsonl 30
kill -TERM "$(cat slow.pid)"
wait_until test -s slow.status
[ "$(cat slow.status)" -eq 0 ] || fail "the slow output's link exited $(cat slow.status): $(cat err)"
cmp -s slow.kss pass.kss || fail "the recording behind a slow output differs from the bytes served"
without_times slow.jsonl | cmp -s - plain.jsonl || fail "the lines behind a slow output differ"

# Usage.
"$decode" --connect "127.0.0.1:1" >/dev/null 2>err; [ $? -eq 2 ] || fail "--connect without --output must be refused"
"$decode" --record r.kss -o - pass.kss >/dev/null 2>err; [ $? -eq 2 ] || fail "--record without --connect must be refused"

finish "all qav1-decode --connect checks passed"
