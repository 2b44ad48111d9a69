#!/usr/bin/env bash
# Runs the core areas' tests (base, crdt, model, store, and the host's
# protocol, server transports and file methods: host_protocol_tests) under AddressSanitizer and UndefinedBehaviorSanitizer
# in the clang tree scripts/fuzz.sh builds (build-fuzz/, or
# $VELISK_FUZZ_BUILD_DIR) with the same flags, so the libraries are compiled
# once for both. Leaks inside system libraries are suppressed (scripts/lsan.supp).
# Skips, successfully, when fuzz.sh has not configured that tree (no clang).
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELISK_FUZZ_BUILD_DIR:-build-fuzz}
if [ ! -f "$build_dir/CMakeCache.txt" ]; then
  echo "sanitize: skipped, $build_dir is not configured (scripts/fuzz.sh configures it with clang)"
  exit 0
fi
cmake "$build_dir" -DVELISK_BUILD_TESTS=ON >/dev/null
targets=(base_tests crdt_tests crdt_encoding_tests crdt_property_tests model_markup_tests model_tests
  store_tests box_tests host_protocol_tests)
echo "sanitize: building ${targets[*]}"
cmake --build "$build_dir" -j "${VELISK_JOBS:-$(nproc)}" --target "${targets[@]}" \
  >"$build_dir/sanitize-build.log" 2>&1 || {
  tail -n 40 "$build_dir/sanitize-build.log"
  echo "sanitize: the sanitized tests do not build"
  exit 1
}
export ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:detect_stack_use_after_return=1
export LSAN_OPTIONS=suppressions=$PWD/scripts/lsan.supp:print_suppressions=0
export UBSAN_OPTIONS=halt_on_error=1:print_stacktrace=1
# The tests of those executables (each test is labelled with its executable).
labels=$(IFS='|'; echo "^(${targets[*]})\$")
ctest --test-dir "$build_dir" --output-on-failure -j "${VELISK_JOBS:-$(nproc)}" -L "$labels"
