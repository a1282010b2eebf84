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
demo_email="demo@dorvelta.local"
if [ ! -e "$data/dorvelta.sqlite" ]; then
  say "first start: the local server begins with a demo business (quotations, invoices, clients, services) in $data"
fi
# --seed-demo adds the demo business once, on the first start; it never touches other accounts.
# Its output (with every mailed code) shows here and is kept in a file to see when it listens.
server_log="$(mktemp)"
"$build/server/dorvelta-server" --port 8787 --data-dir "$data" --seed-demo > >(tee "$server_log") 2>&1 &
server_pid=$!
trap '[ -n "${keyrings:-}" ] && rm -rf "$keyrings"; kill "$server_pid" 2>/dev/null || true; rm -f "$server_log"' EXIT
# The app is started only once this server listens: one that failed (the port taken by another one,
# an unreadable data folder) stops the run here with its own message above.
for _ in $(seq 1 100); do
  grep -q "listening on" "$server_log" && break
  kill -0 "$server_pid" 2>/dev/null || break
  sleep 0.1
done
if ! grep -q "listening on" "$server_log"; then
  say "dorvelta-server did not start (see its message above); is another one already on port 8787?" >&2
  exit 1
fi
say "dorvelta-server on http://127.0.0.1:8787"
say "to look around, sign in as the demo business: choose \"Log in\", enter $demo_email and \"Send code\";"
say "  the six-digit code is printed in this terminal (\"Your one-time code: ...\") and kept in $data/outbox"
say "or sign up with any address of your own: its code arrives the same way"

while true; do
  say "starting dorvelta"
  # The local server this script started, whatever service a "dorvelta --server" elsewhere remembered
  # (which stays remembered for starts without this script).
  DORVELTA_SERVER=default "$build/host/dorvelta" || true
  # In the throwaway session the app may be started again and finds its sign-in; the session (and
  # with it the sign-in) ends with this script.
  if [ -n "${DORVELTA_SESSION_KEYRING:-}" ]; then
    say "the app closed. Press Enter to start it again (still signed in), or Ctrl+C to stop"
    read -r || break
  else
    break
  fi
done
