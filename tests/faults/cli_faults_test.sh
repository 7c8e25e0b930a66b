#!/usr/bin/env bash
# qav1-decode against hostile and unlucky file layouts: one row per case, each in a folder
# of its own, with the exit status, the words on the terminal and the files afterwards.
#   cli_faults_test.sh QAV1_DECODE QAV1_MAKE_CAPTURE QAV1_DESKTOP_PROGRAM QAV1_KISS_SERVER
set -uo pipefail
decode=$1
make_capture=$2
desktop=$3
kiss_server=$4
export LC_ALL=C.UTF-8
top=$(mktemp -d)
servers=()
trap 'for s in "${servers[@]}"; do kill "$s" 2>/dev/null; done; rm -rf "$top"' EXIT
failures=0
fail() { echo "FAIL [$row]: $*" >&2; failures=$((failures + 1)); }

# run STATUS ARGS...: qav1-decode with stdout and stderr in out and err.
run() {
  local want=$1; shift
  "$decode" "$@" >out 2>err
  local got=$?
  [ "$got" -eq "$want" ] || fail "exited $got, expected $want; out: $(cat out); err: $(cat err)"
}

# wait_for_temporary [FOLDER]: waits until the export's temporary file stands in the folder,
# at most 20 s; a failure when it never comes.
wait_for_temporary() {
  local folder=${1:-.}
  for _ in $(seq 400); do ls -A "$folder" | grep -q '\.part$' && return 0; sleep 0.05; done
  fail "no temporary file in $folder while the export is written: $(ls -A "$folder")"
  return 1
}

no_temporary_left() {  # [FOLDER]
  ! ls -A "${1:-.}" | grep -q '\.part$' || fail "a temporary file was left behind: $(ls -A "${1:-.}")"
}

# held_capture SOURCE FIFO: the FIFO gives the source's bytes, then stays open, the
# decode waiting for more, until release_capture.
held_capture() {
  mkfifo "$2" && rm -f go
  { cat "$1"; until [ -e go ]; do sleep 0.02; done; } >"$2" 2>/dev/null &
  holder=$!
}
release_capture() { touch go; [ -z "${holder:-}" ] || wait "$holder"; holder=; }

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
  [ "$(cat err)" = "qav1-decode: error reading pass1.kss at byte 0: Error # 5: Input/output error; 0 records decoded
qav1-decode: export of pass1.kss not written: reading stopped early, so the file that stands there is kept" ] || fail "$(cat err)"
  cmp -s pass1.csv before.csv || fail "the earlier export was replaced"
}

# A read error and no export yet: the partial export is written, and the error reported.
row_read_error_without_an_export() {
  ln -s /proc/self/mem pass1.kss
  run 1 pass1.kss
  grep -qxF "pass1.kss: 0 frames read, 0 beacon frames decoded, reading stopped early at byte 0: Input/output error, export written to pass1.csv" out \
    || fail "$(cat out)"
  [ "$(wc -l <pass1.csv)" -eq 1 ] || fail "pass1.csv should hold the header alone"
  # Not read through: nothing is said of beacon frames it lacks.
  [ "$(cat err)" = "qav1-decode: error reading pass1.kss at byte 0: Error # 5: Input/output error; 0 records decoded" ] \
    || fail "$(cat err)"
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

# A file that appears at the export's name while the export is written is kept: the run
# refuses the export and leaves no temporary. The capture comes through a FIFO held open
# until the file is there.
row_file_that_appears_at_the_export_name_is_kept() {
  "$make_capture" part.kss 300 7 >/dev/null && held_capture part.kss in.kss
  "$decode" in.kss >out 2>err &
  local pid=$!
  wait_for_temporary || return
  echo notes >in.csv && release_capture
  wait "$pid"
  local got=$?
  [ "$got" -eq 1 ] || fail "exit status $got; out: $(cat out); err: $(cat err)"
  [ "$(cat in.csv)" = notes ] || fail "the notes were replaced: $(head -c 80 in.csv)"
  grep -qF ", export not written to in.csv: a file appeared at in.csv while the export was written; it is left as it is" out \
    || fail "$(cat out)"
  no_temporary_left
}

# An earlier export that is written over in place while the new one is made (same file,
# other content) is no longer the program's own: it is kept.
row_earlier_export_rewritten_during_the_run_is_kept() {
  "$make_capture" part.kss 300 7 >/dev/null && earlier_export in.csv && held_capture part.kss in.kss
  "$decode" in.kss >out 2>err &
  local pid=$!
  wait_for_temporary || return
  echo notes >in.csv && release_capture
  wait "$pid"
  [ "$(cat in.csv)" = notes ] || fail "the notes were replaced: $(head -c 80 in.csv)"
  grep -qF "export not written to in.csv: the file at in.csv was changed while the export was written; it is left as it is" out \
    || fail "$(cat out)"
  no_temporary_left
}

# Standard output or standard error that is the capture itself: refused before anything
# is written, the capture unchanged. Columns: the stream that is the capture | the
# arguments (standard input is the capture too) | the capture's name in the refusal, which
# is read on the other stream ("none": no stream may take it).
row_standard_streams_into_the_capture_are_refused() {
  "$make_capture" c.kss 5 7 >/dev/null && cp c.kss before.kss
  while IFS='|' read -r stream arguments name; do
    cp before.kss c.kss && rm -f said
    case $stream in
      output) "$decode" $arguments <c.kss >>c.kss 2>said ;;
      error) "$decode" $arguments <c.kss 2>>c.kss >said ;;
      both) "$decode" $arguments <c.kss >>c.kss 2>&1 ;;
    esac
    local got=$?
    [ "$got" -eq 1 ] || fail "$stream $arguments: exit status $got"
    cmp -s c.kss before.kss || fail "$stream $arguments: the capture was changed: $(tail -c 120 c.kss | od -c | head -3)"
    if [ "$name" != none ]; then
      [ "$(cat said)" = "qav1-decode: $name: nothing decoded: standard $stream is the capture itself, which is never written" ] \
        || fail "$stream $arguments: $(cat said)"
    elif [ -e said ]; then
      [ ! -s said ] || fail "$stream $arguments: the refusal went to the export: $(cat said)"
    fi
    [ ! -e c.csv ] || fail "$stream $arguments: an export was written"
    rm -f c.csv
  done <<'TABLE'
