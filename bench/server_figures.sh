#!/usr/bin/env bash
# The server's figures at 10,000 and 100,000 clients (half as many invoices), SQLite, one process:
# the first second after it listens, searches, the invoice list, the dashboard with and without
# one write a second, the client index's bytes per client and the server's resident memory.
# Each size is seeded afresh; a row runs for the given seconds (default 2).
#
#   cmake --build build --target dorvelta-server dorvelta-server-load
#   flock /tmp/dorvelta-build.lock bench/server_figures.sh [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVELTA_BUILD_DIR:-$root/build}"
seconds="${1:-2}"
for clients in 10000 100000; do
    echo "== $clients clients, $((clients / 2)) invoices"
    "$build/server/dorvelta-server-load" --clients "$clients" --invoices "$((clients / 2))" --seconds "$seconds"
done
