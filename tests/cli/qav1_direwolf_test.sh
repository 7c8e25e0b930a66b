#!/usr/bin/env bash
# qav1-decode --connect against Dire Wolf (Debian's direwolf package): gen_packets makes the
# audio of a few beacon frames, Dire Wolf demodulates it from standard input and serves
# the frames on a KISS TCP port of the test's choosing, then on its pseudo-terminal (-p),
# and qav1-decode decodes every one, each with the time it arrived.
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
. "$(dirname "$0")/../support/test_preamble.sh"
at_exit 'exec 7>&- 2>/dev/null'
beacons=12

has() { grep -qF "$2" "$1" 2>/dev/null; }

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

recorded() { [ -f "$1" ] && [ "$(stat -c %s "$1")" -ge "$(stat -c %s beacons.kss)" ]; }

# run_link NAME TARGET READY DIREWOLF_OPTIONS...: Dire Wolf reads the audio from a pipe
# that the test writes once qav1-decode is connected to TARGET (Dire Wolf serves a frame
# only to the clients connected when it hears it); READY is the line of Dire Wolf's log
# that says TARGET is there. The end of the audio ends Dire Wolf, which ends the link:
# --once ends with it. The test keeps the pipe's write end (7); Dire Wolf must not, or its
# input would never end. Leaves NAME.jsonl, NAME.kss (the recording) and NAME.summary.
run_link() {
  local name=$1 target=$2 ready=$3 status heard stamped
  shift 3
  rm -f audio
  mkfifo audio
  exec 7<>audio
  direwolf -t 0 -c direwolf.conf "$@" <audio 7>&- >"$name.direwolf.log" 2>&1 &
  pids+=($!)
  local direwolf=$!
  wait_until has "$name.direwolf.log" "$ready"
  timeout 120 "$decode" --connect "$target" --once --record "$name.kss" --format jsonl -o "$name.jsonl" 7>&- \
    >"$name.summary" 2>"$name.err" &
  pids+=($!)
  local link=$!
  wait_until has "$name.err" "connected to $target"
  cat audio.raw >&7
  wait_until recorded "$name.kss"
  exec 7>&-
  wait "$link"; status=$?
  wait "$direwolf"
  [ "$status" -eq 0 ] || fail "$name: qav1-decode --connect --once exited $status; stderr: $(cat "$name.err")"
  heard=$(grep -c "CQ>QAV-1:" "$name.direwolf.log")
  [ "$heard" -eq "$beacons" ] || fail "$name: Dire Wolf heard $heard frames of $beacons"
  # Every beacon has the time it arrived; without the times, the lines are a plain run's
  # on the frames, and the recording decodes to the very lines of the live run.
  [ "$(wc -l <"$name.jsonl")" -eq "$beacons" ] || fail "$name.jsonl has $(wc -l <"$name.jsonl") lines, expected $beacons"
  stamped=$(grep -cE '^\{"received":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}\.[0-9]{3}Z",' "$name.jsonl")
  [ "$stamped" -eq "$beacons" ] || fail "$name: $stamped of $beacons lines have a reception time"
  sed 's/^{"received":"[^"]*",/{"received":null,/' "$name.jsonl" | cmp -s - plain.jsonl \
    || fail "$name: the live lines differ from a plain run on the frames"
  "$decode" --format jsonl -o "$name.again.jsonl" "$name.kss" >/dev/null || fail "$name: decoding the recording failed"
  cmp -s "$name.jsonl" "$name.again.jsonl" || fail "$name: the recording does not decode to the live lines"
  has "$name.summary" ": $(stat -c %s beacons.kss) bytes received, $beacons frames read, $beacons beacon frames decoded, 0 reconnections, 0 frames cut off by a drop" \
    || fail "$name: summary: $(cat "$name.summary")"
  echo "$name: Dire Wolf served $heard frames; qav1-decode decoded $(wc -l <"$name.jsonl") beacons," \
       "$stamped with a reception time; recording $(stat -c %s "$name.kss") bytes" \
       "(the $(stat -c %s beacons.kss) received and a timestamp frame before each beacon)"
}

"$decode" --format jsonl -o plain.jsonl beacons.kss >/dev/null || fail "plain run on the frames failed"
# Beacon n was made with the satellite clock 2010-01-01T12:00:00Z plus 30 (n - 1) seconds.
for n in $(seq "$beacons"); do
  time=$(date -u -d "@$((1262347200 + 30 * (n - 1)))" +%Y-%m-%dT%H:%M:%SZ)
  sed -n "${n}p" plain.jsonl | grep -qF "{\"received\":null,\"fcpu_rtc_time\":\"$time\",\"ptb_rtc_time\":" \
    || fail "line $n is not the beacon of $time: $(sed -n "${n}p" plain.jsonl | head -c 80)"
done

# Over TCP, at the KISS port of the test's choosing.
run_link tcp "127.0.0.1:$port" "Ready to accept KISS TCP client"

# Over Dire Wolf's pseudo-terminal (-p), read as a serial device: Dire Wolf leaves it in
# the default terminal mode, and qav1-decode puts it into raw mode. Dire Wolf names it
# /tmp/kisstnc, a link to the device.
if [ -e /tmp/kisstnc ] && [ ! -L /tmp/kisstnc ]; then
  fail "/tmp/kisstnc is there and no link: Dire Wolf cannot name its pseudo-terminal"
else
  sed -i "s/^KISSPORT .*/KISSPORT 0/" direwolf.conf
  run_link pty /tmp/kisstnc "Virtual KISS TNC is available" -p
fi

finish "all Dire Wolf checks passed"
