#!/usr/bin/env bash
# Builds the shipped fonts into OUT/fonts/<id>/ from the pinned @fontsource
# packages: the web fonts (latin and latin-ext; 400 normal, 400 italic, 700
# normal), TrueType files made from the latin 400 and 700 ones, upright and
# italic (woff2_decompress, a lossless change of container), for the files
# that embed fonts, each font's
# licence as OFL.txt, and OUT/fonts/fonts.css with one @font-face per web font.
# usage: build_fonts.sh OUT
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
out=$1
cd "$here"
if [ ! -f node_modules/.package-lock.json ] || [ package-lock.json -nt node_modules/.package-lock.json ]; then
  npm ci --ignore-scripts --no-audit --no-fund --loglevel=error >/dev/null
fi
command -v woff2_decompress >/dev/null || { echo "build_fonts: woff2_decompress missing (apt-get install woff2)" >&2; exit 1; }

# id|family
fonts="literata|Literata
eb-garamond|EB Garamond
source-serif-4|Source Serif 4
alegreya|Alegreya
atkinson-hyperlegible-next|Atkinson Hyperlegible Next
ia-writer-quattro|iA Writer Quattro
courier-prime|Courier Prime"

range_of() {  # package subset
  node -e 'const u=require(process.argv[1]);process.stdout.write(u[process.argv[2]]||"")' \
    "$here/node_modules/@fontsource/$1/unicode.json" "$2"
}

css=$(mktemp)
trap 'rm -f "$css"' EXIT
echo "/* The shipped fonts (SIL Open Font License 1.1; each folder holds its OFL.txt). Generated. */" >"$css"
while IFS='|' read -r id family; do
  pkg="$here/node_modules/@fontsource/$id"
  dir="$out/fonts/$id"
  mkdir -p "$dir"
  cp "$pkg/LICENSE" "$dir/OFL.txt"
  if [ "$id" = source-serif-4 ]; then
    # The package's licence names only "Google Inc."; the font's own copyright
    # notice (its name table) is Adobe's, with the Reserved Font Name "Source".
    { echo "Copyright 2014 - 2021 Adobe Systems Incorporated (http://www.adobe.com/), with Reserved Font Name 'Source'."
      cat "$pkg/LICENSE"; } >"$dir/OFL.txt"
  fi
  for subset in latin latin-ext; do
    range=$(range_of "$id" "$subset")
    for face in 400-normal 400-italic 700-normal; do
      src="$pkg/files/$id-$subset-$face.woff2"
      [ -f "$src" ] || continue
      cp "$src" "$dir/$subset-$face.woff2"
      weight=${face%-*}
      style=${face#*-}
      printf '@font-face { font-family: "%s"; font-style: %s; font-weight: %s; font-display: swap; src: url("/fonts/%s/%s-%s.woff2") format("woff2"); unicode-range: %s; }\n' \
        "$family" "$style" "$weight" "$id" "$subset" "$face" "$range" >>"$css"
    done
  done
  for face in 400-normal 700-normal 400-italic 700-italic; do
    cp "$pkg/files/$id-latin-$face.woff2" "$dir/latin-$face.tmp.woff2"
    woff2_decompress "$dir/latin-$face.tmp.woff2" >/dev/null
    mv "$dir/latin-$face.tmp.ttf" "$dir/latin-$face.ttf"
    rm "$dir/latin-$face.tmp.woff2"
  done
done <<<"$fonts"
cp "$css" "$out/fonts/fonts.css"
chmod 644 "$out/fonts/fonts.css"
