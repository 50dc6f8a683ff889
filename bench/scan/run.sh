#!/usr/bin/env bash
# Scanning through the SANE bridge against scanimage, in one run: the same colour page of the
# size of an A4 sheet at 300 dpi (2480 x 3508 pixels, 26.1 MB) from SANE's test backend,
# numerak-scan writing an uncompressed TIFF and scanimage a PNM. The test device's bed is only
# 200 mm square, so the page is 141.6 x 200 mm at 445 dpi, which gives those pixels.
# Two runs: the virtual device as fast as it goes (what is left is our fixed cost: start-up,
# reading the capabilities, saving after the scan instead of while it runs), and paced to send
# the page in about 3 seconds, as a fast flatbed does (what users wait for).
# Prints the best wall time of each (ratio ours / scanimage, target <= 1.1) and the peak memory
# of numerak-scan against the page's bytes (target <= 1.3), also without the process's own
# baseline (its size once the bridge is loaded, from --list).
# Usage: bench/scan/run.sh [build-dir] [rounds]
set -euo pipefail
build=$(realpath "${1:-build-bench}")
rounds=${2:-5}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SANE_CONFIG_DIR="$here/../../tests/platform/twain/sane/sane_config"
export NUMERAK_TWAIN_DSM="$build/platform/twain/sane/libnumerak-sane-dsm.so"
unset NUMERAK_SANE_OPTIONS
ours=("$build/cli/scan/numerak-scan" --resolution 445 --mode Color --area 0,0,141.6,200
      --device-option 'test-picture=Color pattern' "$work/page.tif")
peer=(scanimage -d test:0 --resolution 445 --mode Color -l 0 -t 0 -x 141.6 -y 200
      --test-picture 'Color pattern' --format=pnm -o "$work/page.pnm")

best() {  # best wall seconds and largest resident set (kB) over the rounds
  local wall=999999 rss=0
  for _ in $(seq "$rounds"); do
    /usr/bin/time -o "$work/t" -f "%e %M" "$@" >/dev/null 2>&1
    read -r w m <"$work/t"
    wall=$(echo "if ($w < $wall) $w else $wall" | bc -l)
    [ "$m" -gt "$rss" ] && rss=$m
  done
  echo "$wall $rss"
}

measure() {  # label, extra device options for both tools
  local label=$1; shift
  local extra_ours=() extra_peer=()
  for o in "$@"; do extra_ours+=(--device-option "$o"); extra_peer+=("--${o%%=*}=${o#*=}"); done
  read -r ours_wall ours_rss < <(best "${ours[@]}" "${extra_ours[@]}")
  read -r peer_wall peer_rss < <(best "${peer[@]}" "${extra_peer[@]}")
  printf '%-8s wall numerak-scan %.2fs  scanimage %.2fs  ratio %.2f\n' "$label" "$ours_wall" "$peer_wall" \
    "$(echo "$ours_wall / $peer_wall" | bc -l)"
}

measure fast
measure paced read-delay=yes read-delay-duration=16000
read -r w h <<<"$(identify -format '%w %h' "$work/page.tif")"
bytes=$((w * h * 3))
cmp <(convert "$work/page.tif" rgb:-) <(convert "$work/page.pnm" rgb:-) >/dev/null && same=identical || same=DIFFERENT
/usr/bin/time -o "$work/t" -f "%M" "$build/cli/scan/numerak-scan" --list >/dev/null
read -r base <"$work/t"
printf 'page %sx%s (%d bytes), pixels %s to scanimage\n' "$w" "$h" "$bytes" "$same"
printf 'memory numerak-scan %d kB (scanimage %d kB): %.2f x the page; above its %d kB baseline %.2f x\n' \
  "$ours_rss" "$peer_rss" "$(echo "$ours_rss * 1024 / $bytes" | bc -l)" "$base" \
  "$(echo "($ours_rss - $base) * 1024 / $bytes" | bc -l)"