output|-o - c.kss|c.kss
output|-o /dev/stdout c.kss|c.kss
output|c.kss|c.kss
output|-q -o x.csv c.kss|c.kss
output|-o x.csv -|-
error|c.kss|c.kss
error|-o - -|none
both|c.kss|none
TABLE
}

# A reader that set its pipe non-blocking gets the whole export: the writer waits for the
# pipe instead of failing. The reader takes nothing until the command ends or has waited a
# second with the pipe full, then everything.
row_non_blocking_output_pipe_gets_the_whole_export() {
  "$make_capture" big.kss 2000 7 >/dev/null && "$decode" -q -o plain.csv big.kss
  python3 - "$decode" big.kss >got.csv 2>err <<'PY'
import fcntl, os, subprocess, sys, time
r, w = os.pipe()
fcntl.fcntl(w, fcntl.F_SETFL, fcntl.fcntl(w, fcntl.F_GETFL) | os.O_NONBLOCK)
child = subprocess.Popen([sys.argv[1], "-o", "-", sys.argv[2]], stdout=w)
os.close(w)
deadline = time.monotonic() + 1
while child.poll() is None and time.monotonic() < deadline:
    time.sleep(0.01)
data = b"".join(iter(lambda: os.read(r, 65536), b""))
sys.stdout.buffer.write(data)
sys.exit(child.wait())
PY
  local got=$?
  [ "$got" -eq 0 ] || fail "exit status $got; err: $(cat err)"
  cmp -s got.csv plain.csv || fail "the export on the pipe has $(wc -c <got.csv) bytes of $(wc -c <plain.csv); err: $(cat err)"
}

# Every signal whose default action ends the process removes the temporary first, then
# ends the command by that signal (status 128 + its number); SIGXFSZ is ignored so that
# the write fails in words. The capture comes from a pipe that never ends (/dev/zero after
# the records), from a FIFO whose writer is idle, and from a pty.
row_signals_remove_the_temporary_and_end_the_command() {
  "$make_capture" part.kss 300 7 >/dev/null
  local source signal number
  set -m  # background jobs keep SIGINT and SIGQUIT, as jobs started from a terminal do
  for source in zero fifo pty; do
    for signal in INT TERM HUP QUIT USR1 USR2 ALRM PIPE VTALRM PROF; do
      rm -rf run && mkdir run && cd run
      case $source in
        zero) { cat ../part.kss /dev/zero | "$decode" -o out.csv - >out 2>err; echo $? >status; } & ;;
        fifo) held_capture ../part.kss in.kss; { "$decode" -o out.csv in.kss >out 2>err; echo $? >status; } & ;;
        pty) python3 - "$decode" ../part.kss >out 2>err <<'PY' &
