#!/usr/bin/env bash
# Measures qav1-decode end to end beside the least work any decoder of the same capture
# must do: read the capture once (cat) and write a file of the export's size (dd). The
# runs alternate (decode, baseline, decode, baseline, ...) so that both see the same load;
# each is timed twice, with and without a "sync -f" of the export's file system after it
# (qav1-decode syncs its export itself: it must survive a crash).
#   bench/cli_vs_baseline.sh BUILD_DIR [WORK_DIR]
# Environment: ROUNDS (default 5); OTHER_DECODE, a second qav1-decode (e.g. an earlier
# version) run alternately with the first; CASES (default "100k 1m mixed200").
# Prints, per capture and variant, the median and best wall time, the median CPU time
# (user + system) and the peak RSS, and the ratio of median wall times to the baseline.
set -euo pipefail
build=$(cd "$1" && pwd)
work=${2:-$(mktemp -d)}
mkdir -p "$work"
rounds=${ROUNDS:-5}
decode=$build/cli/qav1-decode
make_capture=$build/tests/support/qav1-make-capture
export LC_ALL=C.UTF-8

# timed OUT COMMAND...: appends "wall cpu rss_kib" of one run to OUT.
# The wall time comes from the shell's clock in microseconds: time's own has hundredths of
# a second, too coarse beside a baseline of less than a tenth.
timed() {
  local out=$1
  shift
  local start=$EPOCHREALTIME
  /usr/bin/time -f '%U %S %M' -o "$work/time.txt" "$@" >/dev/null 2>&1
  local end=$EPOCHREALTIME
  awk -v wall="$(awk -v a="$start" -v b="$end" 'BEGIN { printf "%.4f", b - a }')" \
    '{ printf "%s %.2f %s\n", wall, $1 + $2, $3 }' "$work/time.txt" >>"$out"
}

# summary FILE: "median_wall best_wall median_cpu max_rss" of the runs in FILE.
summary() {
  sort -n -k1,1 "$1" | awk '{ w[NR] = $1; if ($3 > r) r = $3 } END { m = w[int((NR + 1) / 2)]; printf "%s %s ", m, w[1] }'
  sort -n -k2,2 "$1" | awk '{ c[NR] = $2 } END { printf "%s ", c[int((NR + 1) / 2)] }'
  awk '{ if ($3 > r) r = $3 } END { print r }' "$1"
}

run_case() {
  local name=$1 capture=$2
  local export=${capture%.*}.csv
  cat "$capture" >/dev/null  # every run starts from a warm page cache
  "$decode" "$capture" >/dev/null
  local bytes
  bytes=$(stat -c %s "$export")
  local mib=$(( (bytes + 1048575) / 1048576 ))
  local baseline="cat '$capture' >/dev/null; dd if=/dev/zero of='$work/baseline.out' bs=1M count=$mib status=none"
  rm -f "$work"/runs.*
  for _ in $(seq "$rounds"); do
    timed "$work/runs.decode.sync" sh -c "'$decode' '$capture' && sync -f '$export'"
    timed "$work/runs.base.sync" sh -c "$baseline; sync -f '$work/baseline.out'"
    if [ -n "${OTHER_DECODE:-}" ]; then
      timed "$work/runs.other.sync" sh -c "'$OTHER_DECODE' '$capture' && sync -f '$export'"
    fi
    timed "$work/runs.decode.nosync" "$decode" "$capture"
    timed "$work/runs.base.nosync" sh -c "$baseline"
    if [ -n "${OTHER_DECODE:-}" ]; then
      timed "$work/runs.other.nosync" "$OTHER_DECODE" "$capture"
    fi
  done
  printf '%s: capture %.1f MiB, export %.1f MiB, %s rounds\n' "$name" \
    "$(awk -v s="$(stat -c %s "$capture")" 'BEGIN{print s/1048576}')" "$(awk -v s="$bytes" 'BEGIN{print s/1048576}')" "$rounds"
  for variant in sync nosync; do
    read -r base_median base_best base_cpu base_rss < <(summary "$work/runs.base.$variant")
    for tool in decode other; do
      [ -f "$work/runs.$tool.$variant" ] || continue
      read -r median best cpu rss < <(summary "$work/runs.$tool.$variant")
      printf '  %-7s %-16s median %6.3f s  best %6.3f s  cpu %6.2f s  peak %7d KiB | baseline median %5.3f s best %5.3f s cpu %5.2f s | ratio %5.2fx\n' \
        "$variant" "$([ "$tool" = decode ] && echo qav1-decode || echo other-decode)" "$median" "$best" "$cpu" "$rss" \
        "$base_median" "$base_best" "$base_cpu" "$(awk -v a="$median" -v b="$base_median" 'BEGIN{print (b > 0 ? a/b : 0)}')"
    done
  done
}

echo "$(nproc) cores, load average $(cut -d' ' -f1-3 /proc/loadavg); work dir $work"
for case in ${CASES:-100k 1m mixed200}; do
  case $case in
    100k) [ -f "$work/beacons100k.kss" ] || "$make_capture" "$work/beacons100k.kss" 100000 1 >/dev/null
          run_case "100k beacon frames" "$work/beacons100k.kss" ;;
    1m) [ -f "$work/beacons1m.kss" ] || "$make_capture" "$work/beacons1m.kss" 1000000 1 >/dev/null
        run_case "1M beacon frames" "$work/beacons1m.kss" ;;
    mixed200) [ -f "$work/mixed200.kss" ] || "$make_capture" --mixed "$work/mixed200.kss" 200 1 >/dev/null
              run_case "200 MB mixed" "$work/mixed200.kss" ;;
  esac
done
echo "load average after: $(cut -d' ' -f1-3 /proc/loadavg)"
