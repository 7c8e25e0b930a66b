#!/usr/bin/env bash
# Builds the Debian package from a built tree and checks its contents, its control data,
# the desktop entry and the AppStream metainfo.
set -euo pipefail
build_dir=$1
source_dir=$2
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

(cd "$build_dir" && cpack -G DEB -B "$work" >/dev/null) || fail "cpack could not build the package"
deb=$(ls "$work"/*.deb) || fail "no .deb produced"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in \
  ./usr/bin/qav1-telemetry-decoder \
  ./usr/bin/qav1-decode \
  ./usr/share/applications/io.github.qav1.TelemetryDecoder.desktop \
  ./usr/share/metainfo/io.github.qav1.TelemetryDecoder.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/qav1-telemetry-decoder.svg \
  ./usr/share/icons/hicolor/48x48/apps/qav1-telemetry-decoder.png \
  ./usr/share/icons/hicolor/256x256/apps/qav1-telemetry-decoder.png \
  ./usr/share/man/man1/qav1-decode.1 \
  ./usr/share/qav1-telemetry-decoder/examples/sample.kss; do
  grep -qxF "$path" <<<"$contents" || fail "package lacks $path"
done

[ "$(dpkg-deb -f "$deb" Package)" = qav1-telemetry-decoder ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.1 ] || fail "wrong version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6svg6 qt6-qpa-plugins; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
if grep -q -- '-dev\b' <<<"$depends"; then fail "Depends names a -dev package: $depends"; fi

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/io.github.qav1.TelemetryDecoder.desktop" \
  || fail "desktop entry does not validate"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.qav1.TelemetryDecoder.metainfo.xml" \
  || fail "metainfo does not validate"
"$work/root/usr/bin/qav1-decode" --version | grep -qF "1.0.1 BETA" || fail "packaged qav1-decode does not run"
echo "package ok: $(basename "$deb")"
