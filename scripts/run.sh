#!/usr/bin/env bash
# Installs what is missing, builds, and runs Velisk on the default box.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
build_dir=${VELISK_BUILD_DIR:-build}
# Until the window lands, this runs the command-line entry.
exec "$build_dir/host/velisk" --version "$@"
