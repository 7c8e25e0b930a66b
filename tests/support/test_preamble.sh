# Sourced by the shell tests, after they have read their arguments and checked for the
# tools they need: a scratch folder ($work, the current folder from here on) that goes at
# the end, the C locale, the failure count and the helpers every test uses.
#   pids+=($!)        a background process killed at the end
#   at_exit 'CMD'     a command run at the end, before the processes are killed
#   finish 'TEXT'     the end of a test: exit 1 after any failure, else TEXT
work=$(mktemp -d)
pids=()
preamble_exit_commands=()
export LC_ALL=C.UTF-8
failures=0

at_exit() { preamble_exit_commands+=("$1"); }

preamble_cleanup() {
  local command p
  for command in "${preamble_exit_commands[@]}"; do eval "$command"; done
  for p in "${pids[@]}"; do kill "$p" 2>/dev/null; done
  # A test may leave read-only files or folders behind.
  chmod -R u+w "$work" 2>/dev/null
  rm -rf "$work"
}
trap preamble_cleanup EXIT
cd "$work" || exit 1

fail() { echo "FAIL: $*" >&2; failures=$((failures + 1)); }

# expect_status STATUS COMMAND...: runs the command with stdout and stderr kept in out/err.
expect_status() {
  local want=$1; shift
  "$@" >out 2>err
  local got=$?
  [ "$got" -eq "$want" ] || fail "'$*' exited $got, expected $want; stderr: $(cat err)"
}

# wait_until COMMAND...: polls the condition for at most 60 s; a failure when it never holds.
wait_until() {
  local tries=0
  until "$@"; do
    tries=$((tries + 1))
    [ "$tries" -ge 600 ] && { fail "gave up waiting for: $*"; return 1; }
    sleep 0.1
  done
}

finish() {
  if [ "$failures" -ne 0 ]; then echo "$failures checks failed" >&2; exit 1; fi
  echo "$1"
}
