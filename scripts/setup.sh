#!/usr/bin/env bash
# Installs what the build and the tests need on Debian 12 and is quiet when all
# of it is already there. Debian packages through apt-get; npm packages through
# each package.json's lock file.
set -euo pipefail
cd "$(dirname "$0")/.."

packages=(
  build-essential cmake ninja-build g++ pkg-config
  libgtest-dev libgmock-dev libbenchmark-dev
  libicu-dev zlib1g-dev libdeflate-dev nlohmann-json3-dev libbrotli-dev libssl-dev
  libgtk-3-dev libwebkit2gtk-4.1-dev
  clang libclang-rt-14-dev clang-format
  emscripten
  chromium xvfb xauth
  libzip-dev unzip python3-cryptography
  woff2
  libxml2-dev
  libreoffice-writer-nogui python3-docx libxml2-utils epubcheck
  libpoppler-private-dev poppler-utils  # the PDF reader (poppler's text device); pdftotext for its benchmark
  pandoc time  # pandoc and GNU time for the DOCX reader's fixture tests and benchmark
  # The print PDF: Pango and Cairo, libhyphen with its patterns, poppler's tools for its tests.
  libpango1.0-dev libcairo2-dev libfontconfig-dev libhyphen-dev
  hyphen-en-us hyphen-fr hyphen-de hyphen-es hyphen-it hyphen-pt-pt poppler-utils
)
# Node.js is needed only where a folder carries a package.json.
if ! command -v node >/dev/null 2>&1; then packages+=(nodejs npm); fi

missing=()
for p in "${packages[@]}"; do
  if ! dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed"; then
    missing+=("$p")
  fi
done
if [ ${#missing[@]} -gt 0 ]; then
  echo "setup: installing ${missing[*]}"
  sudo_cmd=()
  [ "$(id -u)" -ne 0 ] && sudo_cmd=(sudo)
  "${sudo_cmd[@]}" apt-get update -qq
  DEBIAN_FRONTEND=noninteractive "${sudo_cmd[@]}" apt-get install -y -qq --no-install-recommends \
    "${missing[@]}" >/dev/null
fi

# npm packages of the folders the build uses (not bench/, which bench/compare-loro installs).
for dir in "$@"; do
  if [ -f "$dir/package-lock.json" ] && [ ! -d "$dir/node_modules" -o "$dir/package-lock.json" -nt "$dir/node_modules" ]; then
    echo "setup: npm ci in $dir"
    (cd "$dir" && npm ci --no-audit --no-fund --loglevel=error >/dev/null)
  fi
done
