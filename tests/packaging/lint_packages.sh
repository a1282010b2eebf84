#!/usr/bin/env bash
# lintian finds no error in either package; the AppStream data validates.
set -euo pipefail
packages="$1"
for tool in lintian appstreamcli dpkg-deb; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is not installed (scripts/setup.sh installs it)"; exit 77; }
done
debs=("$packages"/dorvelta_*.deb "$packages"/dorvelta-server_*.deb)

status=0
# Warnings are shown for a look by eye; errors fail the test.
lintian --fail-on error --no-tag-display-limit "${debs[@]}" || status=1

tree="$(mktemp -d)"
trap 'rm -rf "$tree"' EXIT
dpkg-deb -x "$packages"/dorvelta_*.deb "$tree"
metainfo=("$tree"/usr/share/metainfo/*.metainfo.xml)
[ -f "${metainfo[0]}" ] || { echo "no AppStream metainfo in the dorvelta package"; exit 1; }
# --no-net: the screenshot's address is not fetched, the test machine may be offline.
appstreamcli validate --no-net "${metainfo[@]}" || status=1

# What a desktop needs from the package: the menu entry names an icon that exists in every size.
grep -qx 'Icon=dorvelta' "$tree/usr/share/applications/dorvelta.desktop" || { echo "menu entry without Icon=dorvelta"; status=1; }
for size in 16 22 24 32 48 64 128 256 512; do
  icon="$tree/usr/share/icons/hicolor/${size}x${size}/apps/dorvelta.png"
  file -b "$icon" | grep -q "PNG image data, $size x $size" || { echo "icon $size x $size missing or wrong: $(file -b "$icon" 2>&1)"; status=1; }
done
[ -f "$tree/usr/share/icons/hicolor/scalable/apps/dorvelta.svg" ] || { echo "no scalable icon"; status=1; }
exit $status
