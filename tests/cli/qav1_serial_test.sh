#!/usr/bin/env bash
# qav1-decode on serial devices and on captures that come and go: a pseudo-terminal left
# in the default terminal mode read with --connect (every frame, each with the time it
# arrived, nothing sent back, the settings restored), what is no terminal refused, a
# capture followed before it exists, and a followed pseudo-terminal whose writer ends.
#   qav1_serial_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE
set -uo pipefail
decode=$1
make_capture=$2
. "$(dirname "$0")/../support/test_preamble.sh"
has() { grep -qF "$2" "$1" 2>/dev/null; }

"$make_capture" pass.kss 40 3 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
"$decode" --format jsonl -o plain.jsonl pass.kss >/dev/null || { echo "cannot decode the capture" >&2; exit 1; }
beacons=$(wc -l <plain.jsonl)

# 1. A pseudo-terminal in the default terminal mode (echo, canonical input), written a
# frame at a time by the test as a TNC would: every beacon arrives with a reception time,
# the recording decodes to the same lines, nothing comes back to the TNC's side, and the
# device's settings are those it had once the command has ended.
python3 - "$decode" pass.kss "$beacons" >tty.report 2>tty.py.err <<'PY'
import os, pty, signal, subprocess, sys, termios, time
decode, capture, beacons = sys.argv[1], sys.argv[2], int(sys.argv[3])
master, slave = pty.openpty()
before = termios.tcgetattr(slave)
assert before[3] & termios.ECHO and before[3] & termios.ICANON, "not the default mode"
child = subprocess.Popen([decode, "--connect", os.ttyname(slave), "--baud", "38400", "--record", "rec.kss",
                          "--format", "jsonl", "-o", "live.jsonl"], stdin=subprocess.DEVNULL,
                         stdout=open("tty.summary", "w"), stderr=open("tty.err", "w"))
def lines():
    try:
        return sum(1 for _ in open("live.jsonl"))
    except FileNotFoundError:
        return 0
deadline = time.time() + 60
while "connected to" not in open("tty.err").read() and time.time() < deadline:
    time.sleep(0.05)
data = open(capture, "rb").read()
for piece in range(0, len(data), 300):
    os.write(master, data[piece:piece + 300])
    time.sleep(0.01)
while lines() < beacons and time.time() < deadline:
    time.sleep(0.05)
child.send_signal(signal.SIGTERM)
status = child.wait()
os.set_blocking(master, False)
try:
    back = len(os.read(master, 65536))
except BlockingIOError:
    back = 0
after = termios.tcgetattr(slave)
print("status", status)
print("sent back", back)
print("settings", "restored" if after == before else "changed")
PY
has tty.report "status 0" || fail "pty: $(cat tty.report tty.py.err tty.err 2>/dev/null)"
has tty.report "sent back 0" || fail "pty: bytes went back to the TNC: $(cat tty.report)"
has tty.report "settings restored" || fail "pty: the device's settings were not restored"
[ "$(wc -l <live.jsonl)" -eq "$beacons" ] || fail "pty: $(wc -l <live.jsonl) lines of $beacons"
timed=$(grep -cE '^\{"received":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9:]{8}\.[0-9]{3}Z",' live.jsonl)
[ "$timed" -eq "$beacons" ] || fail "pty: $timed of $beacons lines have a reception time"
sed 's/^{"received":"[^"]*",/{"received":null,/' live.jsonl | cmp -s - plain.jsonl || fail "pty: lines differ from a plain run"
"$decode" --format jsonl -o again.jsonl rec.kss >/dev/null || fail "pty: decoding the recording failed"
cmp -s live.jsonl again.jsonl || fail "pty: the recording does not decode to the live lines"

# --no-stamp: the recording is the bytes received alone.
python3 - "$decode" pass.kss "$beacons" 2>nostamp.py.err <<'PY'
import os, pty, signal, subprocess, sys, time
decode, capture, beacons = sys.argv[1], sys.argv[2], int(sys.argv[3])
master, slave = pty.openpty()
child = subprocess.Popen([decode, "--connect", os.ttyname(slave), "--record", "bare.kss", "--no-stamp",
                          "-o", "bare.csv"], stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=open("bare.err", "w"))
