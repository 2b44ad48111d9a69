#!/usr/bin/env bash
# The window's import picker under a virtual display: entering a ".scriv"
# folder picks it whole. Skipped (77) without xvfb-run. A second argument
# names a PNG of the screen taken just before the pick.
set -u
check=$1
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed"; exit 77
fi
dir=$(mktemp -d)
trap 'rm -rf "$dir"' EXIT
mkdir -p "$dir/Novel.scriv/Files/Data" "$dir/Drafts"
touch "$dir/Novel.scriv/Novel.scrivx" "$dir/notes.md" "$dir/Chapter one.docx"
output=$(GSETTINGS_BACKEND=memory timeout 60 xvfb-run -a -s "-screen 0 1400x1000x24" "$check" "$dir" ${2:+"$2"} 2>&1)
code=$?
echo "$output" | grep -v -E 'Gtk-WARNING|AT-SPI|dbind' || true
exit "$code"
