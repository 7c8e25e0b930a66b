#!/usr/bin/env bash
# Runs qav1-decode --follow on captures written while it runs: the lines it writes equal
# the export of a plain run on the finished capture, whether it is ended by SIGTERM,
# SIGINT or --idle-exit; a capture cut short or replaced ends the following.
#   qav1_follow_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE
set -uo pipefail
set -m  # background jobs keep SIGINT, as a job started from a terminal does
decode=$1
make_capture=$2
. "$(dirname "$0")/../support/test_preamble.sh"
follower=
at_exit '[ -n "$follower" ] && kill "$follower" 2>/dev/null'
crlf=$'\r'

lines_are() { [ -f "$1" ] && [ "$(grep -c "$crlf\$" "$1")" -eq "$2" ]; }
nonempty() { [ -s "$1" ]; }
gone() { ! kill -0 "$1" 2>/dev/null; }

# append_in_chunks SOURCE TARGET SEED: appends SOURCE to TARGET in random pieces of 1 to
# 700 bytes (the same pieces for the same seed), with a pause now and then so that the
# follower reads some pieces on their own: many splits fall inside frames and escapes.
append_in_chunks() {
  local source=$1 target=$2 size offset=0 total
  RANDOM=$3
  total=$(stat -c %s "$source")
  while [ "$offset" -lt "$total" ]; do
    size=$((RANDOM % 700 + 1))
    tail -c +$((offset + 1)) "$source" | head -c "$size" >>"$target"
    offset=$((offset + size))
    [ $((RANDOM % 4)) -eq 0 ] && sleep 0.05
  done
}

"$make_capture" source.kss 30 11 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
# A beacon frame that the writer has begun but not closed when the pass ends: held while
# followed, judged (and rejected) as the end of the file at the end.
# The piece begins with the FEND that opens the first frame.
head -c 200 source.kss >open-frame.part
cat open-frame.part >>source.kss

# 1. SIGTERM, lines in a file: the header at once, then every record as it comes.
: >grow.kss
"$decode" --follow --output followed.csv grow.kss >summary 2>err &
follower=$!
wait_until nonempty followed.csv
head -c 22 followed.csv | grep -qxF "FCPU_Time;Error Status" || fail "header first: $(head -c 40 followed.csv)"
append_in_chunks source.kss grow.kss 1501
wait_until lines_are followed.csv 31
kill -0 "$follower" 2>/dev/null || fail "the follower ended by itself"
kill -TERM "$follower"
wait "$follower"; status=$?; follower=
[ "$status" -eq 0 ] || fail "--follow ended by SIGTERM exited $status; stderr: $(cat err)"
"$decode" --output plain.csv grow.kss >plain-summary || fail "plain run failed"
cmp -s followed.csv plain.csv || fail "followed lines differ from the plain export"
lines_are plain.csv 31 || fail "the plain export has $(grep -c . plain.csv) lines, expected 31"
grep -qF ", 30 beacon frames decoded, export written to plain.csv" plain-summary || fail "plain: $(cat plain-summary)"
[ "$(sed 's/followed.csv/plain.csv/' summary)" = "$(cat plain-summary)" ] \
  || fail "summary after SIGTERM: $(cat summary), plain: $(cat plain-summary)"

# 2. SIGINT, lines on standard output; the summary goes to standard error.
rm -f grow.kss && : >grow.kss
"$decode" -f -o - grow.kss >stdout.csv 2>err &
follower=$!
append_in_chunks source.kss grow.kss 77
wait_until lines_are stdout.csv 31
kill -INT "$follower"
wait "$follower"; status=$?; follower=
[ "$status" -eq 0 ] || fail "--follow ended by SIGINT exited $status; stderr: $(cat err)"
cmp -s stdout.csv plain.csv || fail "followed standard output differs from the plain export"
grep -qF "export written to -" err || fail "summary on stderr: $(cat err)"

