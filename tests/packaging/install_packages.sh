#!/usr/bin/env bash
# Installs dorvelta and dorvelta-server on this machine (as root; skipped otherwise), runs the
# service the way its systemd unit does (systemd itself need not be running), reaches its health
# check, starts the installed app against it offscreen, then removes and purges both packages
# and checks what is left at each step. Only our two packages are installed and removed.
set -euo pipefail
packages="$1"
say() { echo "install test: $*"; }
fail() { echo "install test: FAILED: $*" >&2; exit 1; }

# Our packages that dpkg still knows, installed or with their settings kept after a removal.
known_to_dpkg() {
  dpkg-query -W -f='${Package} ${db:Status-Status}\n' dorvelta dorvelta-server 2>/dev/null \
    | awk '$2 != "not-installed" { print $1 }' || true
}

[ "$(id -u)" -eq 0 ] || { echo "SKIP: installing the packages needs root (CI runs as root)"; exit 77; }
for tool in apt-get dpkg-query setpriv python3; do
  command -v "$tool" >/dev/null || { echo "SKIP: $tool is missing"; exit 77; }
done
if [ -n "$(known_to_dpkg)" ]; then
  echo "SKIP: $(known_to_dpkg | xargs) already on this machine; this test installs and purges them, so it leaves them alone"
  exit 77
fi
app_deb="$(ls "$packages"/dorvelta_*.deb)"
server_deb="$(ls "$packages"/dorvelta-server_*.deb)"
datadir=/var/lib/dorvelta-server
defaults=/etc/default/dorvelta-server
unit=/lib/systemd/system/dorvelta-server.service

work="$(mktemp -d)"
server_pid="" app_pid=""
cleanup() {
  [ -n "$app_pid" ] && kill "$app_pid" 2>/dev/null || true
  [ -n "$server_pid" ] && kill "$server_pid" 2>/dev/null || true
  wait 2>/dev/null || true
  # Whatever happened above, the machine is given back without our packages.
  local known
  known="$(known_to_dpkg)"
  [ -z "$known" ] || DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq $known >/dev/null 2>&1 || true
  rm -rf "$work"
}
trap cleanup EXIT

# Every path of ours is named after the product; dpkg's own records are its business.
ours() {
  find /usr /etc /var/lib /var/cache /var/backups /opt -xdev -path /var/lib/dpkg -prune -o -iname '*dorvelta*' -print 2>/dev/null | sort
}
ours > "$work/before"

say "installing $(basename "$app_deb") and $(basename "$server_deb")"
DEBIAN_FRONTEND=noninteractive apt-get install -y -qq --no-install-recommends "$app_deb" "$server_deb" \
  > "$work/apt.log" 2>&1 || { cat "$work/apt.log"; fail "apt-get install"; }
dpkg-query -L dorvelta dorvelta-server | sort -u > "$work/installed"

# The postinst made the service's user and its data folder, nothing more.
getent passwd dorvelta >/dev/null || fail "no dorvelta user"
[ "$(id -u dorvelta)" -lt 1000 ] || fail "dorvelta is not a system user"
[ "$(stat -c '%U:%G %a' "$datadir")" = "dorvelta:dorvelta 750" ] || fail "data folder: $(stat -c '%U:%G %a' "$datadir")"
grep -q '^NoNewPrivileges=yes' "$unit" && grep -q '^ProtectSystem=strict' "$unit" && grep -q '^PrivateTmp=yes' "$unit" \
  || fail "the unit lacks its hardening"

# ldd resolves the installed app's library from the package, not from the build tree.
ldd /usr/bin/dorvelta > "$work/ldd"
! grep -q "not found" "$work/ldd" || { cat "$work/ldd"; fail "the app misses a library"; }
grep -q "=> /usr/[^ ]*/dorvelta/libApp.so " "$work/ldd" || { cat "$work/ldd"; fail "the app does not load its packaged library"; }

# The port is changed in the options file, as an administrator would: 8787 may be taken here.
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1", 0)); print(s.getsockname()[1])')"
sed -i "s/--port 8787/--port $port/" "$defaults"
grep -q -- "--port $port" "$defaults" || fail "no --port 8787 in $defaults"

# The unit's command line, with its EnvironmentFile's variables put in as systemd does
# (an unquoted \$VAR becomes its words), run as the unit's user.
exec_start="$(sed -n 's/^ExecStart=//p' "$unit")"
user="$(sed -n 's/^User=//p' "$unit")"
env_file="$(sed -n 's/^EnvironmentFile=-\{0,1\}//p' "$unit")"
[ "$env_file" = "$defaults" ] || fail "the unit reads its options from '$env_file'"
command=()
for word in $exec_start; do
  if [[ "$word" =~ ^\$\{?([A-Za-z_][A-Za-z0-9_]*)\}?$ ]]; then
    value="$(set -a; . "$env_file"; printenv "${BASH_REMATCH[1]}" || true)"
    for part in $value; do command+=("$part"); done
  else
    command+=("$word")
  fi
done
say "starting as $user: ${command[*]}"
env -i PATH=/usr/bin:/bin HOME="$datadir" \
  setpriv --reuid="$user" --regid="$user" --init-groups --no-new-privs -- "${command[@]}" \
  > "$work/server.log" 2>&1 &
