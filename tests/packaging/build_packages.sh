#!/usr/bin/env bash
# Makes dorvelta_*.deb and dorvelta-server_*.deb from the already built tree BUILD into OUT.
set -euo pipefail
build="$1" out="$2"
rm -rf "$out"
mkdir -p "$out"
cd "$build"
cpack -G DEB --config "$build/CPackConfig.cmake" -B "$out" >"$out/cpack.log" 2>&1 || { cat "$out/cpack.log"; exit 1; }
# The staging trees are only in the way (and large).
rm -rf "$out/_CPack_Packages"
for name in dorvelta dorvelta-server; do
  compgen -G "$out/${name}_*.deb" >/dev/null || { echo "no ${name}_*.deb in $out"; cat "$out/cpack.log"; exit 1; }
done
for deb in "$out"/*.deb; do
  echo "== $(basename "$deb")"
  dpkg-deb --field "$deb" Package Version Architecture Depends Recommends
done
