#!/usr/bin/env bash
# Builds the Debian package of a built tree into OUT_DIR, replacing what an earlier run left.
#   build_package.sh BUILD_DIR OUT_DIR
set -euo pipefail
build_dir=$1
out_dir=$2
rm -rf "$out_dir"
mkdir -p "$out_dir"
(cd "$build_dir" && cpack -G DEB -B "$out_dir" >"$out_dir/cpack.log") || { cat "$out_dir/cpack.log" >&2; exit 1; }
ls "$out_dir"/*.deb >/dev/null
