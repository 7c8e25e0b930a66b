#!/usr/bin/env bash
# The command-line cases of qav1-decode, one table row each: what goes in on standard
# input, where standard output goes, the exit status, and what standard output, standard
# error and the files written must show.
#   qav1_decode_cases.sh QAV1_DECODE QAV1_MAKE_CAPTURE
set -uo pipefail
decode=$1
make_capture=$2
. "$(dirname "$0")/../support/test_preamble.sh"
unset COLUMNS

"$make_capture" pass1.kss 5 7 >/dev/null || { echo "cannot make a capture" >&2; exit 1; }
printf 'no KISS frame in here\n' >text.kss
# A timestamp frame as gr-satellites writes one (type byte 09, then 00 00 01 87 E0 8C CA CD:
# 1683099536077 ms since 1970, 2023-05-03T07:38:56.077Z) before the first beacon frame.
{ printf '\300\011\000\000\001\207\340\214\312\315\300'; cat pass1.kss; } >stamped.kss
# The reference export, written next to the capture as every release has written it.
"$decode" pass1.kss >/dev/null 2>&1 && [ -s pass1.csv ] || { echo "cannot make the reference export" >&2; exit 1; }

note="no beacon frames found: is this a capture of the satellite's beacon?"
no_time_note="no reception time in this capture: no beacon frame comes right after a timestamp frame"
summary="7 frames read, 5 beacon frames decoded"

# check WHAT FILE EXPECTATION: empty | is:TEXT (the whole text) | has:TEXT (one whole line)
# | grep:REGEX (some line) | lines:N | same:FILE (byte for byte) | any
check() {
  local what=$1 file=$2 expectation=$3
  case $expectation in
    any) ;;
    empty) [ ! -s "$file" ] || fail "$row_name: $what not empty: $(head -c 300 "$file")" ;;
    is:*) [ "$(cat "$file")" = "${expectation#is:}" ] || fail "$row_name: $what is '$(head -c 300 "$file")', expected '${expectation#is:}'" ;;
    has:*) grep -qxF -- "${expectation#has:}" "$file" || fail "$row_name: $what lacks the line '${expectation#has:}': $(head -c 300 "$file")" ;;
    grep:*) grep -qE -- "${expectation#grep:}" "$file" || fail "$row_name: $what matches no '${expectation#grep:}': $(head -c 300 "$file")" ;;
    lines:*) [ "$(wc -l <"$file")" -eq "${expectation#lines:}" ] || fail "$row_name: $what has $(wc -l <"$file") lines, expected ${expectation#lines:}" ;;
    same:*) cmp -s "$file" "${expectation#same:}" || fail "$row_name: $what differs from ${expectation#same:}" ;;
    *) fail "$row_name: unknown expectation $expectation" ;;
  esac
}

