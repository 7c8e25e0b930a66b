#!/usr/bin/env bash
# Measures qav1-archive import into PostgreSQL on 100,000 beacons against psql's \copy of
# the same records' CSV (the frame as hex, then every column of the records table but the
# id) into a table of these columns: the floor for getting these rows into the server.
# Both go to one server of the benchmark's own (tests/support/pg_scratch_server.sh), in
# alternating runs, each into a new database. Goal: import <= 1.5 x \copy.
#   bench/pg_import_vs_copy.sh BUILD_DIR [WORK_DIR]
# Environment: ROUNDS (default 3), BEACONS (default 100000).
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d /tmp/qav1-pgbench-XXXXXX)}
mkdir -p "$work"
chmod 755 "$work"
rounds=${ROUNDS:-3}
beacons=${BEACONS:-100000}
archive=$build/archive_cli/qav1-archive
make_capture=$build/tests/support/qav1-make-capture
export LC_ALL=C.UTF-8

server=$work/server
connection=$("$here/../tests/support/pg_scratch_server.sh" start "$server")
trap '"$here/../tests/support/pg_scratch_server.sh" stop "$server"' EXIT
database() { echo "${connection/dbname=postgres/dbname=$1}"; }
sql() { psql -q -X -v ON_ERROR_STOP=1 "$(database "$1")" -c "$2" >/dev/null; }

capture=$work/beacons.kss
[ -f "$capture" ] || "$make_capture" "$capture" "$beacons" 1 >/dev/null
cat "$capture" >/dev/null

# The baseline's CSV and table, made once from an archive of the capture.
sql postgres "CREATE DATABASE made"
"$archive" import -q "$(database made)" "$capture"
columns=$(psql -X -At "$(database made)" -c "SELECT string_agg(quote_ident(column_name), ', ' ORDER BY ordinal_position)
  FROM information_schema.columns WHERE table_name = 'records' AND column_name <> 'id'")
definitions="frame BYTEA, "$(psql -X -At "$(database made)" -c "SELECT string_agg(quote_ident(column_name) || ' ' ||
  data_type, ', ' ORDER BY ordinal_position) FROM information_schema.columns
  WHERE table_name = 'records' AND column_name <> 'id'")
psql -X -q "$(database made)" -c "\\copy (SELECT '\\x' || encode(frame, 'hex'), $columns FROM records JOIN frames USING (id) ORDER BY id) TO '$work/records.csv' CSV"
rm -f "$work/runs".*

for round in $(seq "$rounds"); do
  sql postgres "CREATE DATABASE import_$round"
  start=$EPOCHREALTIME
  "$archive" import -q "$(database "import_$round")" "$capture"
  echo "$EPOCHREALTIME - $start" | bc >>"$work/runs.import"
  sql postgres "CREATE DATABASE copy_$round"
  sql "copy_$round" "CREATE TABLE records ($definitions)"
  start=$EPOCHREALTIME
  psql -X -q "$(database "copy_$round")" -c "\\copy records FROM '$work/records.csv' CSV" >/dev/null
  echo "$EPOCHREALTIME - $start" | bc >>"$work/runs.copy"
done

median() { sort -n "$work/runs.$1" | awk '{ w[NR] = $1 } END { print w[int((NR + 1) / 2)] }'; }
import=$(median import)
copy=$(median copy)
printf '%s beacons, %s rounds, median wall seconds\n' "$beacons" "$rounds"
printf '  import into PostgreSQL  %s\n' "$import"
printf '  psql \\copy of the CSV   %s\n' "$copy"
printf '  import / \\copy          %.2f (goal <= 1.5)\n' "$(echo "$import / $copy" | bc -l)"
