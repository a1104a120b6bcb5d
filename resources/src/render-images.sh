#!/bin/sh
# Renders the SVG sources below this folder to the PNGs the application loads, so a run needs no
# SVG renderer. Run after editing a source and commit both the sources and the PNGs.
#   ui/<name>.svg     -> ui/images/<name>.png at the drawing's own size, <name>@2x.png at twice it
#   icons/<name>.svg  -> images/icons/<name>.png: the 24-px drawing centred in a 32-px icon button;
#                        <name>_16.png and <name>_24.png: the drawing alone at 16 and 24 px;
#                        each also as @2x at twice the size, for high-density screens
#   images/<name>.svg -> the named place below, at the drawing's own size
set -eu
here=$(cd "$(dirname "$0")" && pwd)
res="$here/.."

png() {  # png <svg> <out.png> <zoom> [page size and offset]
    src_svg=$1; dest_png=$2; scale=$3; shift 3
    rsvg-convert --zoom "$scale" "$@" --format png --output "$dest_png" "$src_svg"
}

mkdir -p "$res/ui/images" "$res/images/icons"
for svg in "$here"/ui/*.svg; do
    name=$(basename "$svg" .svg)
    png "$svg" "$res/ui/images/$name.png" 1
    png "$svg" "$res/ui/images/$name@2x.png" 2
done

for svg in "$here"/icons/*.svg; do
    name=$(basename "$svg" .svg)
    out="$res/images/icons/$name"
    png "$svg" "$out.png" 1 --page-width 32 --page-height 32 --left 4 --top 4
    png "$svg" "$out@2x.png" 2 --page-width 64 --page-height 64 --left 8 --top 8
    for size in 16 24; do
        zoom=$(echo "scale=4; $size / 24" | bc)
        zoom2=$(echo "scale=4; $size / 12" | bc)
        png "$svg" "${out}_$size.png" "$zoom"
        png "$svg" "${out}_$size@2x.png" "$zoom2"
    done
done

# Pictures with a fixed place: the cursors and the design thumbnail sit at the top of the resource
# folder, where the 3D view and the library look for them.
png "$here/images/infocube.svg" "$res/images/infocube.png" 1
png "$here/images/app_icon.svg" "$res/images/app_icon.png" 1
png "$here/images/app_icon.svg" "$res/images/app_icon_32.png" 0.125
png "$here/images/app_icon.svg" "$res/images/app_icon_64.png" 0.25
png "$here/images/default_tz_design_thumb.svg" "$res/default_tz_design_thumb.png" 1
png "$here/images/KnifeCursor_black.svg" "$res/KnifeCursor_black.png" 1
png "$here/images/stretchtoolcursor_black.svg" "$res/stretchtoolcursor_black.png" 1
# The library's folder icons and its picture of a file without a thumbnail, at the size of a grid
# cell's picture.
for name in cloud_file cloud_folder cloud_folder_fonts cloud_folder_patterns cloud_folder_3d cloud_folder_bin; do
    png "$here/images/$name.svg" "$res/images/$name.png" 1
    png "$here/images/$name.svg" "$res/images/$name@2x.png" 2
done