deadline = time.time() + 60
while "connected to" not in open("bare.err").read() and time.time() < deadline:
    time.sleep(0.05)
data = open(capture, "rb").read()
for piece in range(0, len(data), 300):
    os.write(master, data[piece:piece + 300])
    time.sleep(0.01)
while (not os.path.exists("bare.kss") or os.path.getsize("bare.kss") < len(data)) and time.time() < deadline:
    time.sleep(0.05)
child.send_signal(signal.SIGTERM)
child.wait()
PY
cmp -s bare.kss pass.kss || fail "--no-stamp: the recording is not the bytes received"

# 2. What is no terminal is refused, with the reason; nothing is tried again.
mkfifo pipe
for path in "$PWD/pass.kss" "$PWD/pipe"; do
  timeout 20 "$decode" --connect "$path" -o refused.csv >refused.out 2>refused.err
  status=$?
  [ "$status" -eq 1 ] || fail "$path: status $status; $(cat refused.err)"
  has refused.err "cannot connect to $path: not a serial device" || fail "$path: $(cat refused.err)"
done
"$decode" --connect "$PWD/pass.kss" --baud 31337 -o x.csv >/dev/null 2>baud.err
[ $? -eq 2 ] || fail "--baud 31337 was taken"
"$decode" --connect 127.0.0.1:8001 --baud 9600 -o x.csv >/dev/null 2>baud.err
[ $? -eq 2 ] || fail "--baud with a TCP address was taken"

# 3. --follow on a capture made after the start: waited for, told once, and read whole.
"$decode" --follow --format jsonl -o later.jsonl later.kss >later.summary 2>later.err &
pids+=($!)
follower=$!
wait_until has later.err "does not exist yet; waiting for it"
cp pass.kss later.kss
lines_are() { [ -f "$1" ] && [ "$(wc -l <"$1")" -eq "$2" ]; }
wait_until lines_are later.jsonl "$beacons"
kill -TERM "$follower"
wait "$follower"
status=$?
[ "$status" -eq 0 ] || fail "--follow on a later capture: status $status; $(cat later.err)"
[ "$(grep -c "waiting for it" later.err)" -eq 1 ] || fail "the wait was told more than once: $(cat later.err)"
cmp -s later.jsonl plain.jsonl || fail "--follow on a later capture: lines differ from a plain run"
# --idle-exit counts from the start: a capture that never comes ends the wait.
timeout 20 "$decode" --follow --idle-exit 0.5 -o never.csv never.kss >never.out 2>never.err
status=$?
[ "$status" -eq 1 ] || fail "--follow on a capture that never comes: status $status"
has never.err "never.kss" || fail "--follow on a capture that never comes: $(cat never.err)"

# 4. A followed pseudo-terminal whose writer goes away: the end of a pass, status 0, told.
python3 - "$decode" pass.kss "$beacons" >gone.report 2>gone.py.err <<'PY'
import os, pty, subprocess, sys, time, tty
decode, capture, beacons = sys.argv[1], sys.argv[2], int(sys.argv[3])
master, slave = pty.openpty()
tty.setraw(slave)
child = subprocess.Popen([decode, "--follow", "--format", "jsonl", "-o", "gone.jsonl", os.ttyname(slave)],
                         stdin=subprocess.DEVNULL, stdout=open("gone.summary", "w"), stderr=open("gone.err", "w"))
os.close(slave)
deadline = time.time() + 60
while not os.path.exists("gone.jsonl") and time.time() < deadline:
    time.sleep(0.05)
os.write(master, open(capture, "rb").read())
while sum(1 for _ in open("gone.jsonl")) < beacons and time.time() < deadline:
    time.sleep(0.05)
os.close(master)
try:
    print("status", child.wait(timeout=20))
except subprocess.TimeoutExpired:
    child.kill()
    print("status none: following did not end")
PY
has gone.report "status 0" || fail "pty writer gone: $(cat gone.report gone.py.err gone.err 2>/dev/null)"
has gone.err "went away; following ended" || fail "pty writer gone: no note: $(cat gone.err)"
cmp -s gone.jsonl plain.jsonl || fail "pty writer gone: lines differ from a plain run"

finish "all serial and waiting checks passed"
