#!/usr/bin/env bash
# Measures qav1-decode end to end beside the least work any decoder of the same capture
# must do: read the capture once (cat) and write an export of the same size (dd).
#   bench/cli_vs_baseline.sh BUILD_DIR [WORK_DIR]
# Captures: 100,000 plausible beacon frames, and a 200 MB mixed capture (about 60% of its
# bytes in beacon frames with random telemetry). Reports wall time and peak RSS of each,
# and the ratio of wall times (goal: qav1-decode within 3x of the baseline).
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
decode=$build/cli/qav1-decode
make_capture=$build/tests/support/qav1-make-capture
export LC_ALL=C.UTF-8

# measure LABEL COMMAND...: prints "seconds max_rss_kib" of one run.
measure() {
  local log=$work/time.log
  /usr/bin/time -v "$@" >/dev/null 2>"$log"
  local wall rss
  wall=$(awk -F': ' '/Elapsed \(wall clock\)/ {print $2}' "$log" |
         awk -F: '{ if (NF == 3) print $1*3600 + $2*60 + $3; else print $1*60 + $2 }')
  rss=$(awk -F': ' '/Maximum resident set size/ {print $2}' "$log")
  echo "$wall $rss"
}

run_case() {
  local name=$1 capture=$2
  local export=${capture%.*}.csv
  cat "$capture" >/dev/null  # both sides start from a warm page cache
  local best_decode="" best_base="" decode_rss="" base_rss=""
  for _ in 1 2 3; do
    read -r wall rss < <(measure "$decode" "$capture")
    if [ -z "$best_decode" ] || awk -v a="$wall" -v b="$best_decode" 'BEGIN{exit !(a<b)}'; then
      best_decode=$wall; decode_rss=$rss
    fi
  done
  local mib=$(( ($(stat -c %s "$export") + 1048575) / 1048576 ))
  for _ in 1 2 3; do
    read -r wall rss < <(measure sh -c "cat '$capture' >/dev/null; dd if=/dev/zero of='$work/baseline.out' bs=1M count=$mib status=none")
    if [ -z "$best_base" ] || awk -v a="$wall" -v b="$best_base" 'BEGIN{exit !(a<b)}'; then
      best_base=$wall; base_rss=$rss
    fi
  done
  printf '%-22s capture %6.1f MiB  export %5d MiB  qav1-decode %6.2f s %7d KiB  baseline %6.2f s %6d KiB  ratio %5.2fx\n' \
    "$name" "$(awk -v s="$(stat -c %s "$capture")" 'BEGIN{print s/1048576}')" "$mib" \
    "$best_decode" "$decode_rss" "$best_base" "$base_rss" \
    "$(awk -v a="$best_decode" -v b="$best_base" 'BEGIN{print (b > 0 ? a/b : 0)}')"
}

[ -f "$work/beacons100k.kss" ] || "$make_capture" "$work/beacons100k.kss" 100000 1 >/dev/null
[ -f "$work/mixed200.kss" ] || "$make_capture" --mixed "$work/mixed200.kss" 200 1 >/dev/null
echo "best of 3 runs each; $(nproc) cores; work dir $work"
run_case "100k beacon frames" "$work/beacons100k.kss"
run_case "200 MB mixed" "$work/mixed200.kss"
