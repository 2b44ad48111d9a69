#!/usr/bin/env bash
# Builds the generated files (message tables, editor rules module, the
# interface, embedded assets, icons) with the Unix Makefiles generator in
# build-make/ (or $VELISK_MAKE_BUILD_DIR): only those targets, so that a rule
# that works under Ninja alone (an output's folder never made, another
# folder's output without its target) fails here. Exits non-zero on failure.
set -euo pipefail
cd "$(dirname "$0")/.."
build_dir=${VELISK_MAKE_BUILD_DIR:-build-make}
jobs=${VELISK_JOBS:-$(nproc)}
cmake -S . -B "$build_dir" -G "Unix Makefiles" -DCMAKE_BUILD_TYPE=RelWithDebInfo \
  -DVELISK_BUILD_TESTS=OFF -DVELISK_BUILD_BENCH=OFF "$@" >/dev/null
# Those of them this machine builds (no Emscripten: no editor rules; no GTK: no icons).
known=$(cmake --build "$build_dir" --target help)
targets=()
for target in velisk_i18n_js velisk_editor_rules_js velisk_ui_dist velisk_embedded_assets \
  velisk_window_icons velisk_icon_files velisk_i18n velisk_markup_core; do
  if grep -qx "\.\.\. $target" <<<"$known"; then targets+=("$target"); fi
done
echo "generators: building ${targets[*]} with Unix Makefiles"
cmake --build "$build_dir" -j "$jobs" --target "${targets[@]}" >"$build_dir/generated.log" 2>&1 || {
  tail -n 40 "$build_dir/generated.log"
  echo "generators: the generated targets do not build with Unix Makefiles"
  exit 1
}
echo "generators: passed"
