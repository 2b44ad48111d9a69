#!/usr/bin/env bash
# Installs what is missing, builds, and runs every test: CTest (every area), the
# generated files under a second generator, the fuzz targets for a bounded
# time, and the core areas' tests under the sanitizers. Exits non-zero on any
# failure.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/setup.sh
scripts/build.sh
build_dir=${VELISK_BUILD_DIR:-build}
ctest --test-dir "$build_dir" --output-on-failure -j "${VELISK_JOBS:-$(nproc)}"
# The generated files under the Unix Makefiles generator too.
scripts/check_generators.sh
if [ -x scripts/fuzz.sh ]; then scripts/fuzz.sh; fi
# The core areas' tests under the sanitizers, in the tree fuzz.sh built.
scripts/sanitize.sh
