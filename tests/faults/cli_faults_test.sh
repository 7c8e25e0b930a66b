#!/usr/bin/env bash
# qav1-decode against hostile and unlucky file layouts: one row per case, each in a folder
# of its own, with the exit status, the words on the terminal and the files afterwards.
#   cli_faults_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE
set -uo pipefail
decode=$1
make_capture=$2
export LC_ALL=C.UTF-8
top=$(mktemp -d)
trap 'rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL [$row]: $*" >&2; failures=$((failures + 1)); }

# run STATUS ARGS...: qav1-decode with stdout and stderr in out and err.
run() {
  local want=$1; shift
  "$decode" "$@" >out 2>err
  local got=$?
  [ "$got" -eq "$want" ] || fail "exited $got, expected $want; out: $(cat out); err: $(cat err)"
}

earlier_export() {  # an earlier export of this program: its header line and one record line
  "$make_capture" earlier.kss 1 1 >/dev/null && "$decode" -o "$1" earlier.kss >/dev/null && rm earlier.kss
}

# Two captures of one command that derive one export name: the second is not written.
row_two_captures_one_export() {
  "$make_capture" qav1.pass1.kss 5 7 >/dev/null && "$make_capture" qav1.pass2.kss 3 8 >/dev/null
  run 1 qav1.pass1.kss qav1.pass2.kss
  grep -qxF "qav1.pass1.kss: 7 frames read, 5 beacon frames decoded, export written to qav1.csv" out || fail "$(cat out)"
  grep -qF "qav1.pass2.kss: 3 frames read, 3 beacon frames decoded, export not written to qav1.csv: qav1.csv already holds the export of qav1.pass1.kss from this command; decode each capture on its own with --output to keep both" out \
    || fail "$(cat out)"
  [ "$(wc -l <qav1.csv)" -eq 6 ] || fail "qav1.csv is not the export of the 5 records of pass1"
}

# A read error (reading /proc/self/mem fails at once with EIO) and an earlier export: kept.
row_read_error_keeps_the_earlier_export() {
  ln -s /proc/self/mem pass1.kss && earlier_export pass1.csv && cp pass1.csv before.csv
  run 1 pass1.kss
  grep -qxF "pass1.kss: 0 frames read, 0 beacon frames decoded, reading stopped early at byte 0: Input/output error, export not written to pass1.csv: reading stopped early, so the file that stands there is kept" out \
    || fail "$(cat out)"
  grep -qxF "qav1-decode: error reading pass1.kss at byte 0: Error # 5: Input/output error; 0 records decoded" err || fail "$(cat err)"
  cmp -s pass1.csv before.csv || fail "the earlier export was replaced"
}

# A read error and no export yet: the partial export is written, and the error reported.
row_read_error_without_an_export() {
  ln -s /proc/self/mem pass1.kss
  run 1 pass1.kss
  grep -qxF "pass1.kss: 0 frames read, 0 beacon frames decoded, reading stopped early at byte 0: Input/output error, export written to pass1.csv" out \
    || fail "$(cat out)"
  [ "$(wc -l <pass1.csv)" -eq 1 ] || fail "pass1.csv should hold the header alone"
}

# Capture names that are not UTF-8 keep their bytes: two of them do not collide.
row_capture_names_that_are_not_utf8() {
  "$make_capture" $'caf\xe9.kss' 5 7 >/dev/null && "$make_capture" $'caf\xe8.kss' 3 8 >/dev/null
  run 0 $'caf\xe9.kss' $'caf\xe8.kss'
  [ "$(wc -l <$'caf\xe9.csv')" -eq 6 ] || fail "caf\\xe9.csv missing or wrong: $(ls | od -c)"
  [ "$(wc -l <$'caf\xe8.csv')" -eq 4 ] || fail "caf\\xe8.csv missing or wrong: $(ls | od -c)"
  [ "$(ls | wc -l)" -eq 6 ] || fail "other files appeared: $(ls | od -c)"  # with out and err
}

# A capture inside a folder whose name is not UTF-8, exported to a name that is not either.
row_output_and_folder_names_that_are_not_utf8() {
  mkdir $'d\xff' && "$make_capture" $'d\xff/pass1.kss' 5 7 >/dev/null
  run 0 -o $'out\xe9.csv' $'d\xff/pass1.kss'
  [ "$(wc -l <$'out\xe9.csv')" -eq 6 ] || fail "out\\xe9.csv missing or wrong: $(ls | od -c)"
  [ "$(ls | wc -l)" -eq 4 ] || fail "other files appeared: $(ls | od -c)"  # with out and err
}

