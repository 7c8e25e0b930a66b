#!/usr/bin/env bash
# The window's first "Open" in a fresh process (read, decode, export; offscreen) on the
# Open benchmark's capture of 100,000 beacon frames, beside the baseline of
# bench/cli_vs_baseline.sh with its sync (cat the capture, dd a file of the export's size,
# sync -f), alternately, one process per run.
#   bench/open_vs_baseline.sh BUILD_DIR [WORK_DIR]
# Environment: ROUNDS (default 5); OTHER_BENCH, a second qav1-bench-open run alternately.
# Prints each run's wall and CPU time of the Open, its longest stretch without event
# processing and the huge pages in use, then the medians and their ratio to the baseline.
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
rounds=${ROUNDS:-5}
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen

# The benchmark's own capture (100,000 beacons, seed 20101219) and its export's size.
capture=$work/open100k.kss
[ -f "$capture" ] || "$build/tests/support/qav1-make-capture" "$capture" 100000 20101219 >/dev/null
"$build/cli/qav1-decode" "$capture" >/dev/null
mib=$(( ($(stat -c %s "${capture%.*}.csv") + 1048575) / 1048576 ))

# open BENCH OUT: one fresh process, one Open; appends "wall_ms cpu_ms gap_ms huge_MiB".
open_once() {
  "$1" --benchmark_filter='^BM_FirstOpenInWindow' --benchmark_format=csv 2>/dev/null |
    awk -F, 'NR == 1 { for (i = 1; i <= NF; i++) col[$i] = i; next }
             /BM_FirstOpenInWindow/ { printf "%s %s %s %s\n", $col["real_time"], $col["cpu_time"],
                                      $col["\"longest_gap_whole_open_ms\""] + $col["longest_gap_whole_open_ms"],
                                      $col["\"anon_huge_pages_MiB\""] + $col["anon_huge_pages_MiB"] }' >>"$2"
}

rm -f "$work"/open.*
for _ in $(seq "$rounds"); do
  open_once "$build/bench/qav1-bench-open" "$work/open.this"
  cat "$capture" >/dev/null
  /usr/bin/time -f '%e %U %S' -o "$work/time.txt" sh -c \
    "cat '$capture' >/dev/null; dd if=/dev/zero of='$work/baseline.out' bs=1M count=$mib status=none; sync -f '$work/baseline.out'"
  awk '{ printf "%.1f %.1f\n", $1 * 1000, ($2 + $3) * 1000 }' "$work/time.txt" >>"$work/open.base"
  if [ -n "${OTHER_BENCH:-}" ]; then open_once "$OTHER_BENCH" "$work/open.other"; fi
done

median() { sort -n -k"$2,$2" "$1" | awk -v c="$2" '{ v[NR] = $c } END { print v[int((NR + 1) / 2)] }'; }
echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); export $mib MiB; $rounds rounds"
base=$(median "$work/open.base" 1)
printf 'baseline (cat + dd + sync): median wall %s ms, cpu %s ms\n' "$base" "$(median "$work/open.base" 2)"
for which in this other; do
  [ -f "$work/open.$which" ] || continue
  echo "$which: runs (wall_ms cpu_ms longest_gap_ms huge_pages_MiB):"
  sed 's/^/  /' "$work/open.$which"
  wall=$(median "$work/open.$which" 1)
  printf '%s: median wall %s ms, cpu %s ms, longest gap %s ms; ratio %.2fx\n' "$which" "$wall" \
    "$(median "$work/open.$which" 2)" "$(median "$work/open.$which" 3)" "$(awk -v a="$wall" -v b="$base" 'BEGIN{print a/b}')"
done