import os, pty, subprocess, sys, tty
master, slave = pty.openpty()
tty.setraw(slave)  # the bytes pass as they are, and nothing is echoed
child = subprocess.Popen([sys.argv[1], "-o", "out.csv", os.ttyname(slave)], stdin=subprocess.DEVNULL)
os.write(master, open(sys.argv[2], "rb").read())
code = child.wait()
open("status", "w").write(str(128 - code if code < 0 else code))
PY
        ;;
      esac
      wait_for_temporary || { release_capture; cd ..; continue; }
      local pid
      pid=$(pgrep -n -f "^$decode -o out.csv")
      kill -"$signal" "$pid"
      for _ in $(seq 200); do [ -s status ] && break; sleep 0.05; done
      number=$(kill -l "$signal")
      [ "$(cat status 2>/dev/null)" = $((128 + number)) ] || fail "$source SIG$signal: status $(cat status 2>/dev/null); err: $(cat err)"
      ! ls -A | grep -q -e '\.part$' -e '^out\.csv$' || fail "$source SIG$signal: left behind: $(ls -A)"
      release_capture
      cd ..
    done
  done
  wait
  set +m
}

# Past the file size limit the write fails, in the system's words, and nothing is left.
row_file_size_limit_fails_the_export_in_words() {
  "$make_capture" pass1.kss 300 7 >/dev/null
  (ulimit -f 8 && exec "$decode" pass1.kss >out 2>err)
  local got=$?
  [ "$got" -eq 1 ] || fail "exit status $got; out: $(cat out); err: $(cat err)"
  grep -qF ", export not written to pass1.csv: File too large" out || fail "$(cat out)"
  [ ! -e pass1.csv ] || fail "pass1.csv was written"
  no_temporary_left
}

# An interrupted call is made again: the export's fsync, and the writes of the export and
# of the summary, each interrupted once.
row_interrupted_calls_are_made_again() {
  if ! strace -f -o /dev/null true 2>/dev/null; then echo "SKIP [$row]: strace cannot trace here" >&2; return; fi
  "$make_capture" pass1.kss 5 7 >/dev/null && "$decode" -q -o plain.csv pass1.kss
  local injected
  for injected in fsync write; do
    rm -f pass1.csv
    # The leak checker of a sanitizer build cannot work under ptrace; the row is about EINTR.
    ASAN_OPTIONS="${ASAN_OPTIONS:+$ASAN_OPTIONS:}detect_leaks=0" \
      strace -f -o /dev/null -e trace="$injected" -e inject="$injected":error=EINTR:when=1+2 "$decode" pass1.kss >out 2>err
    local got=$?
    [ "$got" -eq 0 ] || fail "$injected: exit status $got; out: $(cat out); err: $(cat err)"
    [ "$(cat out)" = "pass1.kss: 7 frames read, 5 beacon frames decoded, export written to pass1.csv" ] || fail "$injected: $(cat out)"
    cmp -s pass1.csv plain.csv || fail "$injected: the export differs"
  done
}

# A name the user gave may be a link, relative or not, to a descriptor of the command:
# written where the descriptor points (a file the shell appends to keeps its start).
row_named_links_to_standard_streams_are_written_through() {
  "$make_capture" pass1.kss 5 7 >/dev/null && "$decode" -q -o plain.csv pass1.kss
  mkdir sub && ln -s ../../../../../../../../../dev/stdout sub/rel-stdout && ln -s /proc/self/fd/1 fd1
  ln -s sub/rel-stdout via-two-links && ln -s /dev/stderr to-stderr
  local name
  for name in sub/rel-stdout fd1 via-two-links /proc/self/fd/1; do
    printf 'the log so far\r\n' >all.csv
    "$decode" -q -o "$name" pass1.kss >>all.csv 2>err || fail "$name: exited $?: $(cat err)"
    { printf 'the log so far\r\n'; cat plain.csv; } | cmp -s - all.csv || fail "$name: all.csv: $(head -c 60 all.csv | od -c | head -3)"
  done
  printf 'the log so far\r\n' >all.csv
  "$decode" -q -o to-stderr pass1.kss 2>>all.csv || fail "to-stderr: exited $?"
  { printf 'the log so far\r\n'; cat plain.csv; } | cmp -s - all.csv || fail "to-stderr: all.csv: $(head -c 60 all.csv | od -c | head -3)"
  [ -L sub/rel-stdout ] && [ -L fd1 ] && [ -L to-stderr ] || fail "a link was replaced: $(ls -l)"
}

# A folder renamed while the export is written takes the export with it; renamed and then
# interrupted, it is left without the temporary.
row_folder_renamed_during_the_run() {
  "$make_capture" part.kss 300 7 >/dev/null && mkdir a && held_capture part.kss a/in.kss
  "$decode" a/in.kss >out 2>err &
  local pid=$!
  wait_for_temporary a || return
  mv a b && release_capture
  wait "$pid"
  local got=$?
  [ "$got" -eq 0 ] || fail "exit status $got; out: $(cat out); err: $(cat err)"
  [ "$(grep -c $'\r$' b/in.csv 2>/dev/null)" -eq 301 ] || fail "the export is not in the renamed folder: $(ls -A b)"
  no_temporary_left b
  rm -f go && mkdir c && held_capture part.kss c/in.kss
  "$decode" c/in.kss >out 2>err &
  pid=$!
  wait_for_temporary c || return
  mv c d && kill -TERM "$pid"
  wait "$pid"
  got=$?
  [ "$got" -eq 143 ] || fail "interrupted: exit status $got"
  release_capture
  [ "$(ls -A d)" = in.kss ] || fail "left in the renamed folder: $(ls -A d)"
}

