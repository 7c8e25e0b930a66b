#!/usr/bin/env bash
# Runs lintian on the built package. Fails on any error or warning that the package's
# overrides file does not explain, and on an override that no longer matches anything.
#   lintian_check.sh PACKAGE_DIR
set -uo pipefail
deb=$(ls "$1"/*.deb) || { echo "FAIL: no .deb in $1" >&2; exit 1; }

report=$(lintian --display-info --show-overrides --fail-on none "$deb" 2>&1)
echo "$report"
unexplained=$(grep -E '^[EW]: ' <<<"$report")
unused=$(grep -E '^I: .*unused-override' <<<"$report")
if [ -n "$unexplained$unused" ]; then
  echo "FAIL: lintian reports what the overrides file does not explain:" >&2
  printf '%s\n' "$unexplained" "$unused" >&2
  exit 1
fi
echo "lintian ok: $(basename "$deb")"
