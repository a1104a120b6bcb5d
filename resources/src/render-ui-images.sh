#!/bin/sh
# Renders the toolkit's SVG sources to the PNGs the application loads: <name>.png at the drawing's
# own size and <name>@2x.png at twice that size for high-density screens. Run after editing a source
# and commit both the sources and the PNGs.
set -eu
here=$(cd "$(dirname "$0")" && pwd)
out="$here/../ui/images"
mkdir -p "$out"
for svg in "$here"/ui/*.svg; do
    name=$(basename "$svg" .svg)
    rsvg-convert --zoom 1 --format png --output "$out/$name.png" "$svg"
    rsvg-convert --zoom 2 --format png --output "$out/$name@2x.png" "$svg"
done
