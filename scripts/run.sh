#!/usr/bin/env bash
# Installs what is missing, builds, and runs Velisk on the default box: the
# window when a display is there, else the interface served on 127.0.0.1 (the
# address is printed). Extra arguments go to velisk (for example --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
build_dir=${VELISK_BUILD_DIR:-build}
# The application opens the default box (or makes it on the first run);
# `velisk check` only reads one.
exec "$build_dir/host/velisk" "$@"
