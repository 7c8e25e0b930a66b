#!/usr/bin/env bash
# Runs qav1-archive end to end: imports and their summaries, exports against qav1-decode's,
# ranges, refusals, concurrent imports, an interrupted import, a read-only archive.
#   qav1_archive_test.sh QAV1_ARCHIVE QAV1_DECODE QAV1_MAKE_CAPTURE TEST_DATA_DIR
set -uo pipefail
archive=$1
decode=$2
make_capture=$3
data=$4
. "$(dirname "$0")/../support/test_preamble.sh"

count() { sqlite3 "$1" "$2"; }

# The generator draws beacons in order from its seed: the 25 beacons of p25 are the first
# 25 of p40, one every 30 s of the satellite's clock, in one reset.
"$make_capture" p25.kss 25 7 >made25 || { echo "cannot make a capture" >&2; exit 1; }
"$make_capture" p40.kss 40 7 >made40 || exit 1
others25=$(sed -n 's/.* beacon frames, \([0-9]*\) other frames$/\1/p' made25)
others40=$(sed -n 's/.* beacon frames, \([0-9]*\) other frames$/\1/p' made40)

# Two captures: the second holds the first's beacons and 15 more.
expect_status 0 "$archive" import passes.sqlite p25.kss p40.kss
[ "$(sed -n 1p out)" = "p25.kss: KISS capture, $((25 + others25)) frames, 25 beacons, 25 new, 0 already there, 25 new receptions" ] \
  || fail "first summary: $(sed -n 1p out)"
[ "$(sed -n 2p out)" = "p40.kss: KISS capture, $((40 + others40)) frames, 40 beacons, 15 new, 25 already there, 40 new receptions" ] \
  || fail "second summary: $(sed -n 2p out)"
[ -s err ] && fail "stderr not empty: $(cat err)"

# The same source again adds nothing, and the file does not change.
cp passes.sqlite before.sqlite
expect_status 0 "$archive" import passes.sqlite p40.kss
grep -qF "40 beacons, 0 new, 40 already there, 0 new receptions" out || fail "re-import: $(cat out)"
cmp -s passes.sqlite before.sqlite || fail "a re-import changed the archive"
expect_status 0 "$archive" import --quiet passes.sqlite p25.kss
[ -s out ] && fail "--quiet printed: $(cat out)"

# The export is qav1-decode's export of p40, whose beacons are the archive's in its order.
"$decode" -q -o p40.csv p40.kss && "$decode" -q --format jsonl -o p40.jsonl p40.kss || exit 1
expect_status 0 "$archive" export passes.sqlite
[ "$(cat out)" = "passes.sqlite: 40 records, export written to passes.csv" ] || fail "export summary: $(cat out)"
cmp -s passes.csv p40.csv || fail "the archive's CSV differs from qav1-decode's"
expect_status 0 "$archive" export --format jsonl passes.sqlite
cmp -s passes.jsonl p40.jsonl || fail "the archive's JSON Lines differ from qav1-decode's"
expect_status 0 "$archive" export -o - passes.sqlite
cmp -s out p40.csv || fail "export to standard output differs"
grep -qxF "passes.sqlite: 40 records, export written to -" err || fail "summary on stderr: $(cat err)"
# A second export replaces the first, which is known by its header.
expect_status 0 "$archive" export passes.sqlite

# Record numbers of the archive order: records 2 and 3 are lines 3 and 4 of the export.
expect_status 0 "$archive" export --records 2..3 -o - passes.sqlite
sed -n '1p;3,4p' p40.csv | cmp -s - out || fail "--records 2..3"
# Satellite time within the reset: the clock starts at 2010-01-01T12:00:00Z and steps 30 s,
# so 12:01:00..12:02:00 holds beacons 3 to 5.
expect_status 0 "$archive" export --reset 7 --satellite-time 2010-01-01T12:01..2010-01-01T12:02:00 -o - passes.sqlite
sed -n '1p;4,6p' p40.csv | cmp -s - out || fail "--satellite-time: $(cut -c1-30 out)"
# None of these beacons has a reception time.
expect_status 0 "$archive" export --received 2000-01-01.. -o - passes.sqlite
[ "$(wc -l <out)" -eq 1 ] || fail "--received chose records without a reception time"

# The network's frames: a line of another form is counted and named.
printf '2023-05-03 07:38:56|%s\r\nno frame here\r\n' \
  "$(sqlite3 passes.sqlite "SELECT substr(hex(frame), 3) FROM frames ORDER BY id LIMIT 1")" >frames.txt
expect_status 0 "$archive" import passes.sqlite frames.txt
grep -qxF "frames.txt: SatNOGS frame export, 1 frames, 1 beacons, 0 new, 1 already there, 1 new receptions, 1 lines not understood" out \
  || fail "frame export summary: $(cat out)"
