#!/usr/bin/env bash
# Installs what is missing, builds the project and runs the whole test suite:
#  1. the normal build and every test (decoding core, outputs, command, windows, package);
#  2. the same tests in a build with AddressSanitizer and UndefinedBehaviorSanitizer;
#  3. a short fuzz run of the capture fuzzer over the seed corpus.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
export QT_QPA_PLATFORM=offscreen
jobs=2

cmake -S . -B build-test -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAV1_BUILD_BENCHMARKS=ON -DQAV1_WERROR=ON
cmake --build build-test -j"$jobs"
ctest --test-dir build-test --output-on-failure -j"$jobs"

# Leak checking is on: the whole suite, the window tests included, frees what it takes.
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1
export UBSAN_OPTIONS=print_stacktrace=1:halt_on_error=1
cmake -S . -B build-asan -DCMAKE_BUILD_TYPE=Debug -DQAV1_SANITIZE=ON -DQAV1_BUILD_BENCHMARKS=OFF -DQAV1_WERROR=ON
cmake --build build-asan -j"$jobs"
ctest --test-dir build-asan --output-on-failure -j"$jobs"

fuzz_seconds=${QAV1_FUZZ_SECONDS:-60}
CC=clang CXX=clang++ cmake -S . -B build-fuzz -DCMAKE_BUILD_TYPE=RelWithDebInfo -DQAV1_FUZZ=ON \
  -DBUILD_TESTING=OFF -DQAV1_BUILD_BENCHMARKS=OFF
cmake --build build-fuzz -j"$jobs" --target qav1-capture-fuzzer
# The corpus grown here is thrown away; an input that fails is kept in build-fuzz/crashes/
# to become a regression test and a seed in tests/fuzz_corpus.
corpus=$(mktemp -d)
trap 'rm -rf "$corpus"' EXIT
mkdir -p build-fuzz/crashes
./build-fuzz/fuzz/qav1-capture-fuzzer -max_total_time="$fuzz_seconds" -print_final_stats=1 \
  -artifact_prefix="$PWD/build-fuzz/crashes/" "$corpus" tests/fuzz_corpus
