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
# The export preview's frame, whose document is given inline, is drawn.
echo "$output" | grep -q '| inline frames drawn$' || exit 1
[ "$code" -eq 0 ] || exit "$code"

# A SIGTERM (a logout, a kill) closes the window as its close does: exit 0.
for signal in TERM HUP; do
  rm -rf "${data:?}"/*
  timeout 90 xvfb-run -a bash -c '"$1" window --data-dir "$2" >/dev/null 2>&1 & echo $! >"$2/pid"; wait $!' \
    _ "$velisk" "$data" &
  runner=$!
  for _ in $(seq 1 300); do
    [ -f "$data/tavlo/project.tavlo" ] && [ -s "$data/pid" ] && break
    sleep 0.1
  done
  sleep 1
  kill -"$signal" "$(cat "$data/pid")"
  wait "$runner"
  code=$?
  if [ "$code" -ne 0 ]; then
    echo "SIG$signal ended the window with status $code"
    exit 1
  fi
done
exit 0
