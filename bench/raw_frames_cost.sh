#!/usr/bin/env bash
# What keeping every record's raw frame (for the "Raw Frame" window) adds to the run of "File" > "Open"
# (decode and export): runs one on a generated capture of 100,000 beacon frames in a fresh
# process, alternately keeping and dropping the frames, ROUNDS times each, and prints the
# medians of the Open's wall time and of the peak resident memory, and their ratios.
#
#   bench/raw_frames_cost.sh [BUILD_DIR] [ROUNDS]
#
# BUILD_DIR (default build) must hold qav1-bench-open-raw-frames and qav1-make-capture
# (configure with -DQAV1_BUILD_BENCHMARKS=ON; a RelWithDebInfo or Release build).
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
rounds=${2:-7}
bench=$(realpath "$build/bench/qav1-bench-open-raw-frames")
make_capture=$(realpath "$build/tests/support/qav1-make-capture")

work=$(mktemp -d "${TMPDIR:-/tmp}/qav1-raw-frames.XXXXXX")
trap 'rm -rf "$work"' EXIT
export LC_ALL=C.UTF-8 QT_QPA_PLATFORM=offscreen
"$make_capture" "$work/pass.kss" 100000 1 >/dev/null

: >"$work/keep.txt"
: >"$work/drop.txt"
for ((i = 0; i < rounds; ++i)); do
  "$bench" "$work/pass.kss" drop >>"$work/drop.txt"
  "$bench" "$work/pass.kss" keep >>"$work/keep.txt"
done

# median FILE FIELD: the median of the value after the word FIELD on every line.
median() {
  awk -v f="$2" '{ for (i = 1; i < NF; ++i) if ($i == f) print $(i + 1) }' "$1" | sort -g |
    awk '{ v[NR] = $1 } END { print (NR % 2) ? v[(NR + 1) / 2] : (v[NR / 2] + v[NR / 2 + 1]) / 2 }'
}

drop_ms=$(median "$work/drop.txt" open_ms)
keep_ms=$(median "$work/keep.txt" open_ms)
drop_peak=$(median "$work/drop.txt" peak_kib)
keep_peak=$(median "$work/keep.txt" peak_kib)
frames=$(median "$work/keep.txt" raw_frame_bytes)
echo "100,000 beacon frames, $rounds rounds each, medians:"
printf '  without raw frames: Open %8.1f ms, peak RSS %7d KiB\n' "$drop_ms" "$drop_peak"
printf '  with raw frames:    Open %8.1f ms, peak RSS %7d KiB (raw frames take %d bytes)\n' "$keep_ms" "$keep_peak" "$frames"
awk -v a="$drop_ms" -v b="$keep_ms" -v c="$drop_peak" -v d="$keep_peak" 'BEGIN {
  printf "  added: time %+.1f %%, peak memory %+.1f %%\n", 100 * (b - a) / a, 100 * (d - c) / c }'
