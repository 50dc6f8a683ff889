#!/usr/bin/env bash
# TIFF codec speed against libtiff's tiffcp on the same files, in one run:
#  - a 600-dpi A4 text page (4960 x 7016, 1 bit): Group 4 decoding and encoding;
#  - a 300-dpi A4 colour page (2480 x 3508): LZW decoding (written uncompressed), on a plasma
#    fractal that LZW barely compresses (per-code cost) and, with --callgrind, on a clean letter
#    page (long strings) and the same page with scanner-like noise, each also with the
#    horizontal-differencing predictor, so that a gain is not specific to one picture.
# Usage: bench/tiff/run.sh [build-dir] [--callgrind]. Prints each time and the ratio
# tiffcp / ours (above 1 means we are faster), in CPU time; with --callgrind also the ratio of
# instruction counts, which the other engineers' builds on the shared cores do not disturb.
# Build the Release tree first: cmake -S . -B build-bench -G Ninja -DCMAKE_BUILD_TYPE=Release
set -euo pipefail
build=${1:-build-bench}
callgrind=${2:-}
convert_tool=$(realpath "$build/cli/convert/numerak-convert")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

convert -size 4960x7016 xc:white -font DejaVu-Sans -pointsize 42 -fill black \
  -draw "$(for y in $(seq 150 70 6900); do printf "text 200,%d 'Numerak bench page: scanned text line %d with words and digits 0123456789' " "$y" "$y"; done)" \
  -monochrome -type Bilevel -compress group4 text_g4.tif
convert -size 2480x3508 plasma:fractal -seed 7 -depth 8 -type TrueColor -compress none colour.tif
tiffcp -c lzw colour.tif colour_lzw.tif
if [ "$callgrind" = --callgrind ]; then
  convert -size 2480x3508 gradient:'#f4efe4'-'#c9d6e8' -font DejaVu-Sans -pointsize 40 -fill '#1b2a5a' \
    -draw "$(for y in $(seq 150 60 3400); do printf "text 150,%d 'Numerak bench page: line %d of a scanned letter 0123456789' " "$y" "$y"; done)" \
    -fill '#c03030' -draw "circle 1800,600 2100,800" -depth 8 -type TrueColor -compress none clean.tif
  convert clean.tif -attenuate 0.3 +noise Gaussian -depth 8 -type TrueColor -compress none noisy.tif
  for page in colour clean noisy; do
    [ -e "${page}_lzw.tif" ] || tiffcp -c lzw "$page.tif" "${page}_lzw.tif"
    tiffcp -c lzw:2 "$page.tif" "${page}_lzwp.tif"
  done
fi

best() {  # best of 3, in CPU seconds (user + system): the machine is shared, wall time is noise
  local best=999999
  for _ in 1 2 3; do
    local t
    /usr/bin/time -o cpu.txt -f "%U %S" "$@" >/dev/null 2>&1
    t=$(awk '{print $1 + $2}' cpu.txt)
    best=$(echo "if ($t < $best) $t else $best" | bc -l)
  done
  echo "$best"
}
report() {
  printf '%-34s ours %.3fs  tiffcp %.3fs  ratio %.2f\n' "$1" "$2" "$3" "$(echo "$3 / $2" | bc -l)"
}

ours=$(best "$convert_tool" text_g4.tif out_g4.tif)
peer=$(best tiffcp -c g4 text_g4.tif peer_g4.tif)
report "Group 4 decode + encode (A4 600)" "$ours" "$peer"

ours=$(best "$convert_tool" --set TiffCompression=0 colour_lzw.tif out_none.tif)
peer=$(best tiffcp -c none colour_lzw.tif peer_none.tif)
report "LZW decode (A4 300 colour)" "$ours" "$peer"

instructions() {
  valgrind --tool=callgrind --callgrind-out-file=/dev/null "$@" 2>&1 >/dev/null | awk '/Collected/ {print $NF}'
}
if [ "$callgrind" = --callgrind ]; then
  pairs=("text_g4.tif out_g4.tif|-c g4 text_g4.tif peer_g4.tif")
  for page in colour_lzw colour_lzwp clean_lzw clean_lzwp noisy_lzw noisy_lzwp; do
    pairs+=("--set TiffCompression=0 $page.tif out_none.tif|-c none $page.tif peer_none.tif")
  done
  for pair in "${pairs[@]}"; do
    # shellcheck disable=SC2086
    ours=$(instructions "$convert_tool" ${pair%%|*})
    # shellcheck disable=SC2086
    peer=$(instructions tiffcp ${pair#*|})
    printf '%-58s ours %d  tiffcp %d  ratio %.2f\n' "instructions: ${pair#*|}" "$ours" "$peer" "$(echo "$peer / $ours" | bc -l)"
  done
fi
