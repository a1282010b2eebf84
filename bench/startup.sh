#!/bin/sh
# Start-up figures: time from process start to the first painted frame of the main window and the
# resident memory once the navigation shell is shown. Runs several times and prints each run and the
# median. Usage: bench/startup.sh [build-folder] [runs]
set -eu
build=${1:-build}
runs=${2:-7}
program="$build/bench/bench_startup"
[ -x "$program" ] || { echo "build the bench_startup target first ($program not found)" >&2; exit 1; }
[ -n "${DISPLAY:-}${WAYLAND_DISPLAY:-}" ] || export QT_QPA_PLATFORM=offscreen
export QT_LOGGING_RULES='qt.qpa.*=false'

frames=""
rss=""
i=0
while [ "$i" -lt "$runs" ]; do
    t0=$(date +%s%N)
    out=$("$program" "$t0" 2>/dev/null)
    f=$(echo "$out" | sed -n 's/^first_frame_ms=//p')
    r=$(echo "$out" | sed -n 's/^rss_shell_mb=//p')
    echo "run $((i + 1)): first frame ${f} ms, resident with shell ${r} MB"
    frames="$frames $f"
    rss="$rss $r"
    i=$((i + 1))
done
median() { printf '%s\n' $1 | sort -n | awk '{a[NR]=$1} END {print a[int((NR + 1) / 2)]}'; }
echo "median first frame: $(median "$frames") ms (aim < 150 ms)"
echo "median resident with shell: $(median "$rss") MB (aim < 60 MB)"
