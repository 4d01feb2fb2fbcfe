#!/usr/bin/env bash
# Draws the application icon and writes every size the bundle and the shell use
# into icons/production/. The outputs are committed; run this again after
# changing the artwork. Needs ImageMagick's `convert`.
set -euo pipefail
cd "$(dirname "$0")"
out=production
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$out"

blue='#155dfc'
# No timestamps or other metadata, so the same artwork gives the same bytes.
png_flags=(-strip -define png:exclude-chunks=date,time,tIME)

# The mark at 1024 x 1024: a blue rounded square carrying a white "T" with
# rounded ends, drawn as shapes so no font is involved.
convert -size 1024x1024 xc:none \
  -fill "$blue" -draw 'roundrectangle 64,64 959,959 200,200' \
  -fill white \
  -draw 'roundrectangle 272,268 751,388 60,60' \
  -draw 'roundrectangle 451,300 572,772 60,60' \
  "${png_flags[@]}" "PNG32:$work/master.png"

render() { # size file
  convert "$work/master.png" -filter Lanczos -resize "$1x$1" "${png_flags[@]}" "PNG32:$2"
}

render 32 "$out/32x32.png"
render 128 "$out/128x128.png"
render 256 "$out/128x128@2x.png"
for size in 16 48; do render "$size" "$work/$size.png"; done

# The shell's default window icon: the 32 x 32 PNG as straight RGBA bytes.
convert "$out/32x32.png" -depth 8 "rgba:$out/32x32.rgba"

byte() { printf "\\$(printf '%03o' "$(($1 & 255))")"; }
be32() { byte $(($1 >> 24)); byte $(($1 >> 16)); byte $(($1 >> 8)); byte "$1"; }
le16() { byte "$1"; byte $(($1 >> 8)); }
le32() { le16 $(($1 & 65535)); le16 $(($1 >> 16)); }
size_of() { stat -c %s "$1"; }

# icns: "icns", total length, then entries of type, entry length (8 + data), PNG data.
icns_entries=("ic07:$out/128x128.png" "ic08:$out/128x128@2x.png")
total=8
for entry in "${icns_entries[@]}"; do total=$((total + 8 + $(size_of "${entry#*:}"))); done
{
  printf 'icns'
  be32 "$total"
  for entry in "${icns_entries[@]}"; do
    file=${entry#*:}
    printf '%s' "${entry%%:*}"
    be32 $((8 + $(size_of "$file")))
    cat "$file"
  done
} >"$out/icon.icns"

# ico: directory header, one 16-byte record per image, then the PNG data.
ico_images=("$work/16.png" "$out/32x32.png" "$work/48.png" "$out/128x128@2x.png")
ico_sizes=(16 32 48 256)
{
  le16 0
  le16 1
  le16 ${#ico_images[@]}
  offset=$((6 + 16 * ${#ico_images[@]}))
  for i in "${!ico_images[@]}"; do
    size=${ico_sizes[$i]}
    length=$(size_of "${ico_images[$i]}")
    byte $((size % 256)) # 0 means 256
    byte $((size % 256))
    byte 0 # no palette
    byte 0
    le16 1  # colour planes
    le16 32 # bits per pixel
    le32 "$length"
    le32 "$offset"
    offset=$((offset + length))
  done
  cat "${ico_images[@]}"
} >"$out/icon.ico"

echo "Wrote $(cd "$out" && echo *)"