# 3. --idle-exit: a capture that stops growing is finished without a signal.
timeout 60 "$decode" -f --idle-exit 0.5 -o idle.csv grow.kss >summary 2>err
status=$?
[ "$status" -eq 0 ] || fail "--idle-exit exited $status; stderr: $(cat err)"
cmp -s idle.csv plain.csv || fail "--idle-exit lines differ from the plain export"

# JSON Lines are followed the same way, without a header.
timeout 60 "$decode" -f --idle-exit 0.5 --format jsonl -o followed.jsonl grow.kss >/dev/null 2>err \
  || fail "--follow --format jsonl: $(cat err)"
"$decode" --format jsonl -o plain.jsonl grow.kss >/dev/null || fail "plain JSON Lines run failed"
cmp -s followed.jsonl plain.jsonl || fail "followed JSON Lines differ from the plain ones"
[ "$(wc -l <followed.jsonl)" -eq 30 ] || fail "followed.jsonl has $(wc -l <followed.jsonl) lines, expected 30"

# 4. A capture cut short while followed ends the following; the lines so far stay.
cp source.kss cut.kss
"$decode" -f -o cut.csv cut.kss >summary 2>err &
follower=$!
wait_until lines_are cut.csv 31
: >cut.kss
wait_until gone "$follower"
wait "$follower"; status=$?; follower=
[ "$status" -eq 1 ] || fail "a capture cut short: exit $status"
grep -qF "cut.kss became shorter than the bytes already decoded; following ended" err || fail "cut short: $(cat err)"
lines_are cut.csv 31 || fail "cut.csv lost lines"

# 5. A capture replaced by another file (a new inode) ends the following too.
cp source.kss moved.kss
"$decode" -f -o moved.csv moved.kss >summary 2>err &
follower=$!
wait_until lines_are moved.csv 31
cp source.kss other.kss && mv other.kss moved.kss
wait_until gone "$follower"
wait "$follower"; status=$?; follower=
[ "$status" -eq 1 ] || fail "a replaced capture: exit $status"
grep -qF "moved.kss was replaced by another file or removed; following ended" err || fail "replaced: $(cat err)"

# 6. Reception times: the writer pauses inside a timestamp frame and again after it, so
#    that the timestamp is the last frame read when the beacon frame after it arrives.
#    Its eight bytes 00 00 01 87 E0 8C CA CD are 1683099536077 ms: 2023-05-03T07:38:56.077Z.
"$make_capture" one.kss 1 5 >/dev/null || fail "cannot make a capture of one beacon"
: >stamped.kss
"$decode" -f --reception-time -o stamped.csv stamped.kss >summary 2>err &
follower=$!
wait_until nonempty stamped.csv
printf '\300\011\000\000\001\207\340\214' >>stamped.kss
sleep 0.5
printf '\312\315\300' >>stamped.kss
sleep 0.5
cat one.kss >>stamped.kss
wait_until lines_are stamped.csv 2
kill -TERM "$follower"
wait "$follower"; status=$?; follower=
[ "$status" -eq 0 ] || fail "--follow --reception-time exited $status; stderr: $(cat err)"
head -c 21 stamped.csv | grep -qxF "Reception Time (UTC);" || fail "reception time header: $(head -c 40 stamped.csv)"
sed -n 2p stamped.csv | grep -q '^2023-05-03T07:38:56\.077Z;' || fail "followed reception time: $(sed -n 2p stamped.csv | head -c 60)"
"$decode" --reception-time -o stamped-plain.csv stamped.kss >/dev/null || fail "plain run with --reception-time failed"
cmp -s stamped.csv stamped-plain.csv || fail "followed lines with reception times differ from the plain export"

# Usage.
"$decode" --follow grow.kss >/dev/null 2>err; [ $? -eq 2 ] || fail "--follow without --output must be refused"

finish "all qav1-decode --follow checks passed"