grep -qF "frames.txt: 1 lines are not frame lines \"YYYY-MM-DD HH:MM:SS|HEX\" and were skipped; the first is line 2" err \
  || fail "note on the line: $(cat err)"
[ "$(count passes.sqlite "SELECT first_received_utc FROM records_utc ORDER BY id LIMIT 1")" = "2023-05-03T07:38:56.000Z" ] \
  || fail "the reception time was not kept"
expect_status 0 "$archive" info passes.sqlite
grep -qxF "passes.sqlite: 40 beacons, 66 receptions, 3 sources" out || fail "info: $(head -1 out)"
grep -qF "ResetCount 7: 40 beacons, satellite time 2010-01-01T12:00:00Z to 2010-01-01T12:19:30Z, received 2023-05-03T07:38:56.000Z to 2023-05-03T07:38:56.000Z, 0 gaps" out \
  || fail "info per reset: $(cat out)"

# A missing source is reported; the others are imported, and the status says so.
expect_status 1 "$archive" import passes.sqlite missing.kss p25.kss
grep -qF "missing.kss: not imported: No such file or directory" err || fail "missing source: $(cat err)"
grep -qF "p25.kss: KISS capture" out || fail "the source after the missing one: $(cat out)"

# A file that is not an archive is refused and left as it was.
printf 'my notes\n' >notes.txt
expect_status 1 "$archive" import notes.txt p25.kss
grep -qF "notes.txt: nothing imported: not an SQLite database, so not an archive" err || fail "text: $(cat err)"
[ "$(cat notes.txt)" = "my notes" ] || fail "the text file was changed"
sqlite3 other.db "CREATE TABLE t(x); INSERT INTO t VALUES (1);"
cp other.db other-before.db
expect_status 1 "$archive" import other.db p25.kss
grep -qF "p25.kss: not imported into other.db: an SQLite database of another program, not an archive" err \
  || fail "other database: $(cat err)"
cmp -s other.db other-before.db || fail "another program's database was changed"
expect_status 1 "$archive" export notes.txt
expect_status 1 "$archive" info missing.sqlite

# Usage.
expect_status 0 "$archive" --version
grep -qF "1.0.1 BETA" out || fail "version: $(cat out)"
expect_status 0 "$archive" --help
grep -qF "Usage: qav1-archive import [--station CALLSIGN] ARCHIVE SOURCE..." out || fail "help: $(cat out)"
expect_status 2 "$archive"
expect_status 2 "$archive" merge passes.sqlite
expect_status 2 "$archive" import passes.sqlite
expect_status 2 "$archive" export passes.sqlite p25.kss
expect_status 2 "$archive" import --records 1..2 passes.sqlite p25.kss
expect_status 2 "$archive" export --records 3..2 passes.sqlite
expect_status 2 "$archive" export --satellite-time 2010-01-01 passes.sqlite
expect_status 2 "$archive" export --received yesterday passes.sqlite

# Two imports into one new archive at once: both land, neither finds it locked.
"$make_capture" big1.kss 6000 21 >/dev/null && "$make_capture" big2.kss 6000 22 >/dev/null || exit 1
"$archive" import -q both.sqlite big1.kss 2>err1 & first=$!
"$archive" import -q both.sqlite big2.kss 2>err2 & second=$!
wait $first || fail "the first of two concurrent imports failed: $(cat err1)"
wait $second || fail "the second of two concurrent imports failed: $(cat err2)"
both=$(count both.sqlite "SELECT count(*) FROM records")
single1=$("$archive" import one.sqlite big1.kss | sed -n 's/.* beacons, \([0-9]*\) new.*/\1/p')
single2=$("$archive" import two.sqlite big2.kss | sed -n 's/.* beacons, \([0-9]*\) new.*/\1/p')
[ "$both" -eq $((single1 + single2)) ] || fail "concurrent imports hold $both records, expected $single1 + $single2"

# An import ended by a signal while it writes ends by that signal, as qav1-decode does;
# the archive's next user rolls the source back from the journal, as after a kill.
# (SIGTERM: a background job of a script starts with SIGINT ignored, and keeps it so.)
"$make_capture" long.kss 40000 23 >/dev/null || exit 1
cp passes.sqlite before.sqlite
"$archive" import passes.sqlite long.kss >/dev/null 2>&1 & importing=$!
for _ in $(seq 200); do [ -e passes.sqlite-journal ] && break; sleep 0.05; done
kill -TERM $importing
wait $importing
status=$?
[ "$status" -eq 143 ] || fail "the interrupted import exited $status, expected 143"
[ -e passes.sqlite-journal ] || fail "the interrupted import left no journal: was it writing?"
expect_status 0 "$archive" info passes.sqlite
grep -qxF "passes.sqlite: 40 beacons, 66 receptions, 3 sources" out || fail "info after the interrupt: $(head -1 out)"
# A journal whose header was never completed (the import ended before it wrote a page into
# the archive) is no hot journal: SQLite leaves it to the next import, which overwrites it.
# Either way the archive is as it was.
cmp -s passes.sqlite before.sqlite || fail "the interrupted import changed the archive"

