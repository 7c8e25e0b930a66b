#!/usr/bin/env bash
# Installs the package into a fresh minimal Debian 12 root, as a new user's machine would
# get it, and runs both programs there. Run by hand, as root, with network access to a
# Debian mirror; the test suite does not run it.
#
#   packaging/try-in-debian-root.sh PACKAGE.deb [ROOT_DIR]
#
# ROOT_DIR defaults to a new folder under /var/tmp and is kept afterwards (a second run
# with the same ROOT_DIR reuses the root and reinstalls the package). DEBIAN_MIRROR picks
# another mirror than deb.debian.org.
set -euo pipefail

[ $# -ge 1 ] && [ -f "$1" ] || { echo "usage: $0 PACKAGE.deb [ROOT_DIR]" >&2; exit 2; }
[ "$(id -u)" -eq 0 ] || { echo "$0: run as root (debootstrap and chroot need it)" >&2; exit 2; }
deb=$(realpath "$1")
root=${2:-$(mktemp -d /var/tmp/qav1-debian-root.XXXXXX)}
mirror=${DEBIAN_MIRROR:-http://deb.debian.org/debian}
package=$(dpkg-deb -f "$deb" Package)

step() { printf '\n== %s\n' "$*"; }
in_root() { chroot "$root" env -i PATH=/usr/sbin:/usr/bin:/sbin:/bin HOME=/root LANG=C.UTF-8 "$@"; }

if ! command -v debootstrap >/dev/null; then
  step "installing debootstrap on this machine"
  DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends debootstrap
fi

if [ ! -x "$root/usr/bin/apt-get" ]; then
  step "building a minimal Debian 12 root in $root"
  debootstrap --variant=minbase bookworm "$root" "$mirror"
fi

# The programs read /proc and /dev like on any machine; both are unmounted on the way out.
mount -t proc proc "$root/proc"
mount --bind /dev "$root/dev"
trap 'umount "$root/dev" "$root/proc"' EXIT

step "installing $(basename "$deb") with apt-get, no recommended packages"
cp "$deb" "$root/tmp/"
in_root dpkg-query -W -f '${Package}\n' | sort >"$root/tmp/packages-before"
in_root apt-get update -q
in_root env DEBIAN_FRONTEND=noninteractive \
  apt-get install -y -q --no-install-recommends "/tmp/$(basename "$deb")"
in_root dpkg-query -W -f '${Package}\n' | sort >"$root/tmp/packages-after"

step "packages the install added"
comm -13 "$root/tmp/packages-before" "$root/tmp/packages-after"

step "files of $package"
in_root dpkg -L "$package"

step "qav1-decode on the installed sample capture"
in_root qav1-decode --version
in_root qav1-decode -o /tmp/sample.csv "/usr/share/$package/examples/sample.kss"
echo "export: $(wc -l <"$root/tmp/sample.csv") lines; first record: $(sed -n 2p "$root/tmp/sample.csv" | cut -c1-60)..."

step "the desktop program, offscreen, with a copy of the sample capture"
# A build without --version would open its window instead: timeout ends it.
in_root env QT_QPA_PLATFORM=offscreen timeout 5 qav1-telemetry-decoder --version || echo "(this build has no --version)"
cp "$root/usr/share/$package/examples/sample.kss" "$root/tmp/window-sample.kss"
rm -f "$root/tmp/window-sample.csv"
status=0
in_root env QT_QPA_PLATFORM=offscreen timeout 5 qav1-telemetry-decoder /tmp/window-sample.kss || status=$?
# timeout ends a window that is still open with 124: the program ran.
[ "$status" -eq 124 ] || { echo "the desktop program ended by itself with status $status" >&2; exit 1; }
if [ -f "$root/tmp/window-sample.csv" ]; then
  echo "the window decoded the capture: $(wc -l <"$root/tmp/window-sample.csv") lines of export"
else
  echo "the window ran for 5 s; it wrote no export for the capture named on its command line"
fi

step "done; the root stays in $root"
