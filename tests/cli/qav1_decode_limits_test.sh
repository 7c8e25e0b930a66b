#!/usr/bin/env bash
# qav1-decode --limits on the sample capture with the example limits: the report after the
# summary, the "limits" member of JSON Lines, --fail-on-limits, and limits files refused.
#   qav1_decode_limits_test.sh QAV1_DECODE SAMPLE_CAPTURE EXAMPLE_LIMITS
#
# The expectations are worked out by hand from the example limits and the sample's frames
# (each field read and calibrated as the calibration table of the decoding tests gives):
#   3_3v_current_eps (raw mA; yellow above 192, red above 198): #4 192 at the limit, inside;
#     #5 198 at the red limit, #14 195, #19 193, #24 193 yellow; #7 199 red.
#   uhf_rssi (the float; red below -111.5, yellow below -110): #5 -111.75, #11 -111.75,
#     #18 -112 red; #9 -111.5 at the red limit, #14 -110.5, #20 -111.25, #25 -110.5 yellow.
#   uhf_board_temp (raw * 16 / 10 - 75; yellow below 14): #6 raw 55 gives 13; the others 14.6 up.
#   batt_voltage (raw * 4.333 / 1000; yellow below 8.1 and above 8.35, red above 8.4):
#     #3 8.059, #5 8.068, #14 8.098, #21 8.064 low; #7 8.363, #9 8.354, #11 8.393, #19 8.380
#     high; #6 and #15 8.406 red.
#   resetcount 7, bb_battery_voltage 8.0675..8.24, temperature_x_56 20.4..29.8: inside.
# Records with a red value: 5, 6, 7, 11, 15, 18; with yellow ones only: 3, 9, 14, 19, 20, 21,
# 24, 25.
set -uo pipefail
decode=$1
sample=$(realpath "$2") && limits=$(realpath "$3") || exit 1
. "$(dirname "$0")/../support/test_preamble.sh"
cp "$sample" sample.kss && cp "$limits" limits.csv || exit 1
unset COLUMNS

summary="sample.kss: 33 frames read, 25 beacon frames decoded"
report="  limits: 14 of 25 records have a value outside, 6 a red value
  3_3v_current_eps: yellow_high in 4 records, first #5
  3_3v_current_eps: red_high in 1 record, first #7
  uhf_rssi: red_low in 3 records, first #5
  uhf_rssi: yellow_low in 4 records, first #9
  uhf_board_temp: yellow_low in 1 record, first #6
  batt_voltage: yellow_low in 4 records, first #3
  batt_voltage: yellow_high in 4 records, first #7
  batt_voltage: red_high in 2 records, first #6"

