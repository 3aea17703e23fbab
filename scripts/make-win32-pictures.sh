#!/usr/bin/env bash
# Makes the Windows window's icons from the same SVG pictures the Linux window shows, and writes
# them beside the Windows resources (src/ui/win32/pictures/*.ico), where they are kept in the
# repository: the Windows build then needs neither an SVG renderer nor ImageMagick.
#
#   scripts/make-win32-pictures.sh
#
# Needs rsvg-convert (librsvg2-bin), ImageMagick's convert and python3. Run it again after changing a
# picture, and commit the icons with the pictures.
set -euo pipefail

root=$(cd "$(dirname "$0")/.." && pwd)
svg="$root/src/ui/qt/pictures"
out="$root/src/ui/win32/pictures"
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT

for tool in rsvg-convert convert; do
    command -v "$tool" >/dev/null || { echo "$tool is missing (apt-get install librsvg2-bin imagemagick)" >&2; exit 1; }
done

# $1 picture name, $2... sizes in pixels: the PNG files of those sizes.
render() {
    local name=$1 size
    shift
    for size in "$@"; do
        rsvg-convert -w "$size" -h "$size" "$svg/$name.svg" -o "$work/$name-$size.png"
        echo "$work/$name-$size.png"
    done
}

mkdir -p "$out"
# Command pictures: 16 by 16 at 96 pixels per inch, and the sizes for 125, 150 and 200 per cent,
# each with full colour and its transparency.
for name in check load save-as default help question; do
    mapfile -t pngs < <(render "$name" 16 20 24 32)
    convert "${pngs[@]}" "$out/$name.ico"
done

# The program icon: 32 by 32 and 16 by 16 in 16 colours, then full-colour images for the sizes
# today's screens ask for. ImageMagick would turn the 16-colour images into full colour when it
# joins them, so the icon file is put together from single-image icons here.
mapfile -t classic < <(render varnhold 32 16)
mapfile -t full < <(render varnhold 16 24 32 48)
parts=()
for png in "${classic[@]}"; do
    convert "$png" -colors 16 "${png%.png}-16c.ico"
    parts+=("${png%.png}-16c.ico")
done
for png in "${full[@]}"; do
    convert "$png" "${png%.png}.ico"
    parts+=("${png%.png}.ico")
done
python3 - "$out/varnhold.ico" "${parts[@]}" <<'PY'
import struct, sys
entries, images = [], []
for name in sys.argv[2:]:
    data = open(name, "rb").read()
    _, _, count = struct.unpack_from("<HHH", data, 0)
    for i in range(count):
        entry = data[6 + 16 * i : 22 + 16 * i]
        size, offset = struct.unpack_from("<II", entry, 8)
        entries.append(entry[:8])
        images.append(data[offset : offset + size])
offset = 6 + 16 * len(entries)
out = struct.pack("<HHH", 0, 1, len(entries))
for entry, image in zip(entries, images):
    out += entry + struct.pack("<II", len(image), offset)
    offset += len(image)
open(sys.argv[1], "wb").write(out + b"".join(images))
PY

ls -l "$out"
