#!/usr/bin/env bash
# GIF decoding of a 2480 × 3508 palette page: numerak-convert against giflib (gif2rgb) and
# ImageMagick, run in alternation in one go; the best of each, wall clock and CPU (user +
# system, steadier when others share the machine), as ratios. Then our run-length file size
# against true LZW (netpbm's ppmtogif) for the same page.
# Usage: bench/gif/bench_gif_decode.sh [build dir] [rounds]
set -euo pipefail
build=${1:-build}
rounds=${2:-7}
convert_bin="$build/cli/convert/numerak-convert"
tmp=$(mktemp -d)
trap 'rm -rf "$tmp"' EXIT
# A scanned-page look: text-like strokes over a soft gradient, reduced to 256 colours.
convert -size 2480x3508 gradient:white-'#d8d0c0' \
  \( -size 2480x3508 xc:none -fill black -draw "$(for i in $(seq 0 60); do echo "rectangle 200,$((200+i*53)) $((900+i*23)),$((230+i*53))"; done)" \) \
  -composite -colors 256 "$tmp/page.gif"
"$convert_bin" "$tmp/page.gif" "$tmp/page.ppm"

declare -A wall cpu
measure() {  # name command...: keeps the best wall and CPU seconds of the name
  local name=$1; shift
  local e u s c
  /usr/bin/time -o "$tmp/time" -f '%e %U %S' "$@" >/dev/null 2>&1
  read -r e u s < "$tmp/time"
  c=$(echo "$u + $s" | bc -l)
  if [ -z "${wall[$name]:-}" ] || (( $(echo "$e < ${wall[$name]}" | bc -l) )); then wall[$name]=$e; fi
  if [ -z "${cpu[$name]:-}" ] || (( $(echo "$c < ${cpu[$name]}" | bc -l) )); then cpu[$name]=$c; fi
}
for _ in $(seq "$rounds"); do
  measure numerak "$convert_bin" --info "$tmp/page.gif"
  measure giflib gif2rgb -1 -o /dev/null "$tmp/page.gif"
  measure magick convert "$tmp/page.gif" null:
done
for kind in wall cpu; do
  declare -n t=$kind
  printf '%-4s numerak %.2fs  giflib %.2fs  ImageMagick %.2fs  ratio giflib/numerak %.2f  ImageMagick/numerak %.2f\n' \
    "$kind" "${t[numerak]}" "${t[giflib]}" "${t[magick]}" \
    "$(echo "${t[giflib]} / ${t[numerak]}" | bc -l)" "$(echo "${t[magick]} / ${t[numerak]}" | bc -l)"
done

"$convert_bin" "$tmp/page.ppm" "$tmp/ours.gif"
ppmtogif "$tmp/page.ppm" > "$tmp/lzw.gif" 2>/dev/null
printf 'size: run-length %d bytes, true LZW %d bytes, ratio %.2f\n' \
  "$(stat -c %s "$tmp/ours.gif")" "$(stat -c %s "$tmp/lzw.gif")" \
  "$(echo "$(stat -c %s "$tmp/ours.gif") / $(stat -c %s "$tmp/lzw.gif")" | bc -l)"