# The report follows the summary line; the CSV export is the one written without limits.
"$decode" -o plain.csv sample.kss >/dev/null 2>&1 || fail "cannot write the export without limits"
expect_status 0 "$decode" --limits limits.csv -o checked.csv sample.kss
[ "$(cat out)" = "$summary, export written to checked.csv
$report" ] || fail "report: $(cat out)"
[ -s err ] && fail "stderr not empty: $(cat err)"
cmp -s plain.csv checked.csv || fail "the CSV export changed with --limits"

# Every capture gets its own report; --fail-on-limits turns a red value into status 3.
expect_status 3 "$decode" --limits=limits.csv --fail-on-limits -o - sample.kss
[ "$(cat err)" = "$summary, export written to -
$report" ] || fail "report on stderr with the export on stdout: $(cat err)"
cmp -s plain.csv out || fail "the CSV export on stdout changed with --limits"
expect_status 3 "$decode" -q --limits limits.csv --fail-on-limits -o quiet.csv sample.kss
[ -s out ] || [ -s err ] && fail "-q printed: $(cat out err)"

# Yellow alone does not fail: the same file without the red limits.
grep -v '^uhf_rssi\|^batt_voltage\|^3_3v' limits.csv >yellow.csv
echo "uhf_rssi,,-110,," >>yellow.csv
expect_status 0 "$decode" --limits yellow.csv --fail-on-limits -o yellow-out.csv sample.kss
[ "$(cat out)" = "$summary, export written to yellow-out.csv
  limits: 8 of 25 records have a value outside, 0 a red value
  uhf_rssi: yellow_low in 7 records, first #5
  uhf_board_temp: yellow_low in 1 record, first #6" ] || fail "yellow report: $(cat out)"

# Nothing outside.
printf 'entry,red_low,yellow_low,yellow_high,red_high\nbatt_voltage,7,7.4,8.5,9\n' >wide.csv
expect_status 0 "$decode" --limits wide.csv --fail-on-limits -o wide-out.csv sample.kss
[ "$(sed -n 2p out)" = "  limits: no value outside in 25 records" ] || fail "inside report: $(cat out)"

# JSON Lines: every record ends with its "limits" member, in entry order.
expect_status 0 "$decode" --limits limits.csv --format jsonl -o checked.jsonl sample.kss
[ "$(wc -l <checked.jsonl)" -eq 25 ] || fail "checked.jsonl has $(wc -l <checked.jsonl) lines"
member() { sed -n "${1}p" checked.jsonl | grep -o ',"limits":{.*}}$'; }
[ "$(member 4)" = ',"limits":{}}' ] || fail "record 4: $(member 4)"
[ "$(member 5)" = ',"limits":{"3_3v_current_eps":"yellow_high","uhf_rssi":"red_low","batt_voltage":"yellow_low"}}' ] \
  || fail "record 5: $(member 5)"
[ "$(member 6)" = ',"limits":{"uhf_board_temp":"yellow_low","batt_voltage":"red_high"}}' ] || fail "record 6: $(member 6)"
[ "$(member 9)" = ',"limits":{"uhf_rssi":"yellow_low","batt_voltage":"yellow_high"}}' ] || fail "record 9: $(member 9)"
[ "$(grep -c '"limits":{}}$' checked.jsonl)" -eq 11 ] || fail "records all inside: $(grep -c '"limits":{}}$' checked.jsonl)"
"$decode" -q --format jsonl -o plain.jsonl sample.kss
[ "$(sed 's/,"limits":{[^}]*}}$/}/' checked.jsonl)" = "$(cat plain.jsonl)" ] || fail "JSON Lines differ beyond the limits member"
grep -q limits plain.jsonl && fail "JSON Lines without --limits have a limits member"

# Following checks each record as it comes: the same lines and report as a plain run.
expect_status 0 "$decode" --follow --idle-exit 0.3 --limits limits.csv --format jsonl -o followed.jsonl sample.kss
cmp -s checked.jsonl followed.jsonl || fail "followed JSON Lines differ from the plain run's"
[ "$(cat out)" = "$summary, export written to followed.jsonl
$report" ] || fail "followed report: $(cat out)"

# Usage.
expect_status 2 "$decode" --fail-on-limits sample.kss
grep -qxF "qav1-decode: --fail-on-limits needs --limits FILE" err || fail "fail-on-limits alone: $(cat err)"
expect_status 2 "$decode" --limits limits.csv --limits limits.csv sample.kss
expect_status 2 "$decode" --limits
grep -qxF "qav1-decode: option --limits needs a value" err || fail "limits without a file: $(cat err)"

# A limits file that cannot be used: status 2, its reason, and nothing written at all.
# Columns: name | the file's text (printf format) | the message after "limits not used: "
rm -f sample.csv sample.jsonl
cases=$(cat <<'TABLE'
unknown entry      |entry,red_low,yellow_low,yellow_high,red_high\nbatt_voltag,7,7.4,8.5,9\n|bad.csv:2: unknown entry "batt_voltag": not a JSON Lines key nor an entry number 1..148
not a number       |entry,red_low,yellow_low,yellow_high,red_high\n# volts\n123,7,7.4,8.5,9V\n|bad.csv:3: red_high "9V" is not a number
decimal comma      |entry,red_low,yellow_low,yellow_high,red_high\n123,7,7.4,8,5,9\n|bad.csv:2: expected 5 cells (entry,red_low,yellow_low,yellow_high,red_high), found 6
out of order       |entry,red_low,yellow_low,yellow_high,red_high\n123,7.4,7,8.5,9\n|bad.csv:2: entry batt_voltage: limits out of order: red_low 7.4 is above yellow_low 7
listed twice       |entry,red_low,yellow_low,yellow_high,red_high\n123,,,,9\nbatt_voltage,,,,9\n|bad.csv:3: entry batt_voltage listed twice, first on line 2
wrong header       |entry;red_low;yellow_low;yellow_high;red_high\n|bad.csv:1: wrong header "entry;red_low;yellow_low;yellow_high;red_high": the first line must be entry,red_low,yellow_low,yellow_high,red_high
empty file         ||bad.csv: no header: the first line must be entry,red_low,yellow_low,yellow_high,red_high
TABLE
)
while IFS='|' read -r row_name text message; do
  row_name=$(echo "$row_name" | sed 's/ *$//')
  printf "$text" >bad.csv
  for format in csv jsonl; do
    "$decode" --limits bad.csv --format "$format" sample.kss >out 2>err
    got=$?
    [ "$got" -eq 2 ] || fail "$row_name ($format): exit status $got, expected 2"
    [ "$(cat err)" = "qav1-decode: limits not used: $message" ] || fail "$row_name ($format): stderr '$(cat err)'"
    [ -s out ] && fail "$row_name ($format): stdout not empty: $(cat out)"
    ls sample.* .sample* 2>/dev/null | grep -vxF sample.kss | grep -q . && fail "$row_name ($format): wrote $(ls sample.* .sample* 2>/dev/null)"
  done
done <<<"$cases"
expect_status 2 "$decode" --limits missing.csv sample.kss
[ "$(cat err)" = "qav1-decode: limits not used: missing.csv: cannot be read: No such file or directory" ] \
  || fail "missing limits file: $(cat err)"
[ -e sample.csv ] && fail "missing limits file: the export was written"

finish "all qav1-decode limits checks passed"
