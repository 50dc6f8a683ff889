#!/usr/bin/env bash
# Every whole-process speed case of the command-line tool against its peer, in one go, printed
# as one table. Each case runs ours and the peer in turn, RUNS times (default 7); a figure is
# the median wall-clock time of a side, and the ratio is the median of the ratios of runs taken
# side by side, so that a drift of the machine's speed between rounds does not count. Peak
# memory is that of one more run of each side. Below 1 means we are faster.
# The program's start until its main window is shown is measured by bench/startup/run.sh (needs
# the program built, Xvfb and libxdamage) and added as the last row. Files go to a folder under TMPDIR: point it at a real disk, not tmpfs.
#   bench/peers/run.sh [BUILD_DIR] [RUNS]
set -euo pipefail
build=$(realpath "${1:-build-bench}")
runs=${2:-7}
here=$(cd "$(dirname "$0")" && pwd)
tool=$build/cli/convert/numerak-convert
for t in "$tool" djpeg cjpeg tiffcp convert pnmtopng; do
  command -v "$t" >/dev/null || { echo "needed: $t" >&2; exit 1; }
done
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
cd "$work"

echo "making the test pages..." >&2
# A 300 dpi A4 colour page with photo-like detail, a 600 dpi A4 text page, and the same kind of
# colour page at 600 dpi for the bitmap case.
convert -seed 7 -size 620x877 plasma:fractal -resize '2480x3508!' -attenuate 0.3 +noise Gaussian \
  -depth 8 -type TrueColor page.ppm
cjpeg -quality 80 -dct int -outfile page.jpg page.ppm
convert -seed 7 -size 2480x3508 plasma:fractal -depth 8 -type TrueColor -compress none colour.tif
tiffcp -c lzw colour.tif colour_lzw.tif
convert -size 4960x7016 xc:white -font DejaVu-Sans -pointsize 42 -fill black \
  -draw "$(for y in $(seq 150 70 6900); do
             printf "text 200,%d 'Numerak bench page: scanned text line %d with words and digits 0123456789' " "$y" "$y"
           done)" -monochrome -type Bilevel -compress group4 text_g4.tif
tiffcp -c none text_g4.tif text.tif
convert -seed 5 -size 2480x3508 plasma:fractal -resize '4960x7016!' -type TrueColor BMP3:a4_600.bmp

TIMEFORMAT=%3R
# Wall-clock seconds of one run of a command line.
seconds() { { time bash -c "exec $1" >/dev/null 2>&1; } 2>&1; }
median() { sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
peak_mib() { /usr/bin/time -f %M bash -c "exec $1" 2>&1 >/dev/null | tail -n 1 | awk '{printf "%.0f", $1 / 1024}'; }

printf '| case | ours s | peer s | ours : peer | goal | ours MiB | peer MiB |\n|---|---|---|---|---|---|---|\n'
# case NAME GOAL OURS PEER
case_row() {
  local name=$1 goal=$2 ours=$3 peer=$4 o p ours_t=() peer_t=() ratios=()
  bash -c "$ours" >/dev/null 2>&1 && bash -c "$peer" >/dev/null 2>&1 || { echo "failed: $name" >&2; exit 1; }
  for _ in $(seq "$runs"); do
    o=$(seconds "$ours"); p=$(seconds "$peer")
    ours_t+=("$o"); peer_t+=("$p"); ratios+=("$(echo "$o / $p" | bc -l)")
  done
  printf '| %s | %.3f | %.3f | %.2f | %s | %s | %s |\n' "$name" \
    "$(printf '%s\n' "${ours_t[@]}" | median)" "$(printf '%s\n' "${peer_t[@]}" | median)" \
    "$(printf '%s\n' "${ratios[@]}" | median)" "$goal" "$(peak_mib "$ours")" "$(peak_mib "$peer")"
}

case_row "JPEG decode to PPM, 2480 × 3508 (djpeg)" "≤ 1.0" \
  "'$tool' page.jpg ours.ppm" "djpeg -dct int -outfile peer.ppm page.jpg"
case_row "JPEG encode q80 from PPM (cjpeg)" "≤ 1.0" \
  "'$tool' --set JpegQuality=80 --set JpegDctMethod=0 page.ppm ours.jpg" \
  "cjpeg -quality 80 -dct int -outfile peer.jpg page.ppm"
case_row "TIFF LZW colour decode (tiffcp -c none)" "≤ 0.9" \
  "'$tool' --set TiffCompression=0 colour_lzw.tif ours_none.tif" "tiffcp -c none colour_lzw.tif peer_none.tif"
case_row "TIFF Group 4 decode, 4960 × 7016 (tiffcp -c none)" "≤ 0.9" \
  "'$tool' --set TiffCompression=0 text_g4.tif ours_text.tif" "tiffcp -c none text_g4.tif peer_text.tif"
case_row "TIFF LZW encode with predictor (tiffcp -c lzw:2)" "≤ 0.9" \
  "'$tool' --set TiffCompression=5 colour.tif ours_lzw.tif" "tiffcp -c lzw:2 colour.tif peer_lzw.tif"
case_row "256-colour GIF from a colour page (ImageMagick)" "≤ 0.4" \
  "'$tool' page.ppm ours.gif" "convert page.ppm peer.gif"
case_row "Group 4 encode (tiffcp -c g4)" "≤ 0.9" \
  "'$tool' --set TiffCompression=4 text.tif ours_g4.tif" "tiffcp -c g4 text.tif peer_g4.tif"
case_row "PNG level 6 encode (pnmtopng)" "≤ 0.8" \
  "'$tool' --set PngCompression=6 page.ppm ours.png" "pnmtopng page.ppm > peer.png"
case_row "BMP 24-bit, 4960 × 7016 (ImageMagick)" "≤ 0.5" \
  "'$tool' a4_600.bmp ours.bmp" "convert a4_600.bmp BMP3:peer.bmp"

# The window: exec to mapped with a fresh home, median of its runs; no peer.
startup=$("$here/../startup/run.sh" "$build" "$runs" | awk '/fresh home, mapped/ {print $5}')
printf '| program start until the main window is shown (virtual X server) | %.3f | — | — | < 0.250 s | | |\n' \
  "$(echo "$startup / 1000" | bc -l)"
