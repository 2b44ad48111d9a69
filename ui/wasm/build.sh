#!/usr/bin/env bash
# Builds the page's editor rules module with Emscripten: configures
# module/CMakeLists.txt in BUILD_DIR through emcmake and builds it, writing
# velisk_editor_rules.js into OUT_DIR. Quiet unless something fails.
# usage: build.sh GEN_CHAR_CLASSES BUILD_DIR OUT_DIR
set -euo pipefail
gen=$1
build=$2
out=$3
here=$(cd "$(dirname "$0")" && pwd)
# Debian's Emscripten runs its tools with the system's node modules.
export NODE_PATH=${NODE_PATH:-/usr/share/nodejs}
log=$build/build.log
mkdir -p "$build" "$out"
if ! { emcmake cmake -S "$here/module" -B "$build/tree" -G Ninja -DCMAKE_BUILD_TYPE=MinSizeRel \
         -DVELISK_GEN_CHAR_CLASSES="$gen" -DVELISK_WASM_OUT="$out" &&
       cmake --build "$build/tree"; } >"$log" 2>&1; then
  cat "$log" >&2
  exit 1
fi
