#!/usr/bin/env bash
# Installs what is missing, builds, and runs Velisk on the default box: the
# window when a display is there, else the interface served on 127.0.0.1 (the
# address is printed). Extra arguments go to velisk (for example --data-dir DIR).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh >/dev/null
build_dir=${VELISK_BUILD_DIR:-build}
# Opens (or creates) the default box first and prints its figures and save status.
"$build_dir/host/velisk" check "$@"
exec "$build_dir/host/velisk" "$@"
