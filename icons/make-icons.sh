#!/usr/bin/env bash
# Regenerates every Kithra icon file from icons/icon.svg:
#
#   icons/32x32.png  icons/128x128.png  icons/128x128@2x.png (256)  icons/256x256.png
#   icons/icon.ico        16, 24, 32, 48, 64 (32-bit BMP) and 256 px (PNG)
#   icons/icon.icns       32, 64, 128, 256 and 512 px PNG chunks
#   ui/public/favicon.ico the page icon, a copy of icons/icon.ico
#
# Run it after editing icon.svg, from anywhere: `icons/make-icons.sh`, then commit the
# results. Needs only ImageMagick (convert) and python3. Idempotent: the same svg always
# gives byte-identical files (no timestamps in the PNGs), so reruns leave git clean.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
cd "$here"

command -v convert >/dev/null || { echo "make-icons: ImageMagick's convert is missing (apt-get install imagemagick)" >&2; exit 1; }
command -v python3 >/dev/null || { echo "make-icons: python3 is missing" >&2; exit 1; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for size in 16 24 32 48 64 128 256 512; do
  python3 render-svg.py icon.svg "$size" "$work/$size.png"
done

cp "$work/32.png" 32x32.png
cp "$work/128.png" 128x128.png
cp "$work/256.png" 128x128@2x.png
cp "$work/256.png" 256x256.png

# ImageMagick keeps each input's size as one icon entry; 256 goes in as PNG, the rest as 32-bit BMP.
convert "$work"/{16,24,32,48,64,256}.png -strip -define png:exclude-chunks=date,time icon.ico

python3 make-icns.py icon.icns \
  ic11="$work/32.png" ic12="$work/64.png" ic07="$work/128.png" \
  ic13="$work/256.png" ic08="$work/256.png" ic09="$work/512.png" ic14="$work/512.png"

mkdir -p ../ui/public
cp icon.ico ../ui/public/favicon.ico

echo "make-icons: wrote $(cd .. && echo icons/{32x32,128x128,128x128@2x,256x256}.png icons/icon.{ico,icns} ui/public/favicon.ico)"
