#!/usr/bin/env bash
# Image core speed against peer tools, in one run (not part of ./test):
#  - BMP to BMP of a 600 dpi A4 colour page (4960 x 7016, 24 bits, 104 MB): numerak-convert
#    against ImageMagick's convert and cp;
#  - reduction of a 300 dpi A4 colour page (2480 x 3508) to 256 colours: numerak-convert writing
#    an 8-bit BMP, whose palette and indexes come from NeuQuant, against pngquant 256 (PNG in and
#    out) and ImageMagick's convert -colors 256 (BMP in and out).
# The tools take turns, ROUNDS times; each figure is the median (and the best) wall-clock time,
# since waiting for the disk is part of saving, with the CPU time (user + system) beside it.
# Ratios are our time over the peer's: below 1 means numerak-convert is faster.
# Files go to a folder under TMPDIR: point it at a real disk, not tmpfs.
#   bench/core/run.sh [BUILD_DIR] [ROUNDS]
set -euo pipefail
build=${1:-build}
rounds=${2:-5}
tool=$(realpath "$build/cli/convert/numerak-convert")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "making the test pages..."
convert -size 2480x3508 -seed 5 plasma:fractal -type TrueColor BMP3:a4_300.bmp
convert a4_300.bmp -resize '4960x7016!' -type TrueColor BMP3:a4_600.bmp
convert a4_300.bmp a4_300.png

declare -A wall cpu best

# race LABEL COMMAND [LABEL COMMAND]...: runs the commands in turn, ROUNDS times, and keeps the
# median wall-clock and CPU seconds and the best wall-clock seconds of each.
race() {
  local labels=() commands=()
  while [ $# -gt 0 ]; do labels+=("$1"); commands+=("$2"); shift 2; done
  local -A walls cpus
  for _ in $(seq "$rounds"); do
    for i in "${!labels[@]}"; do
      if ! /usr/bin/time -f '%e %U %S' -o times.txt bash -c "${commands[$i]}" >/dev/null 2>run.err; then
        echo "failed: ${commands[$i]}" >&2; cat run.err >&2; exit 1
      fi
      read -r e u s < <(tail -n 1 times.txt)
      walls[$i]+="$e "
      cpus[$i]+="$(echo "$u + $s" | bc -l) "
    done
  done
  median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
  for i in "${!labels[@]}"; do
    wall[${labels[$i]}]=$(echo "${walls[$i]}" | median)
    cpu[${labels[$i]}]=$(echo "${cpus[$i]}" | median)
    best[${labels[$i]}]=$(echo "${walls[$i]}" | tr ' ' '\n' | grep . | sort -g | head -n 1)
  done
}

show() {
  printf '  %-28s wall %6.3f s (best %6.3f s)  cpu %6.3f s\n' "$1" "${wall[$1]}" "${best[$1]}" "${cpu[$1]}"
}
ratio() {
  printf '  %-28s wall %5.2f  cpu %5.2f\n' "numerak / $2" \
    "$(echo "${wall[$1]} / ${wall[$2]}" | bc -l)" "$(echo "${cpu[$1]} / (${cpu[$2]} + 0.001)" | bc -l)"
}

race numerak "'$tool' a4_600.bmp ours.bmp" \
     ImageMagick "convert a4_600.bmp BMP3:peer.bmp" \
     cp "cp a4_600.bmp copy.bmp"
echo "BMP to BMP, 4960 x 7016 24-bit page ($rounds rounds):"
show numerak; show ImageMagick; show cp
ratio numerak ImageMagick; ratio numerak cp

race numerak8 "'$tool' --set SamplesPerPixel=1 a4_300.bmp ours8.bmp" \
     pngquant "pngquant 256 --force --output peer8.png a4_300.png" \
     ImageMagick8 "convert a4_300.bmp -colors 256 -type Palette BMP3:peer8.bmp"
echo "256 colours, 2480 x 3508 colour page ($rounds rounds):"
show numerak8; show pngquant; show ImageMagick8
ratio numerak8 pngquant; ratio numerak8 ImageMagick8
