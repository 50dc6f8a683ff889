#!/usr/bin/env bash
# Multi-page files against peer tools, in one run:
#  1. a 10-page 300-dpi colour scan from SANE's test backend feeder: numerak-scan --batch to PDF
#     against scanimage --batch followed by img2pdf (lossless);
#  2. the same 10 pages (as A4 documents: text over a photo) merged to PDF by numerak-convert
#     (JPEG by default, and lossless) against img2pdf (lossless) and ImageMagick
#     (-compress JPEG, and -compress Group4 of their black-and-white versions at 600 dpi, into
#     TIFF since Debian's policy keeps ImageMagick from writing PDF);
#  3. the size goals: one 600-dpi A4 black-and-white page under 150 KB, one 300-dpi A4 colour
#     page under 1 MB at the default quality;
#  4. OCR time per page: numerak-convert --merge --ocr eng against the tesseract command
#     writing a PDF of the same pages.
# Prints wall time (best of the rounds) and file size of each.
# Usage: bench/multipage/run.sh [build-dir] [rounds]
set -euo pipefail
build=$(realpath "${1:-build-bench}")
rounds=${2:-3}
here=$(dirname "$(realpath "$0")")
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
export SANE_CONFIG_DIR="$here/../../tests/platform/twain/sane/sane_config"
export NUMERAK_TWAIN_DSM="$build/platform/twain/sane/libnumerak-sane-dsm.so"
unset NUMERAK_SANE_OPTIONS
scan="$build/cli/scan/numerak-scan"
conv="$build/cli/convert/numerak-convert"

best() {  # best wall seconds over the rounds
  local wall=999999
  for _ in $(seq "$rounds"); do
    /usr/bin/time -o "$work/t" -f "%e" "$@" >/dev/null 2>&1
    read -r w <"$work/t"
    wall=$(echo "if ($w < $wall) $w else $wall" | bc -l)
  done
  echo "$wall"
}
report() {  # label, seconds, file
  printf '%-44s %6.2fs %9d bytes\n' "$1" "$2" "$(stat -c %s "$3")"
}

echo "== 10-page 300-dpi colour scan from the feeder"
area=(--resolution 300 --mode Color --area 0,0,200,200 --device-option 'test-picture=Color pattern')
t=$(best "$scan" --batch --pages 10 "${area[@]}" "$work/scan.pdf")
report "numerak-scan --batch (JPEG)" "$t" "$work/scan.pdf"
t=$(best "$scan" --batch --pages 10 "${area[@]}" --pdf-images lossless "$work/scan-lossless.pdf")
report "numerak-scan --batch --pdf-images lossless" "$t" "$work/scan-lossless.pdf"
t=$(best bash -c "cd '$work' && scanimage -d test:0 --source 'Automatic Document Feeder' --format=png --batch=s%02d.png \
  --batch-count=10 --resolution 300 --mode Color -l 0 -t 0 -x 200 -y 200 --test-picture 'Color pattern' &&
  img2pdf s??.png -o scan-peer.pdf")
report "scanimage --batch (PNG) + img2pdf (lossless)" "$t" "$work/scan-peer.pdf"

echo "== 10 A4 document pages merged"
# A page of text lines (and, in colour, a photo), at the given resolution.
text_page() {  # file, dpi, photo|none
  local scale=$(( $2 / 300 )) args=()
  for line in $(seq 0 39); do
    args+=(-annotate "+$((300 * scale))+$(( (350 + line * 75) * scale ))"
           "Line $line: Numérisation des documents, the quick brown fox jumps over the lazy dog 2026.")
  done
  if [ "$3" = photo ]; then
    convert -size 2480x3508 xc:white -density 300 -units PixelsPerInch \
      \( -size 1800x1000 plasma:fractal \) -geometry +340+2400 -composite \
      -font DejaVu-Sans -pointsize 10 -fill black "${args[@]}" -alpha off -depth 8 "$1"
  else
    convert -size $((2480 * scale))x$((3508 * scale)) xc:white -density "$2" -units PixelsPerInch \
      -font DejaVu-Sans -pointsize 10 -fill black "${args[@]}" -threshold 50% -type bilevel -compress group4 "$1"
  fi
}
for i in $(seq -w 1 10); do
  text_page "$work/page$i.png" 300 photo
  text_page "$work/bw$i.tif" 600 none
done
t=$(best "$conv" --merge "$work/ours-jpeg.pdf" "$work"/page??.png)
report "numerak-convert --merge (JPEG 75)" "$t" "$work/ours-jpeg.pdf"
t=$(best "$conv" --merge "$work/ours-lossless.pdf" "$work"/page??.png --pdf-images lossless)
report "numerak-convert --merge --pdf-images lossless" "$t" "$work/ours-lossless.pdf"
t=$(best img2pdf "$work"/page??.png -o "$work/img2pdf.pdf")
report "img2pdf (lossless)" "$t" "$work/img2pdf.pdf"
# Debian's ImageMagick policy forbids writing PDF: its multi-page TIFF with the same
# compression stands in for it.
t=$(best convert "$work"/page??.png -quality 75 -compress JPEG "$work/im-jpeg.tif")
report "convert -compress JPEG (quality 75, TIFF)" "$t" "$work/im-jpeg.tif"
t=$(best "$conv" --merge "$work/ours-g4.pdf" "$work"/bw??.tif)
report "numerak-convert --merge, 600-dpi B/W (G4)" "$t" "$work/ours-g4.pdf"
# Debian's resource policy stops ImageMagick after three such pages in one list: page by page,
# joined by tiffcp.
t=$(best bash -c "for f in '$work'/bw??.tif; do convert \"\$f\" -compress Group4 \"\${f%.tif}-im.tif\" || exit 1; done &&
  tiffcp '$work'/bw??-im.tif '$work/im-g4.tif'")
report "convert -compress Group4, 600-dpi B/W (TIFF)" "$t" "$work/im-g4.tif"

echo "== size goals"
"$conv" --merge "$work/one-bw.pdf" "$work/bw01.tif"
"$conv" --merge "$work/one-colour.pdf" "$work/page01.png"
printf '600-dpi A4 B/W page:  %8d bytes (goal < 153600)\n' "$(stat -c %s "$work/one-bw.pdf")"
printf '300-dpi A4 colour page: %6d bytes (goal < 1048576)\n' "$(stat -c %s "$work/one-colour.pdf")"

echo "== OCR, 3 pages"
t=$(best "$conv" --merge "$work/ocr.pdf" "$work"/page0[1-3].png --ocr eng)
report "numerak-convert --merge --ocr eng" "$t" "$work/ocr.pdf"
printf '%s\n' "$work"/page0[1-3].png >"$work/list.txt"
t=$(best tesseract "$work/list.txt" "$work/tess" -l eng pdf)
report "tesseract ... pdf" "$t" "$work/tess.pdf"
