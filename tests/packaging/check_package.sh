#!/usr/bin/env bash
# Checks the built Debian package: its contents, its control data, the desktop entry,
# the AppStream metainfo, the copyright file and the compressed documents.
#   check_package.sh PACKAGE_DIR
set -euo pipefail
package_dir=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

fail() { echo "FAIL: $*" >&2; exit 1; }

deb=$(ls "$package_dir"/*.deb) || fail "no .deb in $package_dir"

contents=$(dpkg-deb -c "$deb" | awk '{print $6}')
for path in \
  ./usr/bin/qav1-telemetry-decoder \
  ./usr/bin/qav1-decode \
  ./usr/bin/qav1-archive \
  ./usr/share/applications/io.github.qav1.TelemetryDecoder.desktop \
  ./usr/share/mime/packages/io.github.qav1.TelemetryDecoder.xml \
  ./usr/share/metainfo/io.github.qav1.TelemetryDecoder.metainfo.xml \
  ./usr/share/icons/hicolor/scalable/apps/qav1-telemetry-decoder.svg \
  ./usr/share/icons/hicolor/48x48/apps/qav1-telemetry-decoder.png \
  ./usr/share/icons/hicolor/256x256/apps/qav1-telemetry-decoder.png \
  ./usr/share/man/man1/qav1-decode.1.gz \
  ./usr/share/man/man1/qav1-archive.1.gz \
  ./usr/share/man/man1/qav1-telemetry-decoder.1.gz \
  ./usr/share/doc/qav1-telemetry-decoder/copyright \
  ./usr/share/doc/qav1-telemetry-decoder/changelog.gz \
  ./usr/share/qav1-telemetry-decoder/examples/sample.kss \
  ./usr/share/qav1-telemetry-decoder/examples/limits.csv; do
  grep -qxF "$path" <<<"$contents" || fail "package lacks $path"
done

[ "$(dpkg-deb -f "$deb" Package)" = qav1-telemetry-decoder ] || fail "wrong package name"
[ "$(dpkg-deb -f "$deb" Version)" = 1.0.1 ] || fail "wrong version"
depends=$(dpkg-deb -f "$deb" Depends)
for lib in libqt6core6 libqt6gui6 libqt6widgets6 libqt6charts6 libqt6svg6 libsqlite3-0 qt6-qpa-plugins; do
  grep -q "\b$lib\b" <<<"$depends" || fail "Depends lacks $lib: $depends"
done
if grep -q -- '-dev\b' <<<"$depends"; then fail "Depends names a -dev package: $depends"; fi

dpkg-deb -x "$deb" "$work/root"
desktop-file-validate "$work/root/usr/share/applications/io.github.qav1.TelemetryDecoder.desktop" \
  || fail "desktop entry does not validate"
# The entry passes the file it is given, names the capture type that the package's MIME
# file declares for *.kss, and matches the running window by its class.
entry=$work/root/usr/share/applications/io.github.qav1.TelemetryDecoder.desktop
grep -qx 'Exec=qav1-telemetry-decoder %f' "$entry" || fail "desktop entry does not pass a file"
grep -qx 'StartupWMClass=qav1-telemetry-decoder' "$entry" || fail "desktop entry lacks the window class"
mime_type=$(sed -n 's/^MimeType=\([^;]*\);$/\1/p' "$entry")
[ -n "$mime_type" ] || fail "desktop entry declares no MIME type"
mkdir -p "$work/mime/packages"
cp "$work/root/usr/share/mime/packages/io.github.qav1.TelemetryDecoder.xml" "$work/mime/packages/"
update-mime-database "$work/mime" || fail "MIME file is refused"
grep -q 'pattern="\*\.kss"' "$work/mime/$mime_type.xml" 2>/dev/null || fail "no $mime_type for *.kss"
appstreamcli validate --no-net "$work/root/usr/share/metainfo/io.github.qav1.TelemetryDecoder.metainfo.xml" \
  || fail "metainfo does not validate"
# The metainfo names no placeholder address.
if grep -qiE 'example\.(org|com|net)|@[A-Z_]+@' "$work/root/usr/share/metainfo/io.github.qav1.TelemetryDecoder.metainfo.xml"; then
  fail "metainfo names a placeholder"
fi

# The copyright file is machine-readable and grants the licence of the metainfo.
copyright=$work/root/usr/share/doc/qav1-telemetry-decoder/copyright
head -1 "$copyright" | grep -qxF "Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/" \
  || fail "copyright file is not machine-readable"
grep -qxF "License: MIT" "$copyright" || fail "copyright file grants no MIT licence"
grep -qF "<project_license>MIT</project_license>" "$work/root/usr/share/metainfo/io.github.qav1.TelemetryDecoder.metainfo.xml" \
  || fail "metainfo declares another licence"

# Compressed documents open, and the changelog names the package's version.
zcat "$work/root/usr/share/doc/qav1-telemetry-decoder/changelog.gz" | head -1 \
  | grep -qF "qav1-telemetry-decoder ($(dpkg-deb -f "$deb" Version))" || fail "changelog does not name the version"
for page in qav1-decode qav1-archive qav1-telemetry-decoder; do
  zcat "$work/root/usr/share/man/man1/$page.1.gz" | grep -q "^\.TH" || fail "man page $page is not a man page"
done

"$work/root/usr/bin/qav1-decode" --version | grep -qF "1.0.1 BETA" || fail "packaged qav1-decode does not run"
"$work/root/usr/bin/qav1-archive" --version | grep -qF "1.0.1 BETA" || fail "packaged qav1-archive does not run"
echo "package ok: $(basename "$deb")"
