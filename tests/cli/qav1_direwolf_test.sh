#!/usr/bin/env bash
# qav1-decode --connect against Dire Wolf (Debian's direwolf package): gen_packets makes the
# audio of a few beacon frames, Dire Wolf demodulates it from standard input and serves
# the frames on a KISS TCP port of the test's choosing, and qav1-decode decodes every one.
# Skipped (status 77) where Dire Wolf is not installed.
#   qav1_direwolf_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE QAV1_KISS_SERVER
set -uo pipefail
decode=$1
make_capture=$2
kiss_server=$3
for tool in direwolf gen_packets; do
  if ! command -v "$tool" >/dev/null; then
    echo "SKIP: $tool is not installed (Debian package direwolf; scripts/install-deps.sh installs it)"
    exit 77
  fi
done
work=$(mktemp -d)
pids=()
trap 'exec 7>&- 2>/dev/null; for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done; rm -rf "$work"' EXIT
cd "$work"
export LC_ALL=C.UTF-8
failures=0
beacons=12

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }
wait_until() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -ge 600 ] && { fail "gave up waiting for: $*"; return 1; }
    sleep 0.1
  done
}
has() { grep -qF "$2" "$1" 2>/dev/null; }
recorded() { [ -f rec.kss ] && [ "$(stat -c %s rec.kss)" -ge "$(stat -c %s beacons.kss)" ]; }

# The frames: one monitor line each for gen_packets, and beacons.kss, the same frames as
# Dire Wolf passes them on in KISS.
"$make_capture" --packet-texts . "$beacons" 5 >/dev/null || { echo "cannot make the frames" >&2; exit 1; }
# The audio, 16-bit mono samples at 44100 per second without the WAV header, a quarter of
# a second of silence after each frame and a second at the end.
: >audio.raw
for n in $(seq "$beacons"); do
  gen_packets -o "beacon-$n.wav" "beacon-$n.txt" >/dev/null 2>&1 || { fail "gen_packets failed on beacon $n"; break; }
  tail -c +45 "beacon-$n.wav" >>audio.raw
  head -c 22050 /dev/zero >>audio.raw
done
head -c 88200 /dev/zero >>audio.raw

port=$("$kiss_server" --free-port)
cat >direwolf.conf <<EOF
ADEVICE stdin null
ARATE 44100
CHANNEL 0
MODEM 1200
AGWPORT 0
KISSPORT $port
EOF
# Dire Wolf reads the audio from a pipe that the test writes once qav1-decode is connected:
# Dire Wolf serves a frame only to the clients connected when it hears it. The test keeps
# the write end (7); Dire Wolf must not, or its input would never end.
mkfifo audio
exec 7<>audio
direwolf -t 0 -c direwolf.conf <audio 7>&- >direwolf.log 2>&1 &
pids+=($!)
direwolf=$!
wait_until has direwolf.log "Ready to accept KISS TCP client"
timeout 120 "$decode" --connect "127.0.0.1:$port" --once --record rec.kss --format jsonl -o live.jsonl 7>&- \
  >summary 2>err &
pids+=($!)
link=$!
wait_until has err "connected to 127.0.0.1:$port"
cat audio.raw >&7
wait_until recorded
# The end of the audio ends Dire Wolf, which closes the connection: --once ends with it.
exec 7>&-
wait "$link"; status=$?
wait "$direwolf"
[ "$status" -eq 0 ] || fail "qav1-decode --connect --once exited $status; stderr: $(cat err)"

heard=$(grep -c "CQ>QAV-1:" direwolf.log)
[ "$heard" -eq "$beacons" ] || fail "Dire Wolf heard $heard frames of $beacons"
cmp -s rec.kss beacons.kss || fail "the recording is not the frames Dire Wolf served"
"$decode" --format jsonl -o plain.jsonl beacons.kss >/dev/null || fail "plain run on the frames failed"
cmp -s live.jsonl plain.jsonl || fail "the live lines differ from a plain run on the frames"
[ "$(wc -l <live.jsonl)" -eq "$beacons" ] || fail "live.jsonl has $(wc -l <live.jsonl) lines, expected $beacons"
# Beacon n was made with the satellite clock 2010-01-01T12:00:00Z plus 30 (n - 1) seconds.
for n in $(seq "$beacons"); do
  time=$(date -u -d "@$((1262347200 + 30 * (n - 1)))" +%Y-%m-%dT%H:%M:%SZ)
  sed -n "${n}p" live.jsonl | grep -qF "{\"received\":null,\"fcpu_rtc_time\":\"$time\",\"ptb_rtc_time\":" \
    || fail "line $n is not the beacon of $time: $(sed -n "${n}p" live.jsonl | head -c 80)"
done
has summary ": $(stat -c %s beacons.kss) bytes received, $beacons frames read, $beacons beacon frames decoded, 0 reconnections, 0 frames cut off by a drop" \
  || fail "summary: $(cat summary)"
echo "Dire Wolf served $heard frames; qav1-decode decoded $(wc -l <live.jsonl) beacons; recording $(stat -c %s rec.kss) bytes"

if [ "$failures" -ne 0 ]; then echo "$failures checks failed" >&2; exit 1; fi
echo "all Dire Wolf checks passed"