# Replacing an earlier export keeps its owner, group and permissions; where the system does
# not allow it, the user hears so. An earlier export that is write-protected is left.
row_owner_group_and_write_protection_of_an_earlier_export() {
  if [ "$(id -u)" -ne 0 ] || ! id nobody >/dev/null 2>&1; then echo "SKIP [$row]: needs root and the user nobody" >&2; return; fi
  local nogroup
  nogroup=$(id -gn nobody)
  "$make_capture" pass1.kss 5 7 >/dev/null && earlier_export pass1.csv
  chown nobody:"$nogroup" pass1.csv && chmod 0640 pass1.csv
  run 0 pass1.kss
  [ "$(stat -c '%U:%G %a' pass1.csv)" = "nobody:$nogroup 640" ] || fail "owner and mode: $(stat -c '%U:%G %a' pass1.csv)"
  [ "$(wc -l <pass1.csv)" -eq 6 ] || fail "the new export was not written"

  earlier_export pass1.csv && chmod 0444 pass1.csv && cp pass1.csv before.csv
  run 1 pass1.kss
  grep -qxF "pass1.kss: 7 frames read, 5 beacon frames decoded, export not written to pass1.csv: pass1.csv is write-protected; it is left as it is" out \
    || fail "$(cat out)"
  cmp -s pass1.csv before.csv || fail "the write-protected export was replaced"

  # A user who may not give the file its owner: the export is written, and the user told.
  local as_nobody=(setpriv --reuid="$(id -u nobody)" --regid="$(id -g nobody)" --clear-groups)
  if ! "${as_nobody[@]}" "$decode" --version >/dev/null 2>&1; then
    echo "SKIP [$row]: the user nobody cannot run $decode" >&2
    return
  fi
  chmod 0711 "$top" && chmod 0777 . && rm -f pass1.csv && earlier_export pass1.csv && chmod 0644 pass1.csv
  "${as_nobody[@]}" "$decode" pass1.kss >out 2>err
  local got=$?
  chmod 0700 "$top"
  [ "$got" -eq 0 ] || fail "as nobody: exit status $got; err: $(cat err)"
  [ "$(cat err)" = "qav1-decode: pass1.csv: the owner and group of the earlier export could not be kept: Operation not permitted" ] \
    || fail "as nobody: $(cat err)"
  [ "$(stat -c %U pass1.csv)" = nobody ] || fail "as nobody: $(stat -c %U pass1.csv)"
}

