#!/usr/bin/env bash
# Installs, idempotently, everything the build, the tests and the app need on Debian 12,
# and fetches the bundled fonts into assets/fonts.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"

packages=(
  build-essential cmake ninja-build ccache pkg-config git
  qt6-base-dev qt6-base-dev-tools qt6-svg-dev qt6-pdf-dev qt6-httpserver-dev qt6-websockets-dev
  libqt6sql6-sqlite libqt6svg6 qt6-qpa-plugins qt6-image-formats-plugins libgl-dev
  qcoro-qt6-dev qtkeychain-qt6-dev libicu-dev libbenchmark-dev
  fonts-inter fonts-noto-core ca-certificates
  dbus gnome-keyring xvfb xauth
  libqt6sql6-psql postgresql postgresql-contrib libcurl4-openssl-dev python3-aiosmtpd openssl
  libarchive-dev unzip python3 python3-fonttools python3-pypdf poppler-utils qpdf
  dpkg-dev file lintian appstream adduser
)

missing=()
# npm fetches one font; a machine that already has Node.js with npm keeps its own.
command -v npm >/dev/null 2>&1 || packages+=(npm)
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done

if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  if [ "$(id -u)" -ne 0 ]; then
    if command -v sudo >/dev/null 2>&1; then SUDO=sudo; else
      echo "setup: these Debian packages are missing and this is not root: ${missing[*]}" >&2; exit 1
    fi
  else SUDO=""; fi
  export DEBIAN_FRONTEND=noninteractive
  $SUDO apt-get update -qq || { echo "setup: apt-get update failed; is the package mirror reachable?" >&2; exit 1; }
  $SUDO apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null \
    || { echo "setup: could not install: ${missing[*]}" >&2; exit 1; }
fi

# Fonts compiled into the app (the build prepares them with scripts/prepare_font.py). Inter and Noto
# Sans come from Debian, Space Grotesk from npm.
fonts="$root/assets/fonts"
mkdir -p "$fonts"
copy_font() {
  local src="$1" dst="$fonts/$(basename "$1")"
  [ -f "$src" ] || { echo "setup: font file $src is missing" >&2; exit 1; }
  [ -f "$dst" ] || cp "$src" "$dst"
}
for w in Regular Medium SemiBold Bold; do copy_font "/usr/share/fonts/opentype/inter/Inter-$w.otf"; done
copy_font /usr/share/fonts/truetype/noto/NotoSans-Regular.ttf
copy_font /usr/share/fonts/truetype/noto/NotoSans-Bold.ttf
# Noto Sans for each Indian script Debian's fonts-noto-core carries, for text in that script.
for script in Devanagari Bengali Gujarati Gurmukhi Kannada Malayalam Oriya Tamil Telugu; do
  for w in Regular Bold; do copy_font "/usr/share/fonts/truetype/noto/NotoSans$script-$w.ttf"; done
done

grotesk=(400Regular 500Medium 600SemiBold 700Bold)
need_grotesk=0
for w in "${grotesk[@]}"; do [ -f "$fonts/SpaceGrotesk_$w.ttf" ] || need_grotesk=1; done
if [ $need_grotesk -eq 1 ]; then
  tmp="$(mktemp -d)"
  trap 'rm -rf "$tmp"' EXIT
  # npm trusts the system's certificate store too, like apt and git do (some networks add their own CA).
  npm_ca=()
  [ -f /etc/ssl/certs/ca-certificates.crt ] && npm_ca=(--cafile=/etc/ssl/certs/ca-certificates.crt)
  ( cd "$tmp" && npm pack --silent "${npm_ca[@]}" @expo-google-fonts/space-grotesk@0.2 >/dev/null 2>&1 \
      || npm pack --silent "${npm_ca[@]}" @expo-google-fonts/space-grotesk >/dev/null ) \
    || { echo "setup: could not fetch Space Grotesk from the npm registry" >&2; exit 1; }
  tar -xzf "$tmp"/*.tgz -C "$tmp"
  for w in "${grotesk[@]}"; do
    f="$(find "$tmp/package" -name "SpaceGrotesk_$w.ttf" | head -n 1)"
    [ -n "$f" ] || { echo "setup: SpaceGrotesk_$w.ttf not found in the npm package" >&2; exit 1; }
    cp "$f" "$fonts/"
  done
fi
echo "setup: ready"
