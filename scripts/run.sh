#!/usr/bin/env bash
# Installs what is missing, builds, and runs Velisk on the default box.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
build_dir=${VELISK_BUILD_DIR:-build}
# Until the window lands, this opens the default box with `velisk check`
# (creating it on a first start) and prints its figures and save status.
echo "velisk check: the default box (the window is not there yet)"
exec "$build_dir/host/velisk" check "$@"