# Names with control characters are quoted as ls quotes them: one summary is one line, and
# no escape sequence reaches the terminal. The progress bar's name too.
row_control_characters_in_names_are_quoted() {
  "$make_capture" $'pass\n1.kss' 5 7 >/dev/null && "$make_capture" $'\e[31mred.kss' 3 8 >/dev/null
  run 0 $'pass\n1.kss' $'\e[31mred.kss'
  [ "$(cat out)" = "'pass'\$'\\n''1.kss': 7 frames read, 5 beacon frames decoded, export written to 'pass'\$'\\n''1.csv'
''\$'\\033''[31mred.kss': 3 frames read, 3 beacon frames decoded, export written to ''\$'\\033''[31mred.csv'" ] \
    || fail "$(cat -A out)"
  run 1 $'no\tsuch.kss'
  grep -qxF "qav1-decode: Open Error: The following error with 'no'\$'\\t''such.kss' occured: " err || fail "$(cat -A err)"
}

# The desktop program's answers to --version and --help that cannot be written fail.
row_desktop_version_on_a_full_device() {
  local option
  for option in version help; do
    "$desktop" --"$option" >/dev/full 2>err
    local got=$?
    [ "$got" -eq 1 ] || fail "--$option: exit status $got"
    [ "$(cat err)" = "qav1-telemetry-decoder: cannot write the $option: No space left on device" ] || fail "--$option: $(cat err)"
  done
}

# wait_gone PID: waits at most 20 s for the process to end; false when it did not.
wait_gone() {
  for _ in $(seq 400); do kill -0 "$1" 2>/dev/null || return 0; sleep 0.05; done
  return 1
}

# A followed capture cut short and written anew, longer, between two looks (the follower
# is held still meanwhile): following ends with status 1 and says so, and the export holds
# the records of the first writing alone.
row_follow_catches_a_capture_written_anew() {
  "$make_capture" first.kss 60 7 >/dev/null && "$make_capture" second.kss 200 9 >/dev/null
  cp first.kss pass.kss && "$decode" -q -o plain.csv first.kss
  "$decode" -f -o pass.csv pass.kss >out 2>err &
  local pid=$!
  for _ in $(seq 400); do cmp -s pass.csv plain.csv && break; sleep 0.05; done
  kill -STOP "$pid" && cat second.kss >pass.kss && kill -CONT "$pid"
  wait_gone "$pid" || { kill -TERM "$pid"; fail "following went on after the capture was written anew"; }
  wait "$pid"
  local got=$?
  [ "$got" -eq 1 ] || fail "exit status $got; err: $(cat err)"
  grep -qxF "qav1-decode: pass.kss was cut short and written anew; following ended" err || fail "$(cat err)"
  cmp -s pass.csv plain.csv || fail "the export holds other lines than the first writing's: $(wc -l <pass.csv) lines"
}

# Following a device that never runs dry, a FIFO whose writer is idle and a pty: SIGINT and
# SIGTERM finish it (status 0, no word of a capture "shorter"), and --idle-exit ends the
# idle ones.
row_follow_ends_on_devices_fifos_and_terminals() {
  set -m  # background jobs keep SIGINT, as jobs started from a terminal do
  local source ending
  for source in zero fifo pty; do
    for ending in INT TERM idle; do
      [ "$source" = zero ] && [ "$ending" = idle ] && continue  # /dev/zero is never idle
      rm -rf run && mkdir run && cd run
      local idle=()
      [ "$ending" = idle ] && idle=(--idle-exit 0.3)
      case $source in
        zero) { "$decode" -f "${idle[@]}" -o lines.csv /dev/zero >out 2>err; echo $? >status; } & ;;
        fifo) held_capture /dev/null in.kss; { "$decode" -f "${idle[@]}" -o lines.csv in.kss >out 2>err; echo $? >status; } & ;;
        pty) python3 - "$decode" "${idle[@]}" >out 2>err <<'PY' &
import os, pty, subprocess, sys
master, slave = pty.openpty()
child = subprocess.Popen([sys.argv[1], "-f", *sys.argv[2:], "-o", "lines.csv", os.ttyname(slave)], stdin=subprocess.DEVNULL)
code = child.wait()
open("status", "w").write(str(128 - code if code < 0 else code))
PY
        ;;
      esac
      for _ in $(seq 400); do [ -s lines.csv ] && break; sleep 0.05; done  # the header: following has begun
      [ "$ending" = idle ] || kill -"$ending" "$(pgrep -n -f "^$decode -f -o lines.csv")"
      for _ in $(seq 200); do [ -s status ] && break; sleep 0.05; done
      if [ ! -s status ]; then
        fail "$source $ending: following did not end"
        pkill -KILL -f "^$decode -f.* -o lines.csv"
      else
        [ "$(cat status)" = 0 ] || fail "$source $ending: status $(cat status); err: $(cat err)"
        ! grep -q shorter err || fail "$source $ending: $(cat err)"
      fi
      release_capture
      cd ..
    done
  done
  wait
  set +m
}

# A reader that stops reading does not keep a followed export from ending on SIGTERM: the
# command ends, with status 1, and says why.
# Waits until PID blocks writing into a pipe nobody reads: the kernel names the wait, or the
# bytes it has written stop growing once the pipe is full.
wait_stalled_writer() {  # PID
  local last=-1 written
  for _ in $(seq 600); do
    case "$(cat "/proc/$1/wchan" 2>/dev/null)" in *pipe_write*) return 0 ;; esac
    written=$(sed -n 's/^wchar: //p' "/proc/$1/io" 2>/dev/null)
    [ -n "$written" ] && [ "$written" -ge 4096 ] && [ "$written" = "$last" ] && return 0
    last=${written:--1}
    sleep 0.1
  done
  return 1
}

row_follow_into_a_stalled_reader_ends_on_request() {
  "$make_capture" mid.kss 3000 7 >/dev/null
  { "$decode" -f -o - mid.kss 2>err; echo $? >status; } | sleep 60 &
  local sleeper=$!
  local pid
  for _ in $(seq 400); do pid=$(pgrep -n -f "^$decode -f -o - mid.kss") && break; sleep 0.05; done
  wait_stalled_writer "$pid" || fail "the decoder never filled the pipe"
  kill -TERM "$pid"
  for _ in $(seq 200); do [ -s status ] && break; sleep 0.05; done
  [ "$(cat status 2>/dev/null)" = 1 ] || fail "status $(cat status 2>/dev/null); err: $(cat err)"
  grep -qF "export not written to -: its reader took nothing more after the request to finish" err || fail "$(cat err)"
  kill "$sleeper" "$pid" 2>/dev/null  # the pipeline's last process is the reader
  wait "$sleeper" 2>/dev/null
}