server_pid=$!

health() {
  python3 - "$1" <<'PY'
import json, sys, urllib.request
try:
    with urllib.request.urlopen(sys.argv[1], timeout=2) as reply:
        sys.exit(0 if reply.status == 200 and json.load(reply).get("status") == "ok" else 1)
except Exception:
    sys.exit(1)
PY
}
url="http://127.0.0.1:$port/api/health"
for _ in $(seq 1 100); do
  health "$url" && break
  kill -0 "$server_pid" 2>/dev/null || { cat "$work/server.log"; fail "the service ended"; }
  sleep 0.2
done
health "$url" || { cat "$work/server.log"; fail "no answer from $url"; }
say "the service answers $url"
[ "$(stat -c %U "$datadir/dorvelta.sqlite")" = "$user" ] || fail "the database is not the service user's"

# The installed app, against that service, on no screen. It must come up and stay up.
mkdir -p "$work/home" "$work/runtime"
chmod 700 "$work/runtime"
env -i PATH=/usr/bin:/bin HOME="$work/home" XDG_RUNTIME_DIR="$work/runtime" QT_QPA_PLATFORM=offscreen \
  DORVELTA_SERVER="http://127.0.0.1:$port/api" /usr/bin/dorvelta > "$work/app.log" 2>&1 &
app_pid=$!
sleep 4
kill -0 "$app_pid" 2>/dev/null || { cat "$work/app.log"; fail "the app ended at start"; }
! grep -qi "could not load\|cannot load\|failed to load" "$work/app.log" || { cat "$work/app.log"; fail "the app could not load a part"; }
kill "$app_pid"; wait "$app_pid" 2>/dev/null || true; app_pid=""
say "the app started against it"

# The daily backup, run as its unit runs it while the service is up: it writes one file and
# keeps the newest 14.
backups=/var/backups/dorvelta-server
backup_unit=/lib/systemd/system/dorvelta-server-backup.service
[ "$(stat -c '%U %a' "$backups")" = "dorvelta 750" ] || fail "backup folder: $(stat -c '%U %a' "$backups")"
grep -q '^OnCalendar=daily' /lib/systemd/system/dorvelta-server-backup.timer || fail "no daily timer"
for day in $(seq -w 1 15); do
  setpriv --reuid=dorvelta --regid=dorvelta --init-groups touch "$backups/dorvelta-server-200001${day}-000000.tar.gz"
done
backup_exec="$(sed -n 's/^ExecStart=//p' "$backup_unit")"
( set -a; . "$env_file"; set +a
  exec env PATH=/usr/bin:/bin HOME="$datadir" setpriv --reuid=dorvelta --regid=dorvelta --init-groups --no-new-privs -- $backup_exec ) \
  > "$work/backup.log" 2>&1 || { cat "$work/backup.log"; fail "the daily backup"; }
[ "$(ls "$backups" | wc -l)" -eq 14 ] || { ls "$backups"; fail "the daily backup keeps $(ls "$backups" | wc -l) files, not 14"; }
newest="$(ls "$backups" | sort | tail -n 1)"
tar -tzf "$backups/$newest" | grep -qx './dorvelta.sqlite' || fail "the newest backup $newest holds no database"
[ -e "$backups/dorvelta-server-20000101-000000.tar.gz" ] && fail "the oldest backup was kept"
say "the daily backup wrote $newest and kept 14"

kill -TERM "$server_pid"
wait "$server_pid" || { cat "$work/server.log"; fail "the service did not stop cleanly"; }
server_pid=""

say "removing"
DEBIAN_FRONTEND=noninteractive apt-get remove -y -qq dorvelta dorvelta-server > "$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt-get remove"; }
# Of the packages' files only the options file stays (dpkg keeps changed settings until a purge);
# the data folder stays with the business's records.
while read -r path; do
  [ -d "$path" ] && continue
  [ "$path" = "$defaults" ] && continue
  [ -e "$path" ] && fail "left after removal: $path"
done < "$work/installed"
[ -f "$datadir/dorvelta.sqlite" ] || fail "removal deleted the data"
ours | comm -13 "$work/before" - > "$work/left"
grep -vx -e "$datadir" -e "$datadir/.*" -e "$backups" -e "$backups/.*" -e "$defaults" "$work/left" \
  && fail "left after removal (above)"

say "purging"
[ "$(known_to_dpkg)" = "dorvelta-server" ] || fail "dpkg keeps settings of: $(known_to_dpkg | xargs)"
DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq dorvelta-server > "$work/apt.log" 2>&1 \
  || { cat "$work/apt.log"; fail "apt-get purge"; }
ours | comm -13 "$work/before" - > "$work/left"
[ -s "$work/left" ] && { cat "$work/left"; fail "left after purge (above)"; }
[ -z "$(known_to_dpkg)" ] || fail "dpkg still knows $(known_to_dpkg | xargs)"
getent passwd dorvelta >/dev/null && fail "the dorvelta user is left after purge"
getent group dorvelta >/dev/null && fail "the dorvelta group is left after purge"
say "passed"
