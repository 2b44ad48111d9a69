#!/usr/bin/env bash
# Starts the real window under a virtual display, waits for the page to answer
# through the bridge, and closes it. Skipped (77) without xvfb-run or a window.
set -u
velisk=$1
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed"; exit 77
fi
if "$velisk" window --help 2>&1 | grep -q "has no window"; then
  echo "skipped: this build has no window"; exit 77
fi
data=$(mktemp -d)
trap 'rm -rf "$data"' EXIT
# Software rendering only: a virtual display has no GPU.
export WEBKIT_DISABLE_COMPOSITING_MODE=1 WEBKIT_DISABLE_DMABUF_RENDERER=1 LIBGL_ALWAYS_SOFTWARE=1
output=$(timeout 90 xvfb-run -a "$velisk" window --smoke --data-dir "$data" 2>&1)
code=$?
echo "$output" | grep -v -E 'libEGL|MESA|dri2|Gtk-WARNING|AT-SPI' || true
echo "$output" | grep -q '^bridge: ready: Velisk ' || exit 1
exit $code