# /dev/stdout names the shell's descriptor: a file opened for appending is appended to,
# never replaced (the line written before the command stays, the export follows it).
row_named_standard_output_is_written_where_the_shell_points() {
  "$make_capture" pass1.kss 5 7 >/dev/null && "$decode" -q -o plain.csv pass1.kss
  printf 'the log so far\r\n' >all.csv
  "$decode" -q -o /dev/stdout pass1.kss >>all.csv 2>err || fail "exited $?: $(cat err)"
  { printf 'the log so far\r\n'; cat plain.csv; } | cmp -s - all.csv || fail "all.csv: $(head -c 200 all.csv | od -c | head -5)"
}

# A capture read from standard input is the file behind it: its export never replaces it.
row_standard_input_capture_is_never_replaced() {
  "$make_capture" pass1.kss 5 7 >/dev/null && cp pass1.kss before.kss
  "$decode" -o pass1.kss - <pass1.kss >out 2>err
  local got=$?
  [ "$got" -eq 1 ] || fail "exit status $got; out: $(cat out)"
  grep -qF "export not written to pass1.kss: the export would replace the capture itself" out || fail "$(cat out)"
  cmp -s pass1.kss before.kss || fail "the capture was replaced"
}

# Following into a pipe that no process reads fails at once instead of waiting for ever.
row_follow_into_a_pipe_without_reader() {
  "$make_capture" pass1.kss 5 7 >/dev/null && mkfifo lines
  timeout -k 5 20 "$decode" --follow --idle-exit 0.2 -o lines pass1.kss >out 2>err
  local got=$?
  [ "$got" -eq 1 ] || fail "exit status $got (124 or 137: it waited); out: $(cat out); err: $(cat err)"
  grep -qF "export not written to lines: no process reads the pipe" out || fail "$(cat out)"
}

# A folder named with a closing slash is named whole in the refusal.
row_folder_named_with_a_closing_slash() {
  "$make_capture" pass1.kss 5 7 >/dev/null && mkdir sub
  run 1 -o sub/ pass1.kss
  grep -qF "export not written to sub/: sub/ is a folder; the export is written only as a regular file" out \
    || fail "$(cat out)"
}

# An interrupted decode leaves nothing beside its export: its temporary file is removed and
# the command ends by the signal. The capture is a pipe that stays open, so the decode is
# still running when the signal comes.
row_interrupted_decode_leaves_no_temporary_file() {
  "$make_capture" part.kss 300 7 >/dev/null && mkfifo in.kss
  { cat part.kss; sleep 5; } >in.kss 2>/dev/null &
  "$decode" -o out.csv in.kss >out 2>err &
  local pid=$!
  for _ in $(seq 200); do ls -a | grep -q '\.part$' && break; sleep 0.05; done
  ls -a | grep -q '\.part$' || fail "no temporary file while the export is written: $(ls -a)"
  kill -TERM "$pid"
  wait "$pid"
  local got=$?
  [ "$got" -eq 143 ] || fail "exit status $got; out: $(cat out); err: $(cat err)"
  ! ls -a | grep -q -e '\.part$' -e '^out\.csv$' || fail "left behind: $(ls -a)"
}

# A capture whose name is as long as a folder allows: the export beside it is written.
row_longest_names_are_written() {
  local name
  name=$(printf 'a%.0s' $(seq 251))  # 251 + ".kss" = 255 bytes
  "$make_capture" "$name.kss" 5 7 >/dev/null
  run 0 "$name.kss"
  [ "$(wc -l <"$name.csv")" -eq 6 ] || fail "the export of the longest name is missing: $(cat out)"
}

# Started under nohup, the decode goes on through a hangup and writes its export.
row_hangup_ignored_under_nohup_does_not_stop_the_decode() {
  "$make_capture" part.kss 300 7 >/dev/null && mkfifo in.kss
  { cat part.kss; sleep 1; } >in.kss 2>/dev/null &
  nohup "$decode" -o out.csv in.kss >out 2>err &
  local pid=$!
  for _ in $(seq 200); do ls -a | grep -q '\.part$' && break; sleep 0.05; done
  kill -HUP "$pid"
  wait "$pid"
  local got=$?
  [ "$got" -eq 0 ] || fail "exit status $got; out: $(cat out); err: $(cat err)"
  [ "$(wc -l <out.csv)" -eq 301 ] || fail "out.csv does not hold the 300 records: $(cat out)"
}

for row in $(declare -F | awk '$3 ~ /^row_/ {print $3}'); do
  mkdir "$top/$row" && cd "$top/$row" && "$row"
  cd "$top"
done

if [ "$failures" -ne 0 ]; then echo "$failures checks failed" >&2; exit 1; fi
echo "all qav1-decode fault rows passed"