# --follow writes through the names of the command's descriptors and through links, as a
# plain run does: /dev/stdout, /dev/stderr, /proc/self/fd/1, and a link to a file.
row_follow_writes_through_named_links() {
  "$make_capture" pass1.kss 5 7 >/dev/null && "$decode" -q -o plain.csv pass1.kss
  local name
  for name in /dev/stdout /proc/self/fd/1; do
    timeout 20 "$decode" -q -f --idle-exit 0.2 -o "$name" pass1.kss >got.csv 2>err || fail "$name: exited $?: $(cat err)"
    cmp -s got.csv plain.csv || fail "$name: $(head -c 100 got.csv)"
  done
  timeout 20 "$decode" -q -f --idle-exit 0.2 -o /dev/stderr pass1.kss 2>got.csv || fail "/dev/stderr: exited $?"
  cmp -s got.csv plain.csv || fail "/dev/stderr: $(head -c 100 got.csv)"
  ln -s real.csv link.csv
  timeout 20 "$decode" -q -f --idle-exit 0.2 -o link.csv pass1.kss 2>err || fail "link: exited $?: $(cat err)"
  [ -L link.csv ] && cmp -s real.csv plain.csv || fail "link: $(ls -l)"
}

# Following ended by a rename says what was written: the export holds the records so far.
row_follow_ended_by_a_rename_says_what_was_written() {
  "$make_capture" pass.kss 30 7 >/dev/null && "$decode" -q -o plain.csv pass.kss
  "$decode" -f -o out.csv pass.kss >out 2>err &
  local pid=$!
  for _ in $(seq 400); do cmp -s out.csv plain.csv && break; sleep 0.05; done
  mv pass.kss moved.kss
  wait_gone "$pid" || { kill -TERM "$pid"; fail "following went on after the rename"; }
  wait "$pid"
  local got=$?
  [ "$got" -eq 1 ] || fail "exit status $got"
  grep -qE "^pass\.kss: [0-9]+ frames read, 30 beacon frames decoded, export written to out\.csv with the 30 records decoded before following ended$" out \
    || fail "$(cat out)"
  cmp -s out.csv plain.csv || fail "the export lost lines"
}

# serve CONNECTION...: a KISS TCP server on 127.0.0.1 (see qav1-kiss-server) whose port is
# then in $port; stop_servers ends those still waiting for a client.
serve() {
  rm -f port.txt
  "$kiss_server" port.txt 7 "$@" &
  servers+=($!)
  for _ in $(seq 400); do [ -s port.txt ] && break; sleep 0.05; done
  port=$(cat port.txt)
}
stop_servers() {
  local s
  for s in "${servers[@]}"; do kill "$s" 2>/dev/null; wait "$s" 2>/dev/null; done
  servers=()
}

# A recording is a file the program makes: a file that stands at its name is refused
# before anything is connected to or opened for writing, and left byte for byte; so is
# one that --append may not continue. Columns: the case | how the file was laid | the
# options | the refusal on standard error | whether the file stays (a new one made for a
# refused run is removed).
row_recording_never_writes_over_a_file() {
  "$make_capture" pass.kss 5 7 >/dev/null && printf 'notes\n' >notes.txt
  local refused
  refused=$("$kiss_server" --free-port)
  while IFS='|' read -r name laid options words stays; do
    rm -f rec.kss x.csv
    case $laid in
      capture) cp pass.kss rec.kss ;;
      protected) cp pass.kss rec.kss && chmod 0444 rec.kss ;;
      text) cp notes.txt rec.kss ;;
      none) ;;
    esac
    [ -e rec.kss ] && cp rec.kss before.kss
    # shellcheck disable=SC2086
    "$decode" --connect "127.0.0.1:$refused" --once $options >out 2>err
    local got=$?
    [ "$got" -eq 1 ] || fail "$name: exit status $got; err: $(cat err)"
    [ "$(cat err)" = "qav1-decode: $words" ] || fail "$name: $(cat err)"
    [ ! -s out ] || fail "$name: a summary of a link never started: $(cat out)"
    if [ "$stays" = stays ]; then
      cmp -s rec.kss before.kss || fail "$name: the file was changed: $(stat -c %s rec.kss) bytes"
    else
      [ ! -e rec.kss ] || fail "$name: the recording made for the refused run was left"
    fi
    [ "$name" = same-as-export ] || [ ! -e x.csv ] || fail "$name: the export was made"
    chmod 0644 rec.kss 2>/dev/null
  done <<'TABLE'
