#!/usr/bin/env bash
# "Open Archive…" in the window (offscreen) on an archive of 1,000,000 beacons, one fresh
# process per run, warm (the archive read into the page cache first) and cold (its pages,
# and its write-ahead log's, dropped with posix_fadvise): when record 1 was on display, when
# the whole chart was (the open's end), the longest stretch without event processing and
# the peak memory beside the raw frames' bytes. Goals: record 1 within 1 s, the whole chart
# within 3 s, no stretch over 50 ms, memory at most 1.5 x the raw frames.
#   bench/open_archive_vs_goal.sh BUILD_DIR [WORK_DIR [BASELINE_BUILD_DIR]]
# With a baseline build, its runs alternate with the build's, each on an archive made by its
# own qav1-archive (an archive of an older schema would be upgraded by the newer build). A
# baseline whose benchmark knows no cold runs has its pages dropped here (dd's nocache, the
# same posix_fadvise) and reports no time of record 1.
# Environment: ROUNDS (default 3), BEACONS (default 1000000).
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
baseline=${3:+$(cd "$3" && pwd)}
mkdir -p "$work"
rounds=${ROUNDS:-3}
beacons=${BEACONS:-1000000}
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen

capture=$work/beacons$beacons.kss
archive_of() { echo "$work/archive$beacons-$2.sqlite"; }
make_archive() {  # BUILD LABEL
  local archive
  archive=$(archive_of "$1" "$2")
  [ -f "$archive" ] && return
  [ -f "$capture" ] || "$build/tests/support/qav1-make-capture" "$capture" "$beacons" 1 >/dev/null
  "$1/archive_cli/qav1-archive" import -q "$archive" "$capture"
}
make_archive "$build" build
[ -n "$baseline" ] && make_archive "$baseline" baseline
rm -f "$capture"

page_cache() {  # FILE warm|cold
  [ -f "$1" ] || return 0
  if [ "$2" = cold ]; then sync "$1"; dd if="$1" iflag=nocache count=0 status=none; else cat "$1" >/dev/null; fi
}

run() {  # BUILD LABEL warm|cold
  local bench=$1/bench/qav1-bench-open-archive archive filter
  archive=$(archive_of "$1" "$2")
  if "$bench" --benchmark_list_tests | grep -q 'cold:'; then
    filter="cold:$([ "$3" = cold ] && echo 1 || echo 0)"
  else
    filter=BM_OpenArchiveInWindow
    page_cache "$archive" "$3"
    page_cache "$archive-wal" "$3"
  fi
  QAV1_BENCH_ARCHIVE=$archive "$bench" --benchmark_filter="$filter" --benchmark_format=csv 2>/dev/null |
    awk -F, -v label="$2" -v mode="$3" '
      NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i } next }
      /BM_OpenArchiveInWindow/ {
        first = ("record_1_ms" in col) ? sprintf("%.0f", $col["record_1_ms"]) : "-"
        printf "  %-8s %-4s record 1 %5s ms  whole chart %5.0f ms  longest gap %4.0f ms  peak rss growth %.0f MiB (%.2f x raw frames %.0f MiB)  records %d  another entry %.0f ms\n",
               label, mode, first, $col["real_time"], $col["longest_gap_ms"], $col["rss_growth_MiB"],
               $col["rss_growth_MiB"] / $col["raw_frames_MiB"], $col["raw_frames_MiB"], $col["records"], $col["choose_entry_ms"] }'
}

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $beacons beacons" \
     "($(stat -c %s "$(archive_of "$build" build)") bytes${baseline:+; baseline $(stat -c %s "$(archive_of "$baseline" baseline)") bytes}); $rounds rounds"
for _ in $(seq "$rounds"); do
  for mode in warm cold; do
    run "$build" build "$mode"
    [ -n "$baseline" ] && run "$baseline" baseline "$mode"
  done
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
