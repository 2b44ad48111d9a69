#!/usr/bin/env bash
# Runs the print operation's check under a virtual display. Skipped (77)
# without xvfb-run.
set -u
check=$1
if ! command -v xvfb-run >/dev/null 2>&1; then
  echo "skipped: xvfb-run is not installed"; exit 77
fi
export WEBKIT_DISABLE_COMPOSITING_MODE=1 LIBGL_ALWAYS_SOFTWARE=1 GTK_A11Y=none NO_AT_BRIDGE=1
timeout 100 xvfb-run -a "$check"