capture|capture|--record rec.kss -o x.csv|recording not started: rec.kss: rec.kss already exists and is left as it is: a recording is written only as a new file; name a new file, or add --append to continue this recording|stays
write-protected|protected|--record rec.kss -o x.csv|recording not started: rec.kss: rec.kss already exists and is left as it is: a recording is written only as a new file; name a new file, or add --append to continue this recording|stays
text|text|--record rec.kss -o x.csv|recording not started: rec.kss: rec.kss already exists and is left as it is: a recording is written only as a new file; name a new file, or add --append to continue this recording|stays
same-as-export|capture|--record rec.kss -o rec.kss|recording not started: rec.kss: rec.kss already exists and is left as it is: a recording is written only as a new file; name a new file, or add --append to continue this recording|stays
append-to-text|text|--append --record rec.kss -o x.csv|recording not started: rec.kss: a file that is not an earlier recording of this program stands there; it is left as it is|stays
append-write-protected|protected|--append --record rec.kss -o x.csv|recording not started: rec.kss: rec.kss is write-protected; it is left as it is|stays
append-same-as-export|capture|--append --record rec.kss -o rec.kss|export not started: rec.kss: the export would replace the capture itself|stays
new-same-as-export|none|--record rec.kss -o rec.kss|export not started: rec.kss: the export would replace the capture itself|removed
both-on-standard-output|none|--record /dev/stdout -o -|recording not started: /dev/stdout: standard output takes the export; the recording needs a file of its own|removed
TABLE
}

# --append continues a recording after a restart: the bytes served go after those it
# holds, and the export holds the records of this run; a missing file is begun.
row_append_continues_a_recording() {
  "$make_capture" first.kss 4 7 >/dev/null && "$make_capture" second.kss 6 9 >/dev/null
  cp first.kss rec.kss
  serve "second.kss:0:end:close"
  "$decode" --connect "127.0.0.1:$port" --once --append --no-stamp --record rec.kss -o x.csv >out 2>err
  local got=$?
  [ "$got" -eq 0 ] || fail "exit status $got; err: $(cat err)"
  cat first.kss second.kss | cmp -s - rec.kss || fail "rec.kss is not the first recording and the bytes served"
  [ "$(wc -l <x.csv)" -eq 7 ] || fail "x.csv: $(wc -l <x.csv) lines, expected the header and 6 records"
  grep -qF ", recording appended to rec.kss" out || fail "$(cat out)"
  serve "second.kss:0:end:close"
  "$decode" --connect "127.0.0.1:$port" --once --append --no-stamp --record begun.kss -o y.csv >out 2>err || fail "a missing file: $(cat err)"
  cmp -s begun.kss second.kss || fail "the recording begun by --append is not the bytes served"
  stop_servers
}

# A second recorder on a recording being written is refused with the reason, and the first
# goes on unharmed: its recording is the bytes it was served, and nothing else.
row_second_recorder_is_refused() {
  "$make_capture" pass.kss 30 7 >/dev/null && "$make_capture" other.kss 5 9 >/dev/null
  serve "pass.kss:0:end:hold"
  "$decode" --connect "127.0.0.1:$port" --no-stamp --record rec.kss -o first.csv >first.out 2>first.err &
  local first=$! size
  size=$(stat -c %s pass.kss)
  for _ in $(seq 400); do [ "$(stat -c %s rec.kss 2>/dev/null)" = "$size" ] && break; sleep 0.05; done
  serve "other.kss:0:end:close"
  "$decode" --connect "127.0.0.1:$port" --once --append --no-stamp --record rec.kss -o second.csv >out 2>err
  local got=$?
  [ "$got" -eq 1 ] || fail "the second recorder: exit status $got; err: $(cat err)"
  [ "$(cat err)" = "qav1-decode: recording not started: rec.kss: rec.kss is being written by another run of the program; it is left as it is" ] \
    || fail "$(cat err)"
  kill -TERM "$first"
  wait "$first"
  got=$?
  [ "$got" -eq 0 ] || fail "the first recorder: exit status $got; err: $(cat first.err)"
  cmp -s rec.kss pass.kss || fail "the recording is not the bytes the first recorder was served"
  grep -qF "recording written to rec.kss" first.out || fail "$(cat first.out)"
  stop_servers
}

