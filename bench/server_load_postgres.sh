#!/usr/bin/env bash
# Load figures of dorvelta-server on PostgreSQL: starts a throw-away PostgreSQL server from
# the machine's packages (as the postgres user when run as root), runs the load tool
# against an empty database with the given options, then stops and removes the server.
#
#   cmake --build build --target dorvelta-server dorvelta-server-load
#   bench/server_load_postgres.sh --processes 2 --seconds 3
#   bench/server_load_postgres.sh --processes 2 --clients 100000 --invoices 50000
#   bench/server_load_postgres.sh --processes 2 --no-read-cache
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVELTA_BUILD_DIR:-$root/build}"
bin="$(ls -d /usr/lib/postgresql/*/bin 2>/dev/null | sort -V | tail -1)"
[ -x "$bin/initdb" ] || { echo "PostgreSQL is not installed (Debian package postgresql)" >&2; exit 1; }

dir="$(mktemp -d /tmp/dorvelta-pg-bench-XXXXXX)"
as=()
if [ "$(id -u)" -eq 0 ]; then chown postgres: "$dir"; as=(runuser -u postgres --); fi
cleanup() { "${as[@]}" "$bin/pg_ctl" -D "$dir/data" -m fast -w stop >/dev/null 2>&1 || true; rm -rf "$dir"; }
trap cleanup EXIT

umask 077
head -c 18 /dev/urandom | base64 >"$dir/password"
[ ${#as[@]} -gt 0 ] && chown postgres: "$dir/password"
"${as[@]}" "$bin/initdb" -D "$dir/data" -U postgres --pwfile="$dir/password" --auth-local=trust \
  --auth-host=scram-sha-256 -E UTF8 --locale=C.UTF-8 --no-sync >/dev/null
port="$(python3 -c 'import socket; s=socket.socket(); s.bind(("127.0.0.1",0)); print(s.getsockname()[1])')"
# Durable settings as a real server has them, sized for this machine.
"${as[@]}" "$bin/pg_ctl" -D "$dir/data" -l "$dir/log" -w -o \
  "-p $port -k $dir -c listen_addresses=127.0.0.1 -c shared_buffers=256MB -c max_connections=50" start >/dev/null
"${as[@]}" "$bin/psql" -h "$dir" -p "$port" -U postgres -qc "CREATE DATABASE load" postgres

"$build/server/dorvelta-server-load" --server "$build/server/dorvelta-server" \
  --db "postgres://postgres@127.0.0.1:$port/load" --db-password-file "$dir/password" "$@"
