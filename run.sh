#!/usr/bin/env bash
# Installs what is missing, builds the desktop program and starts it.
set -euo pipefail
cd "$(dirname "$0")"
bash scripts/install-deps.sh
cmake -S . -B build -DCMAKE_BUILD_TYPE=Release -DBUILD_TESTING=OFF -DQAV1_BUILD_BENCHMARKS=OFF
cmake --build build -j2 --target qav1-telemetry-decoder qav1-decode
exec ./build/app/qav1-telemetry-decoder
