#!/bin/sh
# Start-up figures: time from process start to the first painted frame of the main window, and the
# resident memory half a second later, for the desktop program itself (keychain, window icon and
# session restore included) and for a bare window with one label, in turns in the same run. Prints
# each run, the medians and their ratios.
# Usage: bench/startup.sh [build-folder] [runs]
set -eu
build=${1:-build}
runs=${2:-9}
program="$build/bench/bench_startup"
bare="$build/bench/bench_startup_bare"
for p in "$program" "$bare"; do
    [ -x "$p" ] || { echo "build the bench_startup and bench_startup_bare targets first ($p not found)" >&2; exit 1; }
done
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES='qt.qpa.*=false'
# A home of its own: the program keeps its window geometry and preferences there.
home=$(mktemp -d)
trap 'rm -rf "$home"' EXIT
export HOME="$home" XDG_CONFIG_HOME="$home/config" XDG_CACHE_HOME="$home/cache"

median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
measure() { # program, label -> appends to the named lists
    t0=$(date +%s%N)
    out=$("$1" "$t0" 2>/dev/null)
    f=$(echo "$out" | sed -n 's/^first_frame_ms=//p')
    r=$(echo "$out" | sed -n 's/^rss_mb=//p')
    echo "run $i, $2: first frame $f ms, resident $r MB"
    eval "$2_frames=\"\$$2_frames $f\"; $2_rss=\"\$$2_rss $r\""
}
program_frames=""; program_rss=""; bare_frames=""; bare_rss=""
i=1
while [ "$i" -le "$runs" ]; do
    measure "$bare" bare
    measure "$program" program
    i=$((i + 1))
done
pf=$(median "$program_frames"); bf=$(median "$bare_frames")
pr=$(median "$program_rss"); br=$(median "$bare_rss")
echo "median first frame: program $pf ms, bare window $bf ms, ratio $(echo "$pf $bf" | awk '{printf "%.2f", $1 / $2}') (aim <= 1.2)"
echo "median resident: program $pr MB, bare window $br MB, ratio $(echo "$pr $br" | awk '{printf "%.2f", $1 / $2}') (aim <= 1.2)"
