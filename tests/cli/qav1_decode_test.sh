#!/usr/bin/env bash
# Runs qav1-decode end to end on generated captures: summaries, exports, exit statuses.
#   qav1_decode_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE
set -uo pipefail
decode=$1
make_capture=$2
. "$(dirname "$0")/../support/test_preamble.sh"

"$make_capture" pass1.kss 5 7 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
"$make_capture" pass2.kss 3 8 >/dev/null || exit 1
crlf=$'\r'

# One capture: its summary line and its export next to it.
expect_status 0 "$decode" pass1.kss
[ "$(cat out)" = "pass1.kss: 7 frames read, 5 beacon frames decoded, export written to pass1.csv" ] \
  || fail "summary: $(cat out)"
[ -s err ] && fail "stderr not empty: $(cat err)"
[ "$(wc -l <pass1.csv)" -eq 6 ] || fail "pass1.csv has $(wc -l <pass1.csv) lines, expected 6"
head -c 22 pass1.csv | grep -qxF "FCPU_Time;Error Status" || fail "export header: $(head -c 40 pass1.csv)"
[ "$(grep -c ";$crlf\$" pass1.csv)" -eq 6 ] || fail "every line must end with ';' CR LF"

# The export on standard output is byte for byte the export file; the summary moves to stderr.
expect_status 0 "$decode" --output - pass1.kss
cmp -s out pass1.csv || fail "--output - differs from the export file"
grep -qF "pass1.kss: 7 frames read, 5 beacon frames decoded, export written to -" err || fail "summary on stderr: $(cat err)"

# --output FILE writes there and leaves nothing next to the capture.
expect_status 0 "$decode" -o "$work/elsewhere.txt" pass2.kss
[ -f elsewhere.txt ] && [ ! -e pass2.csv ] || fail "-o did not write elsewhere.txt alone"
[ "$(wc -l <elsewhere.txt)" -eq 4 ] || fail "elsewhere.txt has $(wc -l <elsewhere.txt) lines"

# The locale decides the decimal separator; ";" stays.
expect_status 0 env LC_ALL=de_DE.UTF-8 "$decode" -o - pass2.kss
sed -n 2p out | grep -qE '^[0-9]{2}\.[0-9]{2}\.[0-9]{4} [0-9]{2}:[0-9]{2}:[0-9]{2};[0-9-]+,[0-9]{2};' \
  || fail "German export line: $(sed -n 2p out | cut -c1-60)"

# A full device cannot take the export.
expect_status 1 "$decode" --output /dev/full pass1.kss
grep -qF "export not written to /dev/full" out || fail "/dev/full summary: $(cat out)"

# A missing capture: the open error on stderr, the other capture still decoded.
expect_status 1 "$decode" missing.kss pass2.kss
grep -qF "Open Error: The following error with missing.kss occured: " err || fail "open error: $(cat err)"
grep -qxF "Error # 2" err || fail "error number: $(cat err)"
[ "$(wc -l <out)" -eq 2 ] || fail "expected two summary lines: $(cat out)"
grep -qF "pass2.kss: 3 frames read, 3 beacon frames decoded, export written to pass2.csv" out \
  || fail "second capture: $(cat out)"

# A capture whose export would be itself is never replaced.
cp pass1.kss self.csv
expect_status 1 "$decode" self.csv
cmp -s self.csv pass1.kss || fail "the capture self.csv was changed"
grep -qF "export not written to self.csv: the export would replace the capture itself" out || fail "self: $(cat out)"

# A folder where the export should go.
mkdir blocked.csv && cp pass1.kss blocked.kss
expect_status 1 "$decode" blocked.kss
[ -d blocked.csv ] || fail "the folder blocked.csv was replaced"

# Usage.
expect_status 0 "$decode" --version
grep -qF "1.0.1 BETA" out || fail "version: $(cat out)"
expect_status 0 "$decode" --help
grep -qF "Usage: qav1-decode" out || fail "help: $(cat out)"
expect_status 2 "$decode"
expect_status 2 "$decode" --frobnicate pass1.kss
expect_status 2 "$decode" --output x.csv pass1.kss pass2.kss
expect_status 2 "$decode" pass1.kss --output

finish "all qav1-decode checks passed"
