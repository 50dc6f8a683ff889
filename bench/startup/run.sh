#!/usr/bin/env bash
# Times the program from exec to its main window being mapped, and to that window's first
# pixels, on a private virtual X server. RUNS runs with a fresh home and configuration each,
# then RUNS runs over one stored configuration (written by a first run that closes normally).
#   bench/startup/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
build=$(cd "${1:-$here/../../build-bench}" && pwd)
runs=${2:-7}
program=$build/app/numerak
[ -x "$program" ] || { echo "run.sh: no program at $program" >&2; exit 2; }

work=$(mktemp -d)
xvfb=
cleanup() {
  [ -n "$xvfb" ] && kill "$xvfb" 2>/dev/null && wait "$xvfb" 2>/dev/null
  rm -rf "$work"
}
trap cleanup EXIT

cc -O2 -o "$work/map_watch" "$here/map_watch.c" -lXdamage -lX11

# Xvfb picks a free display itself and writes its number once it accepts clients. Another
# server starting at the same moment may take that display from it, so try a few times.
start_xvfb() {
  : >"$work/display"
  Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp 3>"$work/display" 2>"$work/xvfb.log" &
  xvfb=$!
  for _ in $(seq 100); do [ -s "$work/display" ] && break; sleep 0.05; done
  display=:$(head -n1 "$work/display")
  [ -s "$work/display" ] && kill -0 "$xvfb" 2>/dev/null && DISPLAY=$display xdotool getdisplaygeometry >/dev/null 2>&1
}
for attempt in 1 2 3; do
  start_xvfb && break
  kill "$xvfb" 2>/dev/null; wait "$xvfb" 2>/dev/null; xvfb=
  [ "$attempt" = 3 ] && { echo "run.sh: Xvfb did not start" >&2; cat "$work/xvfb.log" >&2; exit 1; }
done

# One run in the home given; prints "map=.. paint=.. splash=..". A failed run is reported and
# left out of the figures.
run_in() {
  local home=$1
  mkdir -p "$home/run" && chmod 700 "$home/run"
  env -i PATH="$PATH" DISPLAY="$display" HOME="$home" XDG_CONFIG_HOME="$home/config" \
    XDG_DATA_HOME="$home/data" XDG_CACHE_HOME="$home/cache" XDG_RUNTIME_DIR="$home/run" \
    LANG="${LANG:-C.UTF-8}" "$work/map_watch" "Numerak!" "$program" || echo "run.sh: a run failed" >&2
}

# Median, min and max of one field over the runs that saw it (-1 marks an event not seen).
summary() {
  local label=$1 field=$2 file=$3
  sed -n "s/.*$field=\([0-9.]*\).*/\1/p" "$file" | sort -n | awk -v label="$label" '
    { v[NR] = $1 }
    END { if (NR == 0) exit; printf "%-28s median %7.1f ms   min %7.1f   max %7.1f   (%d runs)\n",
          label, v[int((NR + 1) / 2)], v[1], v[NR], NR }'
}

for i in $(seq "$runs"); do run_in "$work/fresh$i"; done >"$work/fresh.txt"
run_in "$work/stored" >/dev/null
for i in $(seq "$runs"); do run_in "$work/stored"; done >"$work/stored.txt"

echo "program: $program"
summary "fresh home, mapped" map "$work/fresh.txt"
summary "fresh home, first paint" paint "$work/fresh.txt"
summary "stored settings, mapped" map "$work/stored.txt"
summary "stored settings, first paint" paint "$work/stored.txt"
