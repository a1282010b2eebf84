#!/usr/bin/env bash
# The list figures of a business with 50,000 invoices and 10,000 clients, SQLite, one process,
# one connection (latency, not throughput) and one write a second beside every row: first
# pages in several orders and filters, a page after a cursor, searches over every invoice,
# clients with what they owe, and the first page read after each write.
#
#   cmake --build build --target dorvelta-server dorvelta-server-load
#   flock /tmp/dorvelta-build.lock bench/server_list_figures.sh [seconds]
set -euo pipefail
root="$(cd "$(dirname "$0")/.." && pwd)"
build="${DORVELTA_BUILD_DIR:-$root/build}"
seconds="${1:-3}"
"$build/server/dorvelta-server-load" --lists --clients 10000 --invoices 50000 --seconds "$seconds" --connections 1