# An archive in a folder that nobody may write to is read all the same.
mkdir shelf && cp before.sqlite shelf/passes.sqlite && chmod 0444 shelf/passes.sqlite && chmod 0555 shelf
chmod o+x "$work"
as_reader=()
if [ "$(id -u)" -eq 0 ]; then as_reader=(setpriv --reuid=nobody --regid=nogroup --clear-groups); fi
expect_status 0 "${as_reader[@]}" "$archive" export -o - shelf/passes.sqlite
cmp -s out p40.csv || fail "the read-only archive's export differs: $(cat err)"
expect_status 0 "${as_reader[@]}" "$archive" info shelf/passes.sqlite
expect_status 1 "${as_reader[@]}" "$archive" import shelf/passes.sqlite p25.kss
grep -qF "shelf/passes.sqlite: nothing imported: cannot be written: " err || fail "read-only import: $(cat err)"

# The export is written only over an earlier export: never over another archive, a capture
# or a notes file, at the name the user gave as next to the archive.
for target in other.db p25.kss notes.txt; do
  cp "$target" target-before
  expect_status 1 "$archive" export passes.sqlite -o "$target"
  grep -qF "export of passes.sqlite not written: a file that is not an earlier export of this program stands there" err \
    || fail "export over $target: $(cat err)"
  cmp -s "$target" target-before || fail "the export replaced $target"
done
expect_status 0 "$archive" export passes.sqlite -o p40-again.csv
expect_status 0 "$archive" export passes.sqlite -o p40-again.csv
cmp -s p40-again.csv p40.csv || fail "an earlier export was not replaced by the same export"

# Standard output or error that is the archive itself (a shell's >>) is refused before
# anything is written, as qav1-decode refuses its capture there.
cp passes.sqlite before.sqlite
"$archive" export passes.sqlite -o - >>passes.sqlite 2>err
status=$?
[ "$status" -eq 1 ] || fail "export onto the archive itself exited $status"
grep -qxF "qav1-archive: passes.sqlite: nothing done: standard output is the archive itself, which is never written" err \
  || fail "export onto the archive: $(cat err)"
"$archive" import passes.sqlite p25.kss >out 2>>passes.sqlite
[ $? -eq 1 ] || fail "an import whose standard error is the archive was not refused"
cmp -s passes.sqlite before.sqlite || fail "the archive was written through a standard stream"

# Record numbers beyond the archive select nothing; beyond the numbers SQLite counts, wrong usage.
expect_status 0 "$archive" export --records 9223372036854775807 -o - passes.sqlite
[ "$(wc -l <out)" -eq 1 ] || fail "--records beyond the archive chose records: $(wc -l <out) lines"
expect_status 2 "$archive" export --records 18446744073709551615 -o - passes.sqlite
grep -qF "option --records: record numbers go up to 9223372036854775807: 18446744073709551615" err \
  || fail "--records beyond the type: $(cat err)"

# A frame export with a byte order mark is still a frame export.
printf '\xEF\xBB\xBF2023-05-03 07:38:58|%s\r\n' \
  "$(sqlite3 passes.sqlite "SELECT substr(hex(frame), 3) FROM frames ORDER BY id LIMIT 1")" >bom.txt
expect_status 0 "$archive" import passes.sqlite bom.txt
grep -qxF "bom.txt: SatNOGS frame export, 1 frames, 1 beacons, 0 new, 1 already there, 1 new receptions" out \
  || fail "frame export with a byte order mark: $(cat out)"

# A source named with control characters is quoted in the archive's information too.
cp bom.txt $'new\nline;\e[31mred.txt'
expect_status 0 "$archive" import -q passes.sqlite $'new\nline;\e[31mred.txt'
expect_status 0 "$archive" info passes.sqlite
grep -qxF "  also imported as 'new'\$'\\n''line;'\$'\\033''[31mred.txt'" out \
  || fail "info names a source raw: $(cat -v out)"

# One line of a gibibyte after a frame line is one line not understood, read in bounded
# memory: the command may use a quarter of the line's size in address space (it needs
# about 60 MiB). The file is sparse: it takes no room on the disk.
if ldd "$archive" 2>/dev/null | grep -q libasan; then
  echo "skipped: the gibibyte line under ulimit -v (AddressSanitizer reserves more address space)"
