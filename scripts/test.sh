#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: CTest (every area), then
# the fuzz targets for a bounded time. Exits non-zero on any failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${VELISK_BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure -j "${VELISK_JOBS:-$(nproc)}"
if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh; fi
