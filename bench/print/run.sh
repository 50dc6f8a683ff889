#!/usr/bin/env bash
# Printing a 600 dpi A4 page (a 1-bit text page and a colour page) to a file queue, against
# turning the same TIFF into a PDF with ImageMagick's convert (as it comes, which keeps the
# TIFF's compression, and with Zip) and with libtiff's tiff2pdf (not part of ./test):
#  - ours: loading the TIFF plus the time until the job is spooled (rendered and handed to a
#    private CUPS scheduler whose queue keeps each job as a file), and the job's size;
#  - peers: the whole conversion, and the PDF's size.
# ImageMagick's stock policy forbids writing PDF; convert then runs in a private mount
# namespace that sees a copy of the policy allowing it (nothing on the machine changes), or is
# reported as blocked. Each peer run is cut off after LIMIT seconds.
# Ratios are ours over the peer's: below 1 means numerak is faster or smaller.
#   bench/print/run.sh [BUILD_DIR] [ROUNDS] [LIMIT]
set -euo pipefail
build=$(realpath "${1:-build}")
rounds=${2:-3}
limit=${3:-120}
here=$(cd "$(dirname "$0")" && pwd)
tool="$build/bench/print/bench_print_job"
[ -x "$tool" ] || { echo "build bench_print_job first (-DNUMERAK_BUILD_BENCH=ON)" >&2; exit 2; }
work=$(mktemp -d)
scheduler="$here/../../tests/output/print/cups/cups_scheduler.sh"
trap '"$scheduler" stop "$work/cups" || true; rm -rf "$work"' EXIT
cd "$work"

echo "making the test pages..."
python3 - <<'PY'
import random
random.seed(7)
words = ("le la les un une des scanner image page papier imprimer copie document numero texte ligne "
         "colonne format fichier dossier resolution").split()
open("text.txt", "w").write("\n".join(" ".join(random.choice(words) for _ in range(11)) for _ in range(62)))
PY
convert -size 4960x7016 -density 600 -units PixelsPerInch xc:white -font DejaVu-Sans -pointsize 10 \
  -interline-spacing 10 -fill black -annotate +500+600 "$(cat text.txt)" -threshold 50% -type Bilevel \
  -compress Group4 text.tif
convert -size 1240x1754 -seed 5 plasma:fractal -blur 0x3 -resize '4960x7016!' -density 600 -units PixelsPerInch \
  -type TrueColor -depth 8 -compress LZW colour.tif

"$scheduler" start "$work/cups" >/dev/null
export CUPS_SERVER="$work/cups/cups.sock"

sed 's|<policy domain="coder" rights="none" pattern="PDF" />|<policy domain="coder" rights="read\|write" pattern="PDF" />|' \
  /etc/ImageMagick-6/policy.xml > policy.xml

median() { tr ' ' '\n' | grep . | sort -g | awk '{v[NR] = $1} END {print v[int((NR + 1) / 2)]}'; }
# timed COMMAND...: wall seconds of one run, or "" when it failed or ran past the limit
timed() {
  local start end
  start=$(date +%s.%N)
  timeout "$limit" "$@" >/dev/null 2>&1 || { echo ""; return; }
  end=$(date +%s.%N)
  echo "$end - $start" | bc -l
}

for page in text colour; do
  ours="" ; im="" ; imzip="" ; t2p=""
  for _ in $(seq "$rounds"); do
    line=$(QT_QPA_PLATFORM=offscreen "$tool" "$page.tif" 2>/dev/null)
    ours+="$(echo "$line" | awk '{print $3 + $7}') "
    im+="$(timed unshare -m sh -c "mount --bind '$work/policy.xml' /etc/ImageMagick-6/policy.xml && convert $page.tif im-$page.pdf") "
    imzip+="$(timed unshare -m sh -c "mount --bind '$work/policy.xml' /etc/ImageMagick-6/policy.xml && convert $page.tif -compress Zip imzip-$page.pdf") "
    t2p+="$(timed tiff2pdf -o "t2p-$page.pdf" "$page.tif") "
  done
  # The queue's newest job is this page's.
  for _ in $(seq 100); do [ -z "$(lpstat -o)" ] && break; sleep 0.1; done
  job=$(ls -t "$work/cups/out"/job-*.pdf | head -n 1)
  size() { [ -s "$1" ] && stat -c %s "$1" || echo 0; }
  printf '%s page, 4960 x 7016 at 600 dpi:\n' "$page"
  o=$(echo "$ours" | median)
  printf '  %-34s %8.3f s  %10d bytes\n' "numerak (load + spool)" "$o" "$(size "$job")"
  for peer in im imzip t2p; do
    case $peer in
      im) label="ImageMagick convert" ;;
      imzip) label="ImageMagick convert -compress Zip" ;;
      t2p) label="tiff2pdf" ;;
    esac
    times=${!peer}
    if [ -z "$(echo "$times" | tr -d ' ')" ]; then
      printf '  %-34s failed, blocked or over %s s\n' "$label" "$limit"
      continue
    fi
    t=$(echo "$times" | median)
    s=$(size "$peer-$page.pdf")
    printf '  %-34s %8.3f s  %10d bytes   time ratio %5.2f  size ratio %5.2f\n' "$label" "$t" "$s" \
      "$(echo "$o / $t" | bc -l)" "$(echo "$(size "$job") / $s" | bc -l)"
  done
done
