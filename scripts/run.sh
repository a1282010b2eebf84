#!/usr/bin/env bash
# Installs what is missing, builds the app and the service, starts the local dorvelta-server and
# then the app against it.
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
say() { echo "run: $*"; }

build="${DORVELTA_BUILD_DIR:-$root/build}"

# Set when this script runs itself again inside a session keychain (below): built already.
if [ -z "${DORVELTA_RUN_INNER:-}" ]; then
  bash "$root/scripts/setup.sh"
  export CCACHE_BASEDIR="$root"
  say "configuring the build in $build"
  cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
  # Only the two programs started below, not the tests and benchmarks.
  say "building dorvelta and dorvelta-server (the first build takes a few minutes; later ones only redo what changed)"
  cmake --build "$build" -j "$(nproc)" --target dorvelta dorvelta-server
  say "build done"

  no_display=0
  if [ -z "${DISPLAY:-}" ] && [ -z "${WAYLAND_DISPLAY:-}" ] && [ -z "${QT_QPA_PLATFORM:-}" ]; then no_display=1; fi
  # Without a session bus (a bare machine, or the virtual display below) no keychain answers, and
  # the app would keep the sign-in in memory only. A throwaway session keychain stands in for one.
  if [ -z "${DBUS_SESSION_BUS_ADDRESS:-}" ] || [ $no_display -eq 1 ]; then
    inner=(dbus-run-session -- bash "$root/scripts/run.sh")
    if [ $no_display -eq 1 ]; then
      say "no display: the window opens on a virtual one (xvfb-run)"
      inner=(xvfb-run -a -s "-screen 0 1366x850x24" "${inner[@]}")
    fi
    DORVELTA_RUN_INNER=1 DORVELTA_SESSION_KEYRING=1 exec "${inner[@]}"
  fi
fi

if [ -n "${DORVELTA_SESSION_KEYRING:-}" ]; then
  # A keyring that lives only as long as this run: its own folder and a random password, so no
  # secret of it is ever written down. --unlock creates the "login" collection, which must exist
  # before the app can store its tokens.
  keyrings="$(mktemp -d)"
  trap 'rm -rf "$keyrings"' EXIT
  password="$(head -c 32 /dev/urandom | base64)"
  eval "$(printf '%s' "$password" | XDG_DATA_HOME="$keyrings" gnome-keyring-daemon --unlock --components=secrets)"
  unset password
  export GNOME_KEYRING_CONTROL
  say "started a keychain for this session: the app stays signed in across restarts until this script ends"
fi

data="${DORVELTA_DATA_DIR:-${XDG_DATA_HOME:-$HOME/.local/share}/dorvelta-server}"
mkdir -p "$data"
# --seed-demo adds the demo business once (sign in as demo@dorvelta.local); it never touches others.
"$build/server/dorvelta-server" --port 8787 --data-dir "$data" --seed-demo &
server_pid=$!
trap '[ -n "${keyrings:-}" ] && rm -rf "$keyrings"; kill "$server_pid" 2>/dev/null || true' EXIT
sleep 0.5
say "dorvelta-server on http://127.0.0.1:8787; sign-in codes appear here and in $data/outbox"

while true; do
  say "starting dorvelta"
  "$build/host/dorvelta" || true
  # In the throwaway session the app may be started again and finds its sign-in; the session (and
  # with it the sign-in) ends with this script.
  if [ -n "${DORVELTA_SESSION_KEYRING:-}" ]; then
    say "the app closed. Press Enter to start it again (still signed in), or Ctrl+C to stop"
    read -r || break
  else
    break
  fi
done
