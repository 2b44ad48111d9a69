#!/usr/bin/env bash
# Builds the libFuzzer targets with clang in build-fuzz/ (or $VELISK_FUZZ_BUILD_DIR)
# and runs each for a bounded time ($VELISK_FUZZ_SECONDS, 30 by default). A crash
# fails the script; its input is kept in crdt/properties/fuzz/regressions/, where a
# CTest case replays it. Skips, successfully, when clang or libFuzzer is missing.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELISK_FUZZ_BUILD_DIR:-build-fuzz}
seconds=${VELISK_FUZZ_SECONDS:-30}
kept=crdt/properties/fuzz/regressions

if ! command -v clang++ >/dev/null 2>&1; then
  echo "fuzz: skipped, clang++ is not installed (scripts/setup.sh installs it)"
  exit 0
fi
probe=$(mktemp -d)
trap 'rm -rf "$probe"' EXIT
echo 'extern "C" int LLVMFuzzerTestOneInput(const unsigned char*, unsigned long) { return 0; }' \
  >"$probe/probe.cc"
if ! clang++ -fsanitize=fuzzer "$probe/probe.cc" -o "$probe/probe" >/dev/null 2>&1; then
  echo "fuzz: skipped, clang cannot link libFuzzer (package libclang-rt-14-dev)"
  exit 0
fi

# Sanitizers everywhere and coverage in the engine, so the fuzzer sees inside it.
# GCC-only warning names in pragmas are not errors here.
CC=clang CXX=clang++ cmake -S . -B "$build_dir" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DCMAKE_C_COMPILER=clang -DCMAKE_CXX_COMPILER=clang++ \
  -DVELISK_BUILD_FUZZ=ON -DVELISK_BUILD_TESTS=OFF -DVELISK_BUILD_BENCH=OFF -DVELISK_SANITIZE=ON \
  -DCMAKE_CXX_FLAGS="-fsanitize=fuzzer-no-link -Wno-unknown-warning-option" >/dev/null
if ! cmake --build "$build_dir" --target help | grep -q '^import_fuzz:'; then
  echo "fuzz: skipped, the document engine has no sources yet"
  exit 0
fi
cmake --build "$build_dir" -j "${VELISK_JOBS:-$(nproc)}" --target import_fuzz import_fuzz_seeds \
  encoding_decode_fuzz store_decode_fuzz export_style_fuzz text_writers_fuzz import_text_fuzz \
  import_archive_fuzz xml_fuzz docx_fuzz search_fuzz markup_fuzz rtf_fuzz \
  scriv_fuzz pdf_lines_fuzz pdf_reply_fuzz names_fuzz

targets=$build_dir/crdt/properties
corpus=$build_dir/fuzz-corpus/import
artifacts=$build_dir/fuzz-artifacts/import/
mkdir -p "$corpus" "$artifacts"
"$targets/import_fuzz_seeds" "$corpus"

export ASAN_OPTIONS=${ASAN_OPTIONS:-detect_leaks=1:abort_on_error=1}
export UBSAN_OPTIONS=${UBSAN_OPTIONS:-halt_on_error=1:print_stacktrace=1}
echo "fuzz: import_fuzz for ${seconds}s"
status=0
"$targets/import_fuzz" -max_total_time="$seconds" -timeout=20 -rss_limit_mb=2048 \
  -artifact_prefix="$artifacts" -print_final_stats=1 "$corpus" "$kept" || status=$?
if [ "$status" -ne 0 ]; then
  for input in "$artifacts"*; do
    [ -f "$input" ] || continue
    name=import-$(sha1sum "$input" | cut -c1-16)
    cp "$input" "$kept/$name"
    echo "fuzz: kept the failing input as $kept/$name (replayed by crdt.ImportFuzz.KeptInputsPass)"
  done
  echo "fuzz: import_fuzz failed (exit $status)"
  exit 1
fi
echo "fuzz: import_fuzz passed"

# The decoders under the engine and the store, for a shorter time each.
others=${VELISK_FUZZ_OTHER_SECONDS:-8}
for target in crdt/encoding/encoding_decode_fuzz store/store_decode_fuzz export/export_style_fuzz \
  export/text_writers_fuzz import/import_text_fuzz import/import_archive_fuzz import/xml/xml_fuzz \
  import/docx/docx_fuzz ui/core/search/search_fuzz import/html/markup_fuzz \
  import/rtf/rtf_fuzz import/scriv/scriv_fuzz import/pdf/pdf_lines_fuzz import/pdf/pdf_reply_fuzz \
  ui/core/shell/names_fuzz; do
  name=$(basename "$target")
  budget=$others
  # The markup readers' target runs shorter: its readers are linear scanners.
  if [ "$name" = markup_fuzz ]; then budget=${VELISK_FUZZ_READER_SECONDS:-8}; fi
  mkdir -p "$build_dir/fuzz-corpus/$name" "$build_dir/fuzz-artifacts/$name"
  # Seeds kept beside a target's source start its corpus.
  if [ -d "$(dirname "$target")/fuzz/seeds" ]; then
    cp -n "$(dirname "$target")"/fuzz/seeds/* "$build_dir/fuzz-corpus/$name/"
  fi
  echo "fuzz: $name for ${budget}s"
  if ! "$build_dir/$target" -max_total_time="$budget" -timeout=20 -rss_limit_mb=2048 \
    -artifact_prefix="$build_dir/fuzz-artifacts/$name/" "$build_dir/fuzz-corpus/$name" \
    >"$build_dir/fuzz-artifacts/$name.log" 2>&1; then
    tail -n 40 "$build_dir/fuzz-artifacts/$name.log"
    echo "fuzz: $name failed; its input is in $build_dir/fuzz-artifacts/$name/"
    exit 1
  fi
  echo "fuzz: $name passed"
done