# A second --follow into an export that another one is writing is refused, and the first
# goes on: the lines of what the capture grows by afterwards still reach its export.
row_second_follower_into_one_export_is_refused() {
  "$make_capture" first.kss 20 7 >/dev/null && "$make_capture" more.kss 10 9 >/dev/null
  cat first.kss more.kss >whole.kss && "$decode" -q -o first.csv first.kss && "$decode" -q -o whole.csv whole.kss
  cp first.kss pass.kss
  "$decode" -f -o out.csv pass.kss >first.out 2>first.err &
  local first=$!
  for _ in $(seq 400); do cmp -s out.csv first.csv && break; sleep 0.05; done
  timeout 60 "$decode" -f --idle-exit 0.2 -o out.csv pass.kss >out 2>err
  local got=$?
  [ "$got" -eq 1 ] || fail "the second follower: exit status $got; out: $(cat out)"
  grep -qxF "pass.kss: 0 frames read, 0 beacon frames decoded, export not written to out.csv: out.csv is being written by another run of the program; it is left as it is" out \
    || fail "$(cat out)"
  cat more.kss >>pass.kss
  for _ in $(seq 400); do cmp -s out.csv whole.csv && break; sleep 0.05; done
  kill -TERM "$first"
  wait "$first"
  got=$?
  [ "$got" -eq 0 ] || fail "the first follower: exit status $got; err: $(cat first.err)"
  cmp -s out.csv whole.csv || fail "the first follower's export is not the whole capture's: $(wc -l <out.csv) lines"
}

# A recording that the disk stops taking (here the file size limit, as a full disk does)
# ends the link with the system's words, and the summary counts the bytes in the file.
row_recording_stopped_by_the_file_size_limit() {
  "$make_capture" pass.kss 100 7 >/dev/null
  serve "pass.kss:0:end:hold"
  (ulimit -f 8 && exec "$decode" --connect "127.0.0.1:$port" --no-stamp --record rec.kss -o - >/dev/null 2>err)
  local got=$? size
  size=$(stat -c %s rec.kss)
  [ "$got" -eq 1 ] || fail "exit status $got; err: $(cat err)"
  [ "$size" -eq 8192 ] || fail "rec.kss holds $size bytes, not the 8 KiB the limit allows"
  cmp -s -n "$size" rec.kss pass.kss || fail "rec.kss is not the first bytes served"
  grep -qxF "qav1-decode: recording not complete: rec.kss: File too large" err || fail "$(cat err)"
  grep -qF ", recording in rec.kss stopped after $size bytes: File too large" err || fail "$(cat err)"
  ! grep -qF "cannot connect" err || fail "a failed write told as a failed connection: $(cat err)"
  stop_servers
}

# Standard output that is one of the files written (named /dev/stdout, the shell's
# redirection into it) gets no summary: it goes to standard error. Columns: the case | the
# options | the file the shell points standard output at | the file it must equal.
row_summary_never_goes_into_the_data() {
  "$make_capture" pass.kss 5 7 >/dev/null && "$decode" -q -o plain.csv pass.kss
  while IFS='|' read -r name options into equal; do
    rm -f "$into" err
    case $name in
      recording) serve "pass.kss:0:end:close"; options="--connect 127.0.0.1:$port --once $options" ;;
    esac
    # shellcheck disable=SC2086
    timeout 60 "$decode" $options >"$into" 2>err
    local got=$?
    [ "$got" -eq 0 ] || fail "$name: exit status $got; err: $(cat err)"
    cmp -s "$into" "$equal" || fail "$name: $into: $(tail -c 200 "$into" | od -c | tail -4)"
    grep -qF "written to /dev/stdout" err || fail "$name: no summary on standard error: $(cat err)"
  done <<'TABLE'
recording|--no-stamp --record /dev/stdout -o x.csv|rec.bin|pass.kss
follow|--follow --idle-exit 0.3 -o /dev/stdout pass.kss|out.csv|plain.csv
one-shot|-o /dev/stdout pass.kss|out.csv|plain.csv
TABLE
  stop_servers
}

# A host name with control characters is quoted in every line, as file names are.
row_control_characters_in_a_host_name_are_quoted() {
  run 1 --connect $'\e[31mred\nhost:1' --once -o x.csv
  local shown="''\$'\\033''[31mred'\$'\\n''host':1"
  grep -qxF "qav1-decode: connecting to $shown" err || fail "$(cat -A err)"
  grep -qF "qav1-decode: cannot connect to $shown: " err || fail "$(cat -A err)"
  grep -qF "$shown: 0 bytes received" out || fail "$(cat -A out)"
  ! grep -q $'\e' err out || fail "an escape sequence reached the terminal: $(cat -A err out)"
}

for row in $(declare -F | awk '$3 ~ /^row_/ {print $3}'); do
  [[ $row == *"${QAV1_ROWS:-}"* ]] || continue  # QAV1_ROWS=part of a name: only those rows
  mkdir "$top/$row" && cd "$top/$row" && "$row"
  cd "$top"
done

if [ "$failures" -ne 0 ]; then echo "$failures checks failed" >&2; exit 1; fi
echo "all qav1-decode fault rows passed"