else
  printf '2023-05-03 07:38:59|%s\n' \
    "$(sqlite3 passes.sqlite "SELECT substr(hex(frame), 3) FROM frames ORDER BY id LIMIT 1")" >long.txt
  truncate -s 1G long.txt
  (ulimit -v 262144; "$archive" import passes.sqlite long.txt) >out 2>err
  [ $? -eq 0 ] || fail "a gibibyte line under ulimit -v: $(cat err)"
  grep -qF "long.txt: SatNOGS frame export, 1 frames, 1 beacons, 0 new, 1 already there, 1 new receptions, 1 lines not understood" out \
    || fail "a gibibyte line: $(cat out)"
  rm -f long.txt
fi

# Three imports into a missing archive at once, and six small ones beside a big one: all land.
for i in 1 2 3 4 5 6; do "$make_capture" small$i.kss 30 $((40 + i)) >/dev/null || exit 1; done
pids=()
for i in 1 2 3; do "$archive" import -q three.sqlite small$i.kss 2>err-three$i & pids+=($!); done
for i in 0 1 2; do wait "${pids[$i]}" || fail "import $((i + 1)) of three into a missing archive: $(cat err-three$((i + 1)))"; done
[ "$(count three.sqlite "SELECT count(*) FROM sources")" -eq 3 ] || fail "three concurrent imports: not all sources landed"
"$archive" import -q six.sqlite big1.kss 2>err-big & pids=($!)
for i in 1 2 3 4 5 6; do "$archive" import -q six.sqlite small$i.kss 2>err-six$i & pids+=($!); done
for i in 0 1 2 3 4 5 6; do wait "${pids[$i]}" || fail "import $i beside a big one failed: $(cat err-big err-six* 2>/dev/null)"; done
[ "$(count six.sqlite "SELECT count(*) FROM sources")" -eq 7 ] || fail "imports beside a big one: not all sources landed"

# The system's words: a file size limit, a link into a missing folder, a folder that does
# not allow the journal.
(ulimit -f 64; "$archive" import fsz.sqlite big1.kss) >out 2>err
[ $? -eq 1 ] || fail "an import past the file size limit did not fail"
grep -qF "big1.kss: not imported into fsz.sqlite: File too large: the archive may not grow past the largest file allowed here" err \
  || fail "file size limit: $(cat err)"
ln -s nowhere/a.sqlite dangling.sqlite
expect_status 1 "$archive" import dangling.sqlite p25.kss
grep -qF "dangling.sqlite: nothing imported: a link to nowhere/a.sqlite, in a folder that does not exist" err \
  || fail "link into a missing folder: $(cat err)"
[ -e nowhere ] && fail "a folder was made for the link"
mkdir fixed && cp before.sqlite fixed/passes.sqlite && chmod 0666 fixed/passes.sqlite && chmod 0555 fixed
expect_status 1 "${as_reader[@]}" "$archive" import fixed/passes.sqlite p25.kss
grep -qF "fixed/passes.sqlite: nothing imported: its folder does not let the journal be created beside it" err \
  || fail "a folder without room for the journal: $(cat err)"
cmp -s fixed/passes.sqlite before.sqlite || fail "the archive in a fixed folder was changed"

# A station's name is kept as it is written, however much it looks like SQL.
expect_status 0 "$archive" import --station "x'); DROP TABLE records; --" stations.sqlite p25.kss
expect_status 0 "$archive" info stations.sqlite
grep -qxF "station x'); DROP TABLE records; --: 25 receptions of 25 beacons" out || fail "station: $(cat out)"
[ "$(count stations.sqlite "SELECT count(*) FROM records")" = 25 ] || fail "the records of the station's import"

# A timestamp of the year 10000 (253402300800000 ms) before the first beacon: the beacon is
# kept, received at no known time, and the summary says so.
{ printf '\xc0\x09\x00\x00\xe6\x77\xd2\x1f\xdc\x00\xc0'; cat p25.kss; } >far.kss
expect_status 0 "$archive" import far.sqlite far.kss
grep -qF "25 new receptions, 1 reception time after 9999 not taken" out || fail "far-off time: $(cat out)"
[ "$(count far.sqlite "SELECT count(*) FROM receptions WHERE received IS NULL")" = 25 ] \
  || fail "the far-off time was taken"

# An archive of the first schema is brought up to date by its first export, which is the
# export of the program of that schema, byte for byte.
cp "$data/schema1-archive.sqlite" old.sqlite
expect_status 0 "$archive" export --format jsonl -o - old.sqlite
cmp -s out "$data/schema1-export.jsonl" || fail "the upgraded archive's export differs"
[ "$(count old.sqlite "PRAGMA user_version")" = 2 ] || fail "the archive was not upgraded"

finish "all qav1-archive checks passed"
