#!/usr/bin/env bash
# Installs what is missing, builds, starts the local dorvelta-server and then the app against it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
bash "$root/scripts/setup.sh"
build="${DORVELTA_BUILD_DIR:-$root/build}"
export CCACHE_BASEDIR="$root"
cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
cmake --build "$build" -j "$(nproc)"

server_pid=""
if [ -x "$build/server/dorvelta-server" ]; then
  data="${DORVELTA_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/dorvelta-server}"
  mkdir -p "$data"
  "$build/server/dorvelta-server" --port 8787 --data-dir "$data" &
  server_pid=$!
  trap '[ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true' EXIT
  echo "run: dorvelta-server on http://127.0.0.1:8787 (data in $data; sign-in codes are printed here)"
fi

# Without a display (a bare server or a container) the window opens on a virtual one.
if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then
  exec_prefix=(xvfb-run -a)
else
  exec_prefix=()
fi
"${exec_prefix[@]}" "$build/host/dorvelta"
