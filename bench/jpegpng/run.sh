#!/usr/bin/env bash
# numerak-convert against the peer tools on one 300 dpi A4 colour page (2480 × 3508, a
# deterministic photo-like picture), same settings on both sides:
#  - JPEG decoding: page.jpg → PPM and → BMP, against djpeg (accurate integer DCT);
#  - JPEG encoding: PPM → JPEG and BMP → JPEG, quality 80, against cjpeg -quality 80 -dct int;
#  - PNG writing:   page.ppm → PNG level 5 with libpng's adaptive filters, against ImageMagick
#    with the same level and filter choice.
# Our bitmaps are blue-green-red like BMP, the peers' rows red-green-blue like PPM: each side
# pays one reordering with the other's file format, so both are timed.
# Runs alternate between ours and the peer (RUNS each, default 7) and the best of each is kept,
# as wall time and as CPU time (user + system), since the machine is shared. A ratio is
# ours / peer: below 1 means we are faster. With CALLGRIND=1 each pair is also counted in
# instructions under valgrind (one run each), which the load of the machine does not disturb.
#   bench/jpegpng/run.sh [BUILD_DIR]
set -euo pipefail
build=${1:-build}
runs=${RUNS:-7}
tool=$(realpath "$build/cli/convert/numerak-convert")
for t in djpeg cjpeg convert; do command -v $t >/dev/null || { echo "$t is needed" >&2; exit 1; }; done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
[ -n "${KEEP:-}" ] && trap - EXIT
cd "$work"

convert -seed 7 -size 620x877 plasma:fractal -resize 2480x3508\! -attenuate 0.3 +noise Gaussian \
  -depth 8 -type TrueColor page.ppm
cjpeg -quality 80 -dct int -outfile page.jpg page.ppm

# Prints "wall cpu" of one run.
measure() {
  /usr/bin/time -o time.txt -f "%e %U %S" "$@" >/dev/null 2>&1
  awk '{printf "%s %s\n", $1, $2 + $3}' time.txt
}
# Instructions of one run, child processes included.
instructions() {
  rm -f cg.out.*
  valgrind --tool=callgrind --trace-children=yes --callgrind-out-file=cg.out.%p bash -c "$1" >/dev/null 2>&1
  cat cg.out.* | awk '/^summary:/ {n += $2} END {printf "%.0f\n", n}'
}
compare() {
  local name=$1 ours=$2 peer=$3 bw_o=999999 bc_o=999999 bw_p=999999 bc_p=999999 w c
  for _ in $(seq "$runs"); do
    read -r w c < <(measure bash -c "$ours")
    bw_o=$(echo "if ($w < $bw_o) $w else $bw_o" | bc -l); bc_o=$(echo "if ($c < $bc_o) $c else $bc_o" | bc -l)
    read -r w c < <(measure bash -c "$peer")
    bw_p=$(echo "if ($w < $bw_p) $w else $bw_p" | bc -l); bc_p=$(echo "if ($c < $bc_p) $c else $bc_p" | bc -l)
  done
  if [ "${CALLGRIND:-0}" = 1 ]; then
    local io ip
    io=$(instructions "$ours"); ip=$(instructions "$peer")
    printf '%-34s instructions ours %d peer %d ratio %.3f\n' "$name" "$io" "$ip" "$(echo "$io / $ip" | bc -l)"
  fi
  printf '%-34s wall ours %.3fs peer %.3fs ratio %.2f | cpu ours %.3fs peer %.3fs ratio %.2f\n' "$name" \
    "$bw_o" "$bw_p" "$(echo "$bw_o / $bw_p" | bc -l)" "$bc_o" "$bc_p" "$(echo "$bc_o / $bc_p" | bc -l)"
}

convert page.ppm -type TrueColor BMP3:page.bmp
compare "JPEG decode to PPM (vs djpeg)" "'$tool' page.jpg ours.ppm" "djpeg -dct int -outfile peer.ppm page.jpg"
compare "JPEG decode to BMP (vs djpeg)" "'$tool' page.jpg ours.bmp" "djpeg -dct int -bmp -outfile peer.bmp page.jpg"
compare "JPEG encode PPM q80 (vs cjpeg)" "'$tool' --set JpegQuality=80 --set JpegDctMethod=0 page.ppm ours.jpg" \
  "cjpeg -quality 80 -dct int -outfile peer.jpg page.ppm"
compare "JPEG encode BMP q80 (vs cjpeg)" "'$tool' --set JpegQuality=80 --set JpegDctMethod=0 page.bmp ours.jpg" \
  "cjpeg -quality 80 -dct int -outfile peer.jpg page.bmp"
compare "PNG write level 5 (vs ImageMagick)" "'$tool' --set PngCompression=5 --set PngFilter=5 page.ppm ours.png" \
  "convert page.ppm -define png:compression-level=5 -define png:compression-filter=5 -strip peer.png"
printf 'sizes: ours.jpg %d, peer.jpg %d, ours.png %d, peer.png %d bytes\n' \
  "$(stat -c %s ours.jpg)" "$(stat -c %s peer.jpg)" "$(stat -c %s ours.png)" "$(stat -c %s peer.png)"
