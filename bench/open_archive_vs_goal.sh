#!/usr/bin/env bash
# "Open Archive…" in the window (offscreen) on an archive of 1,000,000 beacons, one fresh
# process per run: the wall time, the longest stretch without event processing and the
# peak memory beside the raw frames' bytes. Goals: at most 3 s, no stretch over 50 ms,
# memory at most 1.5 x the raw frames.
#   bench/open_archive_vs_goal.sh BUILD_DIR [WORK_DIR]
# Environment: ROUNDS (default 3), BEACONS (default 1000000).
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
rounds=${ROUNDS:-3}
beacons=${BEACONS:-1000000}
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen

archive=$work/archive$beacons.sqlite
if [ ! -f "$archive" ]; then
  "$build/tests/support/qav1-make-capture" "$work/beacons.kss" "$beacons" 1 >/dev/null
  "$build/archive_cli/qav1-archive" import -q "$archive" "$work/beacons.kss"
  rm -f "$work/beacons.kss"
fi
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); $beacons beacons ($(stat -c %s "$archive") bytes); $rounds rounds"
for _ in $(seq "$rounds"); do
  QAV1_BENCH_ARCHIVE=$archive "$build/bench/qav1-bench-open-archive" --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) { gsub(/"/, "", $i); col[$i] = i } next }
             /BM_OpenArchiveInWindow/ { printf "  wall %s ms  longest gap %s ms  records %d  peak rss %.0f MiB (growth %.0f MiB)  raw frames %.0f MiB  another entry %.0f ms\n",
                                        $col["real_time"], $col["longest_gap_ms"], $col["records"], $col["peak_rss_MiB"],
                                        $col["rss_growth_MiB"], $col["raw_frames_MiB"], $col["choose_entry_ms"] }'
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
