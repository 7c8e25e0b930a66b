#!/usr/bin/env bash
# Measures qav1-archive end to end on 100,000 beacons, side by side in one run:
#   import    the capture into a new archive
#   again     the same capture once more (nothing new)
#   sqlite3   sqlite3's own .import of the same records' CSV (the frame as hex, then every
#             column of the records table but the id) into a new table of these columns:
#             the floor for getting these rows into SQLite
#   export    the archive's CSV export
#   decode    qav1-decode's CSV export of the capture
# The runs alternate so that all see the same load. Goals: import <= 1.5 x sqlite3,
# again <= 0.5 x import, export <= 2 x decode.
#   bench/archive_vs_baseline.sh BUILD_DIR [WORK_DIR]
# Environment: ROUNDS (default 5), BEACONS (default 100000).
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
rounds=${ROUNDS:-5}
beacons=${BEACONS:-100000}
archive=$build/archive_cli/qav1-archive
decode=$build/cli/qav1-decode
make_capture=$build/tests/support/qav1-make-capture
export LC_ALL=C.UTF-8

# timed NAME COMMAND...: appends "wall cpu rss_kib" of one run to runs.NAME.
timed() {
  local name=$1
  shift
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')" \
    '{ printf "%s %.2f %s\n", wall, $1 + $2, $3 }' "$work/time.txt" >>"$work/runs.$name"
}

# median NAME: "median_wall best_wall median_cpu max_rss" of the runs.
median() {
  sort -n -k1,1 "$work/runs.$1" | awk '{ w[NR] = $1 } END { printf "%s %s ", w[int((NR + 1) / 2)], w[1] }'
  sort -n -k2,2 "$work/runs.$1" | awk '{ c[NR] = $2 } END { printf "%s ", c[int((NR + 1) / 2)] }'
  awk '{ if ($3 > r) r = $3 } END { print r }' "$work/runs.$1"
}

capture=$work/beacons.kss
[ -f "$capture" ] || "$make_capture" "$capture" "$beacons" 1 >/dev/null
cat "$capture" >/dev/null

# The baseline's CSV and table, made once from an archive of the capture.
rm -f "$work/made.sqlite"
"$archive" import -q "$work/made.sqlite" "$capture"
columns=$(sqlite3 "$work/made.sqlite" \
  "SELECT group_concat('\"' || name || '\"', ', ') FROM pragma_table_info('records') WHERE name <> 'id'")
definitions="frame BLOB, "$(sqlite3 "$work/made.sqlite" \
  "SELECT group_concat('\"' || name || '\" ' || type, ', ') FROM pragma_table_info('records') WHERE name <> 'id'")
sqlite3 -csv "$work/made.sqlite" "SELECT hex(frame), $columns FROM records JOIN frames USING (id)" >"$work/records.csv"
rm -f "$work/runs".*

for _ in $(seq "$rounds"); do
  rm -f "$work/archive.sqlite" "$work/baseline.sqlite"
  timed import "$archive" import -q "$work/archive.sqlite" "$capture"
  timed again "$archive" import -q "$work/archive.sqlite" "$capture"
  sqlite3 "$work/baseline.sqlite" "CREATE TABLE records($definitions)"
  timed sqlite3 sqlite3 "$work/baseline.sqlite" ".import --csv $work/records.csv records"
  timed export "$archive" export -q -o "$work/archive.csv" "$work/archive.sqlite"
  timed decode "$decode" -q -o "$work/decode.csv" "$capture"
done
cmp -s "$work/archive.csv" "$work/decode.csv" || { echo "the exports differ" >&2; exit 1; }
[ "$(sqlite3 "$work/baseline.sqlite" "SELECT count(*) FROM records")" -eq "$beacons" ] || { echo "baseline short" >&2; exit 1; }

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $beacons beacons, $rounds rounds; work dir $work"
for name in import again sqlite3 export decode; do
  read -r wall best cpu rss < <(median "$name")
  printf '  %-8s median %6.3f s  best %6.3f s  cpu %6.2f s  peak %7d KiB\n' "$name" "$wall" "$best" "$cpu" "$rss"
done
ratio() { awk -v a="$(median "$1" | cut -d' ' -f1)" -v b="$(median "$2" | cut -d' ' -f1)" 'BEGIN { printf "%.2f", a / b }'; }
echo "  import / sqlite3 .import  $(ratio import sqlite3)  (goal <= 1.5)"
echo "  again / import            $(ratio again import)  (goal <= 0.5)"
echo "  export / qav1-decode      $(ratio export decode)  (goal <= 2)"
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
