#!/bin/sh
# Draws the product logo (assets/logo-nv.png): a rounded teal square with a white "N"
# and a yellow dot. Needs ImageMagick (apt-get install imagemagick).
set -e
cd "$(dirname "$0")"
convert -size 512x512 xc:none \
    \( -size 512x512 gradient:'#1a8a99'-'#00505c' \) \
    \( -size 512x512 xc:none -fill white -draw 'roundrectangle 24,24 487,487 112,112' \) \
    -delete 0 -compose CopyOpacity -composite \
    -compose Over -fill white \
    -draw 'polygon 136,384 136,128 192,128 320,298 320,128 376,128 376,384 320,384 192,214 192,384' \
    -fill '#ffd166' -draw 'circle 404,112 404,138' \
    -strip logo-nv.png