# Columns: name | exit status | standard input | standard output | stdout check | stderr check
#          | file written and its check ("-" for none) | arguments
cases=$(cat <<TABLE
stdin capture to stdout   |0|pass1.kss|out      |same:pass1.csv |has:-: $summary, export written to - |-                       |-o - -
stdin capture to a file   |0|pass1.kss|out      |has:-: $summary, export written to piped.csv |empty |piped.csv same:pass1.csv |--output piped.csv -
stdin needs --output      |2|pass1.kss|out      |empty          |grep:standard input needs --output |-          |-
output value attached     |0|-        |out      |has:pass1.kss: $summary, export written to attached.csv |empty |attached.csv same:pass1.csv |-oattached.csv pass1.kss
quiet                     |0|-        |out      |empty          |empty                        |quiet.csv same:pass1.csv  |-q -o quiet.csv pass1.kss
quiet, long form          |0|-        |out      |empty          |empty                        |quiet2.csv same:pass1.csv |--quiet -o quiet2.csv pass1.kss
no beacon note            |0|-        |out      |has:text.kss: 0 frames read, 0 beacon frames decoded, export written to text.csv |is:qav1-decode: text.kss: $note |text.csv lines:1 |-o text.csv text.kss
no beacon note, quiet     |0|-        |out      |empty          |empty                        |-                         |-q -o text.csv text.kss
summary on a full device  |1|-        |/dev/full|any            |is:qav1-decode: cannot write the summary: No space left on device |full.csv same:pass1.csv |-o full.csv pass1.kss
quiet on a full device    |0|-        |/dev/full|any            |empty                        |-                         |-q -o full.csv pass1.kss
version on a full device  |1|-        |/dev/full|any            |grep:cannot write            |-                         |--version
JSON Lines to stdout      |0|-        |out      |lines:5        |has:pass1.kss: $summary, export written to - |-      |--format jsonl -o - pass1.kss
JSON Lines, no value      |0|-        |out      |grep:^\{"received":null,"fcpu_rtc_time":"[0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2}Z","ptb_rtc_time":-?[0-9]+,"resetcount":-?[0-9]+,"error_status":|any |- |--format=jsonl -o - pass1.kss
JSON Lines, received     |0|-        |out      |grep:^\{"received":"2023-05-03T07:38:56\.077Z","fcpu_rtc_time":"2010-01-01T12:00:00Z", |any |- |--format jsonl -o - stamped.kss
JSON Lines next to capture|0|-        |out      |has:pass1.kss: $summary, export written to pass1.jsonl |empty |pass1.jsonl lines:5 |--format jsonl pass1.kss
timestamps, plain CSV     |0|-        |out      |any            |empty                        |stamped.csv same:pass1.csv |-q stamped.kss
reception time header     |0|-        |out      |grep:^Reception Time \(UTC\);FCPU_Time;Error Status +;SD Error Status +; |empty |- |-q --reception-time -o - stamped.kss
reception time of record 1|0|-        |out      |grep:^2023-05-03T07:38:56\.077Z;1 Jan 2010 12:00:00;0\.00; |empty |-  |--reception-time -q -o - stamped.kss
no reception time, record |0|-        |out      |grep:^;1 Jan 2010 12:00:30;0\.00;   |empty                     |-      |--reception-time -q -o - stamped.kss
no reception time note    |0|-        |out      |has:pass1.kss: $summary, export written to rt.csv |is:qav1-decode: pass1.kss: $no_time_note |rt.csv lines:6 |--reception-time -o rt.csv pass1.kss
no reception time, quiet  |0|-        |out      |empty          |empty                        |-                         |--reception-time -q -o rt.csv pass1.kss
no reception time, no ask |0|-        |out      |any            |empty                        |-                         |-o plain.csv pass1.kss
unknown format            |2|-        |out      |empty          |grep:unknown format xml       |-                         |--format xml pass1.kss
list of entries           |0|-        |out      |lines:149      |empty                        |-                         |--list-entries
entry in the list         |0|-        |out      |grep:^ +34  uhf_rssi +UHF RSSI +dBm +Count$ |empty |-            |--list-entries
signed keys in the list   |0|-        |out      |grep:^ +105  voltage_x_105 +Voltage -X +V +Fixed2$ |empty |-    |--list-entries
TABLE
)

while IFS='|' read -r row_name status input output out_check err_check written args; do
  row_name=$(echo "$row_name" | sed 's/ *$//')
  input=$(echo "$input" | tr -d ' ')
  output=$(echo "$output" | tr -d ' ')
  out_check=$(echo "$out_check" | sed 's/ *$//')
  err_check=$(echo "$err_check" | sed 's/ *$//')
  read -r written_file written_check <<<"$written"
  read -ra arguments <<<"$args"
  [ "$written_file" != "-" ] && rm -f "$written_file"
  [ "$input" = "-" ] && input=/dev/null
  target=out
  [ "$output" = "out" ] || target=$output
  "$decode" "${arguments[@]}" <"$input" >"$target" 2>err
  got=$?
  [ "$got" -eq "$status" ] || fail "$row_name: exit status $got, expected $status; stderr: $(cat err)"
  [ "$output" = "out" ] && check "stdout" out "$out_check"
  check "stderr" err "$err_check"
  if [ "$written_file" != "-" ]; then
    if [ -f "$written_file" ]; then check "$written_file" "$written_file" "$written_check"; else fail "$row_name: $written_file not written"; fi
  fi
  rm -f out err
done <<<"$cases"

# With --reception-time every line is the plain export's line with one field in front.
"$decode" -q --reception-time -o stamped-rt.csv stamped.kss
cut -d';' -f2- stamped-rt.csv | cmp -s - pass1.csv || fail "reception time column: the rest of each line differs from the plain export"

finish "all qav1-decode cases passed"
